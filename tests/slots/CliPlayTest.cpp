// kxvaze-cli play against kxvaze-sim.
#include "cli/CliRun.h"
#include "support/SimProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace kx::test {
namespace {

TEST(CliPlay, PlaysThenStopsTheSlot) {
    struct Row {
        std::string slot;
        std::uint8_t play, stop;
    };
    for (const Row& row : {Row{"B1", 0x33, 0xA7}, Row{"a3", 0x35, 0x25}}) {
        TempDir dir;
        const std::string trace = dir.File("trace.txt");
        TSimProcess sim({"--trace", trace});
        ASSERT_TRUE(sim.Started()) << sim.Error();
        auto r = RunCli({"--port", "COM4", "play", row.slot, "--seconds", "0.2"}, PortsValue({{4, sim.DevicePath()}}));
        EXPECT_EQ(r.ExitCode, 0) << r.Err;
        sim.Stop();
        const auto heard = ReceivedBytes(ReadTrace(trace));
        ASSERT_GE(heard.size(), 3u) << Hex(heard);
        EXPECT_EQ(heard.front(), 0x53) << Hex(heard);  // identified first
        EXPECT_EQ(std::vector<std::uint8_t>(heard.end() - 2, heard.end()), (std::vector<std::uint8_t>{row.play, row.stop}))
            << Hex(heard);
    }
}

TEST(CliPlay, ModuleThatDoesNotAnswerPlayOrStopStillPlays) {
    TempDir dir;
    const std::string trace = dir.File("trace.txt");
    TSimProcess sim({"--no-test-answer", "--trace", trace});
    ASSERT_TRUE(sim.Started()) << sim.Error();
    auto r = RunCli({"--port", "COM4", "play", "A2", "--seconds", "0"}, PortsValue({{4, sim.DevicePath()}}));
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Out, "playing A2\nstopped A2\n");
    EXPECT_NE(r.Err.find("warning"), std::string::npos) << r.Err;
    sim.Stop();
    const auto heard = ReceivedBytes(ReadTrace(trace));
    ASSERT_GE(heard.size(), 2u);
    EXPECT_EQ(std::vector<std::uint8_t>(heard.end() - 2, heard.end()), (std::vector<std::uint8_t>{0x32, 0x22}))
        << Hex(heard);
}

TEST(CliPlay, BadArgumentsAndNoModule) {
    struct Row {
        std::vector<std::string> args;
        int exit;
    };
    const Row rows[] = {
        {{"--port", "COM4", "play"}, 1},
        {{"--port", "COM4", "play", "C1"}, 2},
        {{"--port", "COM4", "play", "A1", "--seconds"}, 1},
        {{"--port", "COM4", "play", "A1", "--seconds", "-1"}, 2},
        {{"--port", "COM4", "play", "A1", "--seconds", "soon"}, 2},
        {{"--port", "COM4", "play", "A1", "B1"}, 1},
        {{"--port", "COM4", "play", "A1"}, 3},  // nothing on the port
    };
    TempDir dir;
    for (const Row& row : rows) {
        auto r = RunCli(row.args, PortsValue({{4, dir.File("nothing")}}));
        EXPECT_EQ(r.ExitCode, row.exit) << row.args.back() << ": " << r.Err;
        EXPECT_FALSE(r.Err.empty());
    }
}

}  // namespace
}  // namespace kx::test
