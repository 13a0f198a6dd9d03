// How soon "Play on PC" is heard: from the request to the first sample the
// sound server renders, at a private PulseAudio server with a null sink.
// Beside it the bare reference: pacat asked for a small latency, playing
// the same bytes. The goal is 30 ms or less.
//
// Run:  build/bench/playback/bench_playback [--runs N] [--pacat-latency MS]
//                                            [--sink "module-null-sink arguments"]
//                                            [--resume-ms MS]
// The sink takes the module's format by default; --sink "" gives the
// server's own (44.1 kHz stereo, resampled), as a desktop has it.
//
// The null sink's monitor is recorded on this thread. At the request the
// recording's position is taken as what was read plus the record stream's
// reported latency (the sample being rendered now); the first sample that
// is not silence then lies (its position - that) / rate after the request.
// Both programs are measured the same way, so a recording error falls on
// both alike.
//
// Then how far the cursor (TSlotPlayer::HeardOffset) trails the sound as
// the recording has it, with the sink awake and with the sink suspended
// when the play starts and resumed --resume-ms later (a sink slow to
// resume). The sound heard at a moment is the recording's position then
// less the position of the sound's first byte; the cursor is sampled every
// 2 ms on a thread of its own. "early" is how far the cursor had gone
// before the first byte was heard.
#include "audio/PulseOutput.h"
#include "audio/SlotPlayer.h"

#include <pulse/simple.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int kRate = 15625;
constexpr std::uint8_t kSilence = 0x80;
constexpr std::size_t kPiece = 64;  // 4 ms of recording per read

pid_t Spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return 0;
    return pid;
}

// A server of its own, as the audio tests start it.
struct PrivateServer {
    std::string dir;
    pid_t pid = 0;
    std::string sinkArgs = "format=u8 rate=15625 channels=1 norewinds=1";
    bool Start() {
        char tmpl[] = "/tmp/kx-bench-pulse-XXXXXX";
        if (!::mkdtemp(tmpl)) return false;
        dir = tmpl;
        const std::string socket = dir + "/native";
        for (const char* var : {"XDG_RUNTIME_DIR", "HOME", "PULSE_RUNTIME_PATH", "PULSE_STATE_PATH"})
            setenv(var, dir.c_str(), 1);
        setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);
        pid = Spawn({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                     "--log-target=file:" + dir + "/log", "-L",
                     "module-null-sink sink_name=kxnull " + sinkArgs, "-L",
                     "module-native-protocol-unix socket=" + socket + " auth-anonymous=1"});
        for (int i = 0; pid > 0 && i < 400 && !std::filesystem::exists(socket); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return pid > 0 && std::filesystem::exists(socket);
    }
    ~PrivateServer() {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }
};

class Recording {
public:
    bool Open() {
        pa_sample_spec format{PA_SAMPLE_U8, kRate, 1};
        pa_buffer_attr attr{};
        attr.maxlength = std::uint32_t(-1);
        attr.fragsize = kPiece;
        int error = 0;
        pa_ = pa_simple_new(nullptr, "kx-bench", PA_STREAM_RECORD, "kxnull.monitor", "record", &format, nullptr,
                            &attr, &error);
        return pa_ != nullptr;
    }
    ~Recording() {
        if (pa_) pa_simple_free(pa_);
    }
    // Reads one piece; the position of its first sound byte, or -1.
    long long Read() {
        std::uint8_t piece[kPiece];
        if (pa_simple_read(pa_, piece, sizeof piece, nullptr) != 0) return -2;
        const long long at = read_;
        read_ += kPiece;
        for (std::size_t i = 0; i < kPiece; ++i)
            if (piece[i] != kSilence) return at + (long long)i;
        return -1;
    }
    // The bytes read so far: what has arrived here.
    double Arrived() const { return double(read_); }
    // The position being rendered now.
    double Now() {
        const pa_usec_t latency = pa_simple_get_latency(pa_, nullptr);
        return double(read_) + double(latency) * kRate / 1e6;
    }
    // Reads until `ms` of silence in a row.
    bool Settle(int ms) {
        long long quiet = 0;
        for (long long guard = 0; guard < 20 * kRate; guard += kPiece) {
            const long long r = Read();
            if (r == -2) return false;
            quiet = r == -1 ? quiet + kPiece : 0;
            if (quiet * 1000 >= (long long)ms * kRate) return true;
        }
        return false;
    }

private:
    pa_simple* pa_ = nullptr;
    long long read_ = 0;
};

// Milliseconds from start() to the first sound sample rendered, or -1.
template <class Start>
double Measure(Recording& rec, Start start) {
    if (!rec.Settle(150)) return -1;
    const double from = rec.Now();
    start();
    for (long long guard = 0; guard < 20 * kRate; guard += kPiece) {
        const long long at = rec.Read();
        if (at == -2) return -1;
        if (at >= 0) return (double(at) - from) * 1000.0 / kRate;
    }
    return -1;
}

