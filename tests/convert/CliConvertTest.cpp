// kxvaze-cli convert as a user runs it: exit status, what goes where.
#include "cli/CliRun.h"
#include "convert/SoundFiles.h"
#include "support/WriteTargets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>

namespace kx {
namespace {

TEST(CliConvert, ExitStatusAndOutputs) {
    test::ScratchDir dir;
    test::WriteSoundFile(dir / "in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 22050,
                         test::Tone(1000.0, 44100, 0.5));
    test::WriteBytes(dir / "readme.txt", {'j', 'u', 's', 't', ' ', 't', 'e', 'x', 't', '\n'});
    const struct {
        std::vector<std::string> args;
        int exit;
        std::string out, err;  // expected parts; "" for an empty stream
    } cases[] = {
        {{"convert", dir / "in.wav", dir / "ok.wav", "--rate", "7812"}, 0,
         "(8-bit mono, 7812 Hz, 3906 bytes, 0.500 s)\n", ""},
        {{"convert", dir / "readme.txt", dir / "bad.wav"}, 2, "",
         "readme.txt: not a sound file that can be read"},
        {{"convert", dir / "in.wav"}, 1, "", "kxvaze-cli: convert: INPUT and OUTPUT.wav missing"},
        // OUT is checked before the input is read.
        {{"convert", dir / "readme.txt", dir / "gone/x.wav"}, 2, "",
         "cannot write " + (dir / "gone/x.wav") + ": No such file or directory"},
    };
    for (const auto& c : cases) {
        const test::CliResult r = test::RunCli(c.args, "");
        EXPECT_EQ(r.ExitCode, c.exit) << r.Err;
        if (c.out.empty()) {
            EXPECT_EQ(r.Out, "");
        } else {
            EXPECT_NE(r.Out.find(c.out), std::string::npos) << r.Out;
            EXPECT_EQ(std::count(r.Out.begin(), r.Out.end(), '\n'), 1);
        }
        if (c.err.empty()) {
            EXPECT_EQ(r.Err, "");
        } else {
            EXPECT_NE(r.Err.find(c.err), std::string::npos) << r.Err;
        }
    }
    EXPECT_EQ(test::ExpectModuleWav(test::ReadBytes(dir / "ok.wav"), 7812).size(), 3906u);
    EXPECT_FALSE(std::filesystem::exists(dir / "bad.wav"));
}

// OUT goes through the file writer; every kind of OUT gets its answer, and
// what can be found out before the input is read is.
// A WAV header that promises 2 GiB, over a sparse file or an endless pipe:
// the reading stops at what a module can hold and says so, and writes
// nothing.
TEST(CliConvert, StopsAtWhatAModuleCanHold) {
    test::ScratchDir dir;
    // 8-bit mono at the output rate: one byte in, one byte out.
    std::vector<std::uint8_t> header = {'R', 'I', 'F', 'F', 0xFF, 0xFF, 0xFF, 0x7F, 'W', 'A', 'V', 'E',
                                        'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0,
                                        0x09, 0x3D, 0, 0, 0x09, 0x3D, 0, 0, 1, 0, 8, 0,
                                        'd', 'a', 't', 'a', 0xF0, 0xFF, 0xFF, 0x7F};
    test::WriteBytes(dir / "sparse.wav", header);
    ASSERT_EQ(::truncate((dir / "sparse.wav").c_str(), off_t(1) << 31), 0);
    ASSERT_EQ(::mkfifo((dir / "pipe.wav").c_str(), 0600), 0);
    std::thread writer([&] {
        // Silence without end, until the reader goes away.
        std::signal(SIGPIPE, SIG_IGN);
        const int fd = ::open((dir / "pipe.wav").c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) return;
        std::vector<std::uint8_t> block(65536, 0x80);
        bool ok = ::write(fd, header.data(), header.size()) == ssize_t(header.size());
        while (ok) ok = ::write(fd, block.data(), block.size()) > 0;
        ::close(fd);
    });
    for (const char* name : {"sparse.wav", "pipe.wav"}) {
        SCOPED_TRACE(name);
        const test::CliResult r = test::RunCli({"convert", dir / name, dir / "out.wav"}, "");
        EXPECT_EQ(r.ExitCode, 2);
        EXPECT_NE(r.Err.find(std::string(name) + ": longer than any module can hold: it gives more than 16777216 "
                                                  "bytes (1073.7 s) at 15625 Hz"),
                  std::string::npos)
            << r.Err;
        EXPECT_FALSE(std::filesystem::exists(dir / "out.wav"));
    }
    // Frees the writer should the pipe never have been opened.
    ::close(::open((dir / "pipe.wav").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    writer.join();
}

// A named pipe is read once: opening it a second time found its writer
// gone (the command then waited for ever) or missed what the first open read.
TEST(CliConvert, ReadsASoundFromANamedPipe) {
    test::ScratchDir dir;
    const std::string wav = std::string(dir / "tone.wav");
    test::WriteSoundFile(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 44100, test::Tone(440.0, 44100, 0.5));
    const std::vector<std::uint8_t> bytes = test::ReadBytes(wav);
    ASSERT_EQ(::mkfifo((dir / "pipe.wav").c_str(), 0600), 0);
    std::promise<void> done;
    std::thread writer([&, finished = done.get_future()] {
        std::signal(SIGPIPE, SIG_IGN);
        const int fd = ::open((dir / "pipe.wav").c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) return;
        for (std::size_t at = 0; at < bytes.size();) {
            const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
            if (n <= 0) break;
            at += std::size_t(n);
        }
        ::close(fd);
        // A reader that waits for a second writer gets an empty pipe instead
        // of waiting for ever: the test then fails rather than hangs.
        if (finished.wait_for(std::chrono::seconds(10)) == std::future_status::timeout) {
            const int late = ::open((dir / "pipe.wav").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (late >= 0) ::close(late);
        }
    });
    const test::CliResult r = test::RunCli({"convert", dir / "pipe.wav", dir / "out.wav"}, "");
    done.set_value();
    writer.join();
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    ASSERT_EQ(test::RunCli({"convert", wav, dir / "from-file.wav"}, "").ExitCode, 0);
    EXPECT_EQ(test::ReadBytes(dir / "out.wav"), test::ReadBytes(dir / "from-file.wav"));
}

TEST(CliConvert, AnswersEveryKindOfOutput) {
    test::ScratchDir scratch;
    const std::string in = std::string(scratch / "in.wav");
    ::chmod(scratch.path().c_str(), 0755);  // the other user reads the input
    test::WriteSoundFile(in, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 15625, 1, 6000, test::Tone(440.0, 15625, 0.5));
    ::chmod(in.c_str(), 0644);
    test::ForEachWriteTarget(
        ".wav",
        [&in](const test::WriteTargetCase& c, const std::string& out) -> std::string {
            const test::CliResult r = test::RunCli({"convert", in, out}, "");
            if (r.Err.find("/.kx") != std::string::npos) return "a hidden name shown: " + r.Err;
            if (c.Error == 0) return r.ExitCode == 0 ? "" : r.Err;
            const std::string expected = "convert: cannot write " + out + ": " + c.Reason + "\n";
            if (r.ExitCode != 2 || r.Err.find(expected) == std::string::npos || r.Out != "")
                return std::to_string(r.ExitCode) + " " + r.Err;
            return "";
        },
        [](const std::string& wav) { return wav.size() == 44 + 6000 && wav.rfind("RIFF", 0) == 0; });
}

// A float sound with samples that are no numbers is refused with their
// count (a resampler would spread them into a sound of all silence); split
// and servo-from-sound read sounds the same way.
TEST(CliConvert, NaNAndInfiniteSamplesAreRefusedWithTheirCount) {
    test::ScratchDir dir;
    const struct {
        const char* name;
        int rate;  // 15625: no resampler on the way
        std::function<double(int, int)> sample;
        int count;
    } cases[] = {
        {"NaN every 100th", 44100, [](int i, int) { return i % 100 == 0 ? std::nan("") : 0.3 * std::sin(i * 0.05); }, 100},
        {"infinite every 7th", 44100,
         [](int i, int) { return i % 7 == 0 ? (i % 14 == 0 ? 1.0 : -1.0) * HUGE_VAL : 0.3 * std::sin(i * 0.05); },
         1429},
        {"NaN at the output rate", 15625, [](int i, int) { return i == 5000 ? std::nan("") : 0.2; }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string in = dir / "bad.wav";
        test::WriteSoundFile(in, SF_FORMAT_WAV | SF_FORMAT_FLOAT, c.rate, 1, 10000, c.sample);
        for (const char* command : {"convert", "split"}) {
            const std::string out = dir / (std::string("out.") + (command[0] == 'c' ? "wav" : "KXS"));
            const test::CliResult r = test::RunCli({command, in, out}, "");
            EXPECT_EQ(r.ExitCode, 2) << r.Err;
            EXPECT_NE(r.Err.find(in + ": " + std::to_string(c.count) +
                                 " of its samples are not numbers (NaN) or infinite"),
                      std::string::npos)
                << r.Err;
            EXPECT_FALSE(std::filesystem::exists(out));
        }
    }
}

}  // namespace
}  // namespace kx
