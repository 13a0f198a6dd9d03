// How fast `convert` is and how much memory it takes, beside sox doing the
// same conversion in the same run, and what each resampler it could use
// keeps of the band and lets fold back.
//
// The sound: 10 minutes of 44.1 kHz 16-bit stereo (a chord with a slow
// sweep and some noise). Each program runs three times; the median time and
// the largest peak resident memory (the child's ru_maxrss) are shown.
// Quality, per resampler from 44100 to 15625 Hz: the level of a 7.4 kHz tone
// after conversion (the passband's edge, goal within 0.5 dB) and of what
// tones at 8.2 and 9 kHz (above the new Nyquist frequency) leave folded back
// at 7.4 and 6.6 kHz, against the 8-bit floor (about -50 dB for a full-scale
// tone; goal below it).
#include "convert/Resampler.h"

#include <sndfile.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr int kIn = 44100, kOut = 15625;

bool WriteLongSound(const fs::path& path, int seconds) {
    SF_INFO info{};
    info.samplerate = kIn;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) return false;
    std::vector<short> block(2 * 4410);
    std::uint32_t seed = 1;
    for (long at = 0; at < long(seconds) * kIn; at += 4410) {
        for (int i = 0; i < 4410; ++i) {
            const double t = double(at + i) / kIn;
            seed = seed * 1664525u + 1013904223u;
            const double noise = double(seed >> 8) / double(1u << 24) - 0.5;
            const double sweep = std::sin(kTwoPi * (200 + 3000 * (0.5 + 0.5 * std::sin(0.05 * t))) * t);
            const double v = 0.25 * std::sin(kTwoPi * 220 * t) + 0.2 * std::sin(kTwoPi * 277 * t) + 0.2 * sweep;
            block[2 * std::size_t(i)] = short(32767 * (v + 0.05 * noise));
            block[2 * std::size_t(i) + 1] = short(32767 * (v - 0.05 * noise));
        }
        sf_writef_short(f, block.data(), 4410);
    }
    sf_close(f);
    return true;
}

struct Run {
    double seconds = 0;
    double peakMiB = 0;
    bool ok = false;
};

Run RunOnce(const std::vector<std::string>& args) {
    const auto start = std::chrono::steady_clock::now();
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        if (!::freopen("/dev/null", "w", stdout)) ::_exit(127);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    Run r;
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.peakMiB = double(usage.ru_maxrss) / 1024.0;
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

Run Measure(const std::vector<std::string>& args) {
    std::vector<Run> runs;
    for (int i = 0; i < 3; ++i) runs.push_back(RunOnce(args));
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.seconds < b.seconds; });
    Run r = runs[1];
    for (const Run& x : runs) r.peakMiB = std::max(r.peakMiB, x.peakMiB), r.ok = r.ok && x.ok;
    return r;
}

// The amplitude of the part of s at hz (the middle half, away from the
// filter's run-in), in dB re 1.
double LevelDb(const std::vector<float>& s, double hz) {
    double re = 0.0, im = 0.0;
    const std::size_t from = s.size() / 4, to = s.size() - s.size() / 4;
    for (std::size_t i = from; i < to; ++i) {
        re += s[i] * std::cos(kTwoPi * hz * double(i) / kOut);
        im += s[i] * std::sin(kTwoPi * hz * double(i) / kOut);
    }
    return 20 * std::log10(std::max(2 * std::hypot(re, im) / double(to - from), 1e-30));
}

std::vector<float> Through(kx::TResamplerKind kind, const std::vector<float>& in) {
    std::string error;
    auto r = kx::MakeResampler(kind, kIn, kOut, error);
    std::vector<float> out;
    if (!r) return out;
    for (std::size_t at = 0; at < in.size(); at += 4096)
        r->Process(std::span(in).subspan(at, std::min<std::size_t>(4096, in.size() - at)), false, out);
    r->Process({}, true, out);
    return out;
}

void ReportResamplers() {
    std::printf("Resamplers, 44100 -> 15625 Hz (dB re a full-scale tone; time for 10 minutes of one channel):\n");
    std::printf("  %-24s %10s %14s %14s %8s\n", "resampler", "7.4 kHz", "8.2 kHz->7.4", "9 kHz->6.6", "seconds");
    const auto tone = [](double hz, std::size_t n) {
        std::vector<float> s(n);
        for (std::size_t i = 0; i < n; ++i) s[i] = float(0.9 * std::sin(kTwoPi * hz * double(i) / kIn));
        return s;
    };
    const std::size_t n = std::size_t(kIn) * 2;
    const auto pass = tone(7400, n), fold1 = tone(8200, n), fold2 = tone(9000, n);
    std::vector<float> long10(std::size_t(kIn) * 600);
    for (std::size_t i = 0; i < long10.size(); ++i) long10[i] = float(0.5 * std::sin(double(i) * 0.01));
    for (kx::TResamplerKind k : {kx::TResamplerKind::Soxr, kx::TResamplerKind::SrcBest, kx::TResamplerKind::SrcMedium,
                                 kx::TResamplerKind::SrcFastest}) {
        const double ref = 20 * std::log10(0.9);
        const double p = LevelDb(Through(k, pass), 7400) - ref;
        const double a1 = LevelDb(Through(k, fold1), kOut - 8200.0) - ref;
        const double a2 = LevelDb(Through(k, fold2), kOut - 9000.0) - ref;
        const auto start = std::chrono::steady_clock::now();
        const auto out = Through(k, long10);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("  %-24s %+10.2f %14.1f %14.1f %8.2f%s\n", kx::ResamplerName(k), p, a1, a2, s,
                    k == kx::kDefaultResampler ? "   (used)" : "");
    }
    std::printf("  goal: 7.4 kHz within 0.5 dB, folded tones below -50 dB\n\n");
}

}  // namespace

int main() {
    ReportResamplers();
#ifdef KX_CLI_PATH
    char pattern[] = "/tmp/bench_convert.XXXXXX";
    if (!::mkdtemp(pattern)) return 1;
    const fs::path dir = pattern;
    const fs::path in = dir / "ten-minutes.wav";
    if (!WriteLongSound(in, 600)) return 1;
    std::printf("Converting 10 minutes of 44.1 kHz 16-bit stereo (%.0f MiB) to 8-bit mono at 15625 Hz:\n",
                double(fs::file_size(in)) / 1048576.0);
    std::printf("  %-40s %10s %14s\n", "program", "seconds", "peak MiB");
    const auto show = [](const char* name, const Run& r) {
        std::printf("  %-40s %10.2f %14.1f%s\n", name, r.seconds, r.peakMiB, r.ok ? "" : "   (failed)");
    };
    const Run ours = Measure({KX_CLI_PATH, "convert", in, dir / "ours.wav"});
    show("kxvaze-cli convert", ours);
    const Run normalized = Measure({KX_CLI_PATH, "convert", in, dir / "ours.wav", "--normalize"});
    show("kxvaze-cli convert --normalize", normalized);
    if (std::system("command -v sox >/dev/null 2>&1") == 0) {
        const Run sox = Measure({"sox", in, "-r", "15625", "-c", "1", "-b", "8", dir / "sox.wav"});
        show("sox IN -r 15625 -c 1 -b 8 OUT", sox);
        std::printf("  ours / sox: %.2fx the time; goal within 2x and under 32 MiB\n", ours.seconds / sox.seconds);
    } else {
        std::printf("  (sox is not installed: no reference; apt-get install sox)\n");
    }
    fs::remove_all(dir);
#endif
    return 0;
}