bool SuspendSink(bool suspend) {
    const pid_t pid = Spawn({"pactl", "suspend-sink", "kxnull", suspend ? "1" : "0"});
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

using Clock = std::chrono::steady_clock;

struct CursorRun {
    double soundMs = 0;      // from the request to the first byte heard
    double earlyMs = 0;      // cursor's furthest point before the sound was heard
    double startLagMs = 0;   // from the first byte heard to the cursor's first move
    std::vector<double> lagMs;  // sound heard less the cursor, while both move
    bool ok = false;
};

// Whether the server has suspended the sink.
bool SinkSuspended() {
    FILE* p = ::popen("pactl list sinks short", "r");
    if (!p) return false;
    char line[512];
    bool suspended = false;
    while (std::fgets(line, sizeof line, p))
        if (std::string(line).find("SUSPENDED") != std::string::npos) suspended = true;
    ::pclose(p);
    return suspended;
}

// Plays sound; when resumeMs >= 0 the sink is suspended first and resumed
// that long after the request. Without a recording the sink is left to
// the server (a recording keeps it awake), and one is opened right after
// the request.
CursorRun MeasureCursor(Recording* awake, kx::TSlotPlayer& player, const std::vector<std::uint8_t>& sound,
                        int resumeMs) {
    CursorRun run;
    if (awake && !awake->Settle(150)) return run;
    struct Sample {
        Clock::time_point t;
        double pos;
    };
    std::vector<Sample> heard, cursor;
    std::mutex lock;
    std::atomic<bool> done{false};
    if (resumeMs >= 0 && !SuspendSink(true)) return run;
    const Clock::time_point asked = Clock::now();
    if (!player.Play({sound, {}, {}, kRate}, 1, sound).empty()) {
        SuspendSink(false);
        return run;
    }
    Recording late;
    if (!awake && !late.Open()) {
        player.Abort();
        return run;
    }
    Recording& rec = awake ? *awake : late;
    std::thread sampler([&] {
        bool resumed = resumeMs < 0;
        while (!done) {
            const Clock::time_point t = Clock::now();
            if (!resumed && t - asked >= std::chrono::milliseconds(resumeMs)) resumed = SuspendSink(false) || true;
            const auto at = player.HeardOffset();
            {
                std::lock_guard g(lock);
                cursor.push_back({t, at ? double(*at) : -1.0});
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    long long first = -1;
    while (player.Playing()) {
        const long long at = rec.Read();
        if (at == -2) break;
        if (first < 0 && at >= 0) first = at;
        // A recording opened on a sink that is just resuming reports
        // latencies that run half a second and more ahead of its bytes:
        // there the bytes' arrival stands for what is heard (a few
        // milliseconds after it is).
        heard.push_back({Clock::now(), awake ? rec.Now() : rec.Arrived()});
    }
    done = true;
    sampler.join();
    if (awake) rec.Settle(50);
    if (first < 0) return run;
    // When the first byte was heard: where the recording's clock passed it.
    Clock::time_point firstAt{};
    for (const Sample& h : heard)
        if (h.pos >= double(first)) {
            firstAt = h.t - std::chrono::microseconds((long long)((h.pos - double(first)) * 1e6 / kRate));
            break;
        }
    if (firstAt == Clock::time_point{}) return run;
    auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    run.soundMs = ms(firstAt - asked);
    bool moved = false;
    std::size_t h = 0;
    for (const Sample& c : cursor) {
        if (c.t < firstAt) {
            run.earlyMs = std::max(run.earlyMs, std::max(c.pos, 0.0) * 1000.0 / kRate);
            continue;
        }
        if (!moved && c.pos > 0) {
            moved = true;
            run.startLagMs = ms(c.t - firstAt);
        }
        // Once both move: the recording's clock at c.t, from its last
        // report before then.
        while (h + 1 < heard.size() && heard[h + 1].t <= c.t) ++h;
        if (!moved || heard[h].t > c.t || c.t - firstAt < std::chrono::milliseconds(50) || c.pos < 0) continue;
        const double soundAt = heard[h].pos + ms(c.t - heard[h].t) * kRate / 1000.0 - double(first);
        if (soundAt >= double(sound.size())) continue;
        run.lagMs.push_back((soundAt - c.pos) * 1000.0 / kRate);
    }
    run.ok = moved && !run.lagMs.empty();
    return run;
}

void ReportCursor(const char* name, const std::vector<CursorRun>& runs) {
    std::vector<double> sound, early, start, lag;
    int failed = 0;
    for (const CursorRun& r : runs) {
        if (!r.ok) {
            ++failed;
            continue;
        }
        sound.push_back(r.soundMs);
        early.push_back(r.earlyMs);
        start.push_back(r.startLagMs);
        lag.insert(lag.end(), r.lagMs.begin(), r.lagMs.end());
    }
    if (failed) std::printf("%-34s %d runs not measured\n", name, failed);
    if (lag.empty()) return;
    for (auto* v : {&sound, &early, &start, &lag}) std::sort(v->begin(), v->end());
    std::printf("%-26s sound heard after %6.1f ms | cursor: early worst %5.1f ms, first move median %5.1f worst "
                "%5.1f ms, behind median %5.1f ms (%.1f to %.1f)\n",
                name, sound[sound.size() / 2], early.back(), start[start.size() / 2], start.back(),
                lag[lag.size() / 2], lag.front(), lag.back());
}

void Report(const char* name, std::vector<double> ms) {
    const auto failed = std::count_if(ms.begin(), ms.end(), [](double v) { return v < 0; });
    ms.erase(std::remove_if(ms.begin(), ms.end(), [](double v) { return v < 0; }), ms.end());
    std::sort(ms.begin(), ms.end());
    if (failed) std::printf("%-34s %td runs heard nothing\n", name, failed);
    if (ms.empty()) return;
    std::printf("%-34s median %6.1f ms   worst %6.1f ms   best %6.1f ms   (%zu runs)\n", name, ms[ms.size() / 2],
                ms.back(), ms.front(), ms.size());
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 20, pacatMs = 10, resumeMs = 500;
    std::string sinkArgs = "format=u8 rate=15625 channels=1 norewinds=1";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
        else if (a == "--pacat-latency") pacatMs = std::max(1, std::atoi(argv[i + 1]));
        else if (a == "--sink") sinkArgs = argv[i + 1];
        else if (a == "--resume-ms") resumeMs = std::max(0, std::atoi(argv[i + 1]));
    }
    PrivateServer server;
    server.sinkArgs = sinkArgs;
    if (!server.Start()) {
        std::fprintf(stderr, "bench_playback: pulseaudio could not be started\n");
        return 1;
    }
    auto recording = std::make_unique<Recording>();
    Recording& rec = *recording;
    if (!rec.Open()) {
        std::fprintf(stderr, "bench_playback: cannot record the null sink\n");
        return 1;
    }
    // Half a second of a square wave that is loud from its first byte.
    std::vector<std::uint8_t> sound(kRate / 2);
    for (std::size_t i = 0; i < sound.size(); ++i) sound[i] = (i / 8) % 2 ? 200 : 56;
    const std::string file = server.dir + "/sound.raw";
    if (FILE* f = std::fopen(file.c_str(), "wb")) {
        std::fwrite(sound.data(), 1, sound.size(), f);
        std::fclose(f);
    }

    std::vector<double> ours, bare;
    kx::TSlotPlayer player(&kx::MakePulseOutput);
    for (int r = 0; r < runs; ++r) {
        ours.push_back(Measure(rec, [&] {
            if (const std::string e = player.Play({sound, {}, {}, kRate}, 1); !e.empty())
                std::fprintf(stderr, "bench_playback: %s\n", e.c_str());
        }));
        while (player.Playing()) rec.Read();
        pid_t pacat = 0;
        bare.push_back(Measure(rec, [&] {
            pacat = Spawn({"pacat", "--playback", "--raw", "--format=u8", "--rate=15625", "--channels=1",
                           "--latency-msec=" + std::to_string(pacatMs), file});
        }));
        while (pacat > 0 && ::waitpid(pacat, nullptr, WNOHANG) == 0) rec.Read();
    }
    Report("Play on PC (TSlotPlayer)", ours);
    Report(("pacat --latency-msec=" + std::to_string(pacatMs)).c_str(), bare);

    // A second of sound for the cursor, fewer runs: each takes over a second.
    std::vector<std::uint8_t> second(kRate);
    for (std::size_t i = 0; i < second.size(); ++i) second[i] = (i / 8) % 2 ? 200 : 56;
    std::vector<CursorRun> awake, suspended, idle;
    for (int r = 0; r < std::max(1, runs / 4); ++r) {
        awake.push_back(MeasureCursor(&rec, player, second, -1));
        suspended.push_back(MeasureCursor(&rec, player, second, resumeMs));
    }
    // As a desktop's server does: the sink suspended after a second idle.
    recording.reset();
    if (std::system("pactl load-module module-suspend-on-idle timeout=1 >/dev/null") != 0)
        std::fprintf(stderr, "bench_playback: cannot load module-suspend-on-idle\n");
    for (int r = 0; r < std::max(1, runs / 4); ++r) {
        for (int i = 0; i < 100 && !SinkSuspended(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!SinkSuspended()) break;
        idle.push_back(MeasureCursor(nullptr, player, second, -1));
    }
    std::printf("\ncursor against the recording, a 1 s sound:\n");
    ReportCursor("sink awake", awake);
    ReportCursor(("sink resumed after " + std::to_string(resumeMs) + " ms").c_str(), suspended);
    if (idle.empty()) std::printf("the server did not suspend its idle sink\n");
    ReportCursor("sink suspended when idle", idle);
    return 0;
}
