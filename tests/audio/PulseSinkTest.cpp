// The player through a real PulseAudio server: a private one with a null
// sink, started by the test and recorded from the sink's monitor. Skipped
// where no server can start (the seam tests cover the player then).
#include "FakeOutput.h"
#include "audio/PulseOutput.h"
#include "audio/SlotPlayer.h"
#include "support/TempDir.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <pulse/simple.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace kx {
namespace {

using Bytes = std::vector<std::uint8_t>;

class PulseSink : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string socket = dir_ + "/native";
        // A server of its own: private runtime and state folders, no
        // configuration read, a null sink that takes the module's format so
        // nothing is converted, and a socket only this test knows. As root
        // the server warns but runs.
        for (const char* var : {"XDG_RUNTIME_DIR", "HOME", "PULSE_RUNTIME_PATH", "PULSE_STATE_PATH"})
            setenv(var, dir_.c_str(), 1);
        setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);
        const std::vector<std::string> args = {
            "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
            "--log-target=file:" + dir_ + "/log",
            "-L", "module-null-sink sink_name=kxnull format=u8 rate=15625 channels=1 norewinds=1",
            "-L", "module-native-protocol-unix socket=" + socket + " auth-anonymous=1"};
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        if (posix_spawnp(&server_, "pulseaudio", nullptr, nullptr, argv.data(), environ) != 0) {
            server_ = 0;
            GTEST_SKIP() << "pulseaudio cannot be started";
        }
        if (!test::Eventually([&] { return std::filesystem::exists(socket) || Exited(); }) || Exited())
            GTEST_SKIP() << "the PulseAudio server did not come up";
    }
    void TearDown() override {
        if (server_ > 0) {
            ::kill(server_, SIGTERM);
            ::waitpid(server_, nullptr, 0);
        }
        unsetenv("PULSE_SERVER");
    }
    bool Exited() { return server_ <= 0 || ::waitpid(server_, nullptr, WNOHANG) == server_; }

    test::TempDir tmp_;
    const std::string dir_ = tmp_.Path();
    pid_t server_ = 0;
};

// Records the sink's monitor on a thread until told to stop.
class TRecorder {
public:
    TRecorder() {
        pa_sample_spec format{PA_SAMPLE_U8, 15625, 1};
        pa_buffer_attr attr{};
        attr.maxlength = std::uint32_t(-1);
        attr.fragsize = 256;
        int error = 0;
        pa_ = pa_simple_new(nullptr, "kx-test", PA_STREAM_RECORD, "kxnull.monitor", "record", &format, nullptr, &attr,
                            &error);
        if (pa_) thread_ = std::thread([this] {
            std::uint8_t piece[256];
            while (!stop_ && pa_simple_read(pa_, piece, sizeof piece, nullptr) == 0) {
                std::lock_guard g(lock_);
                bytes_.insert(bytes_.end(), piece, piece + sizeof piece);
            }
        });
    }
    ~TRecorder() {
        Stop();
        if (pa_) pa_simple_free(pa_);
    }
    bool Ok() const { return pa_ != nullptr; }
    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    Bytes Take() {
        std::lock_guard g(lock_);
        return bytes_;
    }

private:
    pa_simple* pa_ = nullptr;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::mutex lock_;
    Bytes bytes_;
};

Bytes Ramp(std::size_t n, std::uint8_t from) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = std::uint8_t(from + i % 90);
    return b;
}

TEST_F(PulseSink, TheServerHearsStartLoopAndEnd) {
    TRecorder recorder;
    ASSERT_TRUE(recorder.Ok());
    const Bytes start = Ramp(3000, 1), loop = Ramp(1500, 100), end = Ramp(1000, 40);
    TSlotPlayer player(&MakePulseOutput);
    ASSERT_EQ(player.Play({start, loop, end, 15625}, 1), "");
    // The recording shows start and at least two passes of the loop.
    auto heard = [&](const Bytes& part) {
        const Bytes got = recorder.Take();
        return std::search(got.begin(), got.end(), part.begin(), part.end()) != got.end();
    };
    Bytes twoLoops = start;
    twoLoops.insert(twoLoops.end(), loop.begin(), loop.end());
    twoLoops.insert(twoLoops.end(), loop.begin(), loop.end());
    ASSERT_TRUE(test::Eventually([&] { return heard(twoLoops); })) << [&] {
        const Bytes got = recorder.Take();
        if (const char* dump = std::getenv("KX_PULSE_DUMP"))
            std::fwrite(got.data(), 1, got.size(), std::fopen(dump, "wb"));
        return std::to_string(got.size()) + " bytes recorded, " +
               std::to_string(std::count_if(got.begin(), got.end(), [](auto b) { return b != 0x80; })) + " not silent";
    }();
    player.Stop();
    ASSERT_TRUE(test::Eventually([&] { return !player.Playing(); }));
    ASSERT_TRUE(test::Eventually([&] { return heard(end); }));
    recorder.Stop();
    EXPECT_EQ(player.TakeError(), "");

    // Cut out what was played: from the start's first byte to the end's last.
    const Bytes got = recorder.Take();
    const auto from = std::search(got.begin(), got.end(), start.begin(), start.end());
    const auto endAt = std::search(from, got.end(), end.begin(), end.end());
    ASSERT_NE(endAt, got.end());
    EXPECT_TRUE(test::StartLoopEnd(Bytes(from, endAt + std::ptrdiff_t(end.size())), start, loop, end,
                                   2 * loop.size()));
}

// Suspends or resumes the private server's sink, as the server does with an
// idle one; true when the server says it did.
bool SuspendSink(bool suspend) {
    return std::system(("pactl suspend-sink kxnull " + std::string(suspend ? "1" : "0")).c_str()) == 0;
}

TEST_F(PulseSink, TheCursorWaitsForASuspendedSinkAndThenFollowsIt) {
    TRecorder recorder;
    ASSERT_TRUE(recorder.Ok());
    // The sink stays suspended for a while after the stream comes: a sink
    // that is slow to resume.
    ASSERT_TRUE(SuspendSink(true));
    const Bytes sound = Ramp(15625, 1);
    TSlotPlayer player(&MakePulseOutput);
    const std::string played = player.Play({sound, {}, {}, 15625}, 1, sound);
    std::int64_t early = 0;
    for (int i = 0; i < 60 && played.empty(); ++i) {
        early = std::max(early, player.HeardOffset().value_or(0));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Resumed before anything can fail: the recorder waits for the sink.
    ASSERT_TRUE(SuspendSink(false));
    ASSERT_EQ(played, "");
    EXPECT_EQ(early, 0) << "the cursor moved while nothing was heard";
    // From then on it goes forward only, through most of the sound.
    std::int64_t last = 0;
    while (player.Playing()) {
        if (const auto at = player.HeardOffset()) {
            ASSERT_GE(*at, last) << "the cursor went back";
            last = *at;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GT(last, std::int64_t(sound.size()) / 2);
    // What the cursor went through was heard. (After a resume the server
    // cuts the last few milliseconds of a drained stream, pacat's too.)
    const Bytes most(sound.begin(), sound.end() - 1000);
    EXPECT_TRUE(test::Eventually([&] {
        const Bytes got = recorder.Take();
        return std::search(got.begin(), got.end(), most.begin(), most.end()) != got.end();
    }));
}

}  // namespace
}  // namespace kx
