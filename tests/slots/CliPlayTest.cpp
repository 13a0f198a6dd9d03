// kxvaze-cli play against kxvaze-sim.
#include "cli/CliRun.h"
#include "support/SimProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace kx::test {
namespace {

TEST(CliPlay, PlaysThenStopsTheSlot) {
    struct Row {
        std::string slot;
        std::uint8_t play, stop;
    };
    // B1 is the odd one: its stop code is A7, not 23 as the row of the other stop codes would
    // suggest. The lower-case a3 shows that the case of the name does not matter.
    for (const Row& row : {Row{"B1", 0x33, 0xA7}, Row{"a3", 0x35, 0x25}}) {
        TempDir dir;
        const std::string trace = dir.File("trace.txt");
        TSimProcess sim({"--trace", trace});
        ASSERT_TRUE(sim.Started()) << sim.Error();
        // PortsValue makes the simulator's terminal COM4 for the command.
        auto r = RunCli({"--port", "COM4", "play", row.slot, "--seconds", "0.2"}, PortsValue({{4, sim.DevicePath()}}));
        EXPECT_EQ(r.ExitCode, 0) << r.Err;
        sim.Stop();
        const auto heard = ReceivedBytes(ReadTrace(trace));
        // What is sent between the identify and the play is left open, so only the first byte and
        // the last two are compared. The size check keeps end() - 2 in range.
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
    // Silence after the play and stop codes is worth a warning, not a failure: the exit code is 0,
    // both lines are printed, and 32 and 22 are still sent.
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Out, "playing A2\nstopped A2\n");
    EXPECT_NE(r.Err.find("warning"), std::string::npos) << r.Err;
    sim.Stop();
    const auto heard = ReceivedBytes(ReadTrace(trace));
    ASSERT_GE(heard.size(), 2u);
    EXPECT_EQ(std::vector<std::uint8_t>(heard.end() - 2, heard.end()), (std::vector<std::uint8_t>{0x32, 0x22}))
        << Hex(heard);
}

// The adapter pulled out while the module plays: the command ends then,
// not when its 20 seconds are over, with the transfers' message and exit 4,
// and it does not claim to have stopped the slot.
TEST(CliPlay, AHangUpWhilePlayingEndsTheCommandAtOnce) {
    TempDir dir;
    const std::string trace = dir.File("trace.txt");
    TSimProcess sim({"--hang-up-after-play", "200", "--trace", trace});
    ASSERT_TRUE(sim.Started()) << sim.Error();
    auto r = RunCli({"--port", "COM4", "play", "A2", "--seconds", "20"}, PortsValue({{4, sim.DevicePath()}}));
    EXPECT_EQ(r.ExitCode, 4) << r.Err;
    // There is no "stopped" line, and further down no 22 after the 32: with the port gone, the
    // stop can neither be sent nor claimed.
    EXPECT_EQ(r.Out, "playing A2\n");
    EXPECT_NE(r.Err.find("COM4 went away (the device hung up)\n"), std::string::npos) << r.Err;
    sim.Stop();
    const auto heard = ReceivedBytes(ReadTrace(trace));
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back(), 0x32) << "nothing after the play command: " << Hex(heard);
}

// The same while the module is being looked for (its answer is slow): the
// command that chose the port ends at once with the port's message, exit 4.
TEST(CliPlay, AHangUpWhileTheModuleIsAskedEndsTheCommand) {
    TempDir dir;
    const std::vector<std::vector<std::string>> commands = {
        {"identify"}, {"play", "A1", "--seconds", "20"}, {"upload", dir.File("out.KXP")}};
    for (const auto& command : commands) {
        SCOPED_TRACE(command[0]);
        // Each command gets a trace of its own. In a shared one, bytes left from the run before
        // could end the wait below too early.
        const std::string trace = dir.File("trace-" + command[0]);
        TSimProcess sim({"--identify-delay", "20000", "--trace", trace});
        ASSERT_TRUE(sim.Started()) << sim.Error();
        CliRunOptions o;
        // Waits for the first byte the module receives, for about 10 s at most (1000 * 10 ms),
        // then ends the simulator, which takes the terminal away while the identify answer is
        // still held back.
        o.OnStarted = [&](int) {
            // Pulled out once the module has been asked.
            for (int i = 0; i < 1000 && ReceivedBytes(ReadTrace(trace)).empty(); ++i) usleep(10000);
            sim.Stop();
        };
        std::vector<std::string> args = {"--port", "COM4"};
        args.insert(args.end(), command.begin(), command.end());
        auto r = RunCli(args, PortsValue({{4, sim.DevicePath()}}), o);
        EXPECT_EQ(r.ExitCode, 4) << r.Err;
        EXPECT_NE(r.Err.find("COM4 went away (the device hung up)\n"), std::string::npos) << r.Err;
    }
}

TEST(CliPlay, BadArgumentsAndNoModule) {
    struct Row {
        std::vector<std::string> args;
        int exit;
    };
    // Exit 1 stands for a missing or surplus argument, 2 for a value that cannot be used, 3 for no
    // module found.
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
        // The port's path does not exist, yet the rows with bad arguments end in 1 or 2, not 3:
        // the arguments are judged before the missing module is reported.
        auto r = RunCli(row.args, PortsValue({{4, dir.File("nothing")}}));
        EXPECT_EQ(r.ExitCode, row.exit) << row.args.back() << ": " << r.Err;
        EXPECT_FALSE(r.Err.empty());
    }
}

}  // namespace
}  // namespace kx::test
