// kxvaze-cli end to end: the built program against kxvaze-sim.
#include "CliRun.h"
#include "PtyPair.h"
#include "support/SimProcess.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <future>
#include <memory>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kx::test {
namespace {

std::string FirstLine(const std::string& s) { return s.substr(0, s.find('\n')); }

TEST(CliPorts, ListsEachPortFoundWithItsDevice) {
    TSimProcess sim;
    ASSERT_TRUE(sim.Started()) << sim.Error();
    PtyPair other;
    auto r = RunCli({"ports"}, PortsValue({{3, sim.DevicePath()}, {5, "/nonexistent/tty"}, {7, other.SlavePath()}}));
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Out, "COM3 " + sim.DevicePath() + "\nCOM7 " + other.SlavePath() + "\n");

    r = RunCli({"ports"}, "");
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, "no serial ports found\n");
}

TEST(CliPorts, AMalformedTableNamesTheBadEntry) {
    PtyPair pty;
    for (const auto& args : {std::vector<std::string>{"ports"}, std::vector<std::string>{"ports", "--all"},
                             std::vector<std::string>{"--port", "COM3", "identify"}}) {
        SCOPED_TRACE(args.back());
        auto r = RunCli(args, "3=" + pty.SlavePath() + ",7:/dev/pts/99");
        EXPECT_NE(r.ExitCode, 0);
        EXPECT_NE(r.Err.find("KXVAZE_PORTS: bad entry \"7:/dev/pts/99\""), std::string::npos) << r.Err;
        EXPECT_EQ(r.Out, "");
    }
}

TEST(CliPorts, AllTellsWhyADeviceCannotBeOpened) {
    PtyPair free, busy;
    int holder = ::open(busy.SlavePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    auto r = RunCli({"ports", "--all"},
                    PortsValue({{2, free.SlavePath()}, {4, busy.SlavePath()}, {9, "/nonexistent/ttyUSB7"}}));
    ::close(holder);
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    // The lock is read from the kernel's table of locks, not by opening.
    EXPECT_EQ(r.Out, "COM2 " + free.SlavePath() + " available\n" +
                         "COM4 " + busy.SlavePath() + " " + std::strerror(EBUSY) + " (held by process " +
                         std::to_string(::getpid()) + ")\n" +
                         "COM9 /nonexistent/ttyUSB7 " + std::strerror(ENOENT) + "\n");
}

TEST(CliIdentify, PrintsWhatTheModuleReports) {
    TSimProcess sim({"--memory", "65536", "--block", "4096", "--firmware", "KX+ V1.30"});
    ASSERT_TRUE(sim.Started()) << sim.Error();
    const std::string expected = "memory: 65536\nblock: 4096\nfirmware: KX+ V1.30\n";
    // Eight ports before the module's: the menu's scan would stop first.
    std::vector<std::unique_ptr<PtyPair>> others;
    std::vector<std::pair<int, std::string>> crowded;
    for (int p = 1; p <= 8; ++p) {
        others.push_back(std::make_unique<PtyPair>());
        crowded.emplace_back(p, others.back()->SlavePath());
    }
    crowded.emplace_back(9, sim.DevicePath());
    struct Row {
        std::string port;
        std::string table;
    };
    const Row rows[] = {
        {"COM3", PortsValue({{3, sim.DevicePath()}})},
        {"3", PortsValue({{3, sim.DevicePath()}})},
        {sim.DevicePath(), ""},  // a path needs no table
        {"COM9", PortsValue(crowded)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.port);
        auto r = RunCli({"--port", row.port, "identify"}, row.table);
        EXPECT_EQ(r.ExitCode, 0) << r.Err;
        EXPECT_EQ(r.Out, expected);
    }
}

TEST(CliIdentify, ADeviceLinkNamesThePortAsTheTableDoes) {
    TSimProcess sim;
    ASSERT_TRUE(sim.Started()) << sim.Error();
    TTempDir dir;
    // Stands in for /dev/serial/by-id/usb-...: a link to the device node.
    const std::string link = dir.File("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    ASSERT_EQ(::symlink(sim.DevicePath().c_str(), link.c_str()), 0);
    auto r = RunCli({"--port", link, "identify"}, PortsValue({{5, sim.DevicePath()}}));
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(FirstLine(r.Out), "memory: 1048576");

    PtyPair held;
    ASSERT_EQ(::symlink(held.SlavePath().c_str(), dir.File("held").c_str()), 0);
    int holder = ::open(held.SlavePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    r = RunCli({"--port", dir.File("held"), "identify"}, PortsValue({{5, held.SlavePath()}}));
    ::close(holder);
    EXPECT_EQ(r.ExitCode, 3);
    EXPECT_EQ(FirstLine(r.Err), "COM5 (" + dir.File("held") + "): " + std::strerror(EBUSY) +
                                    " (another program holds the port)");
}

// Two programs started on one port at once: one talks to the module, the
// other says the port is busy, never that no module was found.
TEST(CliIdentify, OfTwoStartedAtOnceTheLoserSaysBusy) {
    TSimProcess sim;
    ASSERT_TRUE(sim.Started()) << sim.Error();
    const std::string table = PortsValue({{3, sim.DevicePath()}});
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        auto first = std::async(std::launch::async, [&] { return RunCli({"--port", "COM3", "identify"}, table); });
        auto second = std::async(std::launch::async, [&] { return RunCli({"--port", "COM3", "identify"}, table); });
        CliResult a = first.get(), b = second.get();
        ASSERT_TRUE((a.ExitCode == 0) != (b.ExitCode == 0)) << a.Err << "|" << b.Err;
        const CliResult& loser = a.ExitCode == 0 ? b : a;
        EXPECT_EQ(loser.ExitCode, 3);
        EXPECT_NE(loser.Err.find(std::strerror(EBUSY)), std::string::npos) << loser.Err;
        EXPECT_EQ(loser.Err.find("Module not found!"), std::string::npos) << loser.Err;
    }
}

TEST(CliIdentify, OldFirmware) {
    TSimProcess sim({"--no-firmware"});
    ASSERT_TRUE(sim.Started()) << sim.Error();
    auto r = RunCli({"--port=" + sim.DevicePath(), "identify"}, "");
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Out, "memory: 1048576\nblock: 4096\nfirmware: Nicht erkannt! (Erst ab V1.11)\n");
}

TEST(CliIdentify, NoPortOrNoModule) {
    PtyPair silent;
    struct Row {
        std::string port;
        std::string table;
    };
    const Row rows[] = {
        {"COM3", PortsValue({{3, silent.SlavePath()}})},  // opens, nobody answers
        {"COM4", PortsValue({{3, silent.SlavePath()}})},  // no such port
        {"/nonexistent/ttyUSB9", ""},                    // no such device
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.port);
        auto r = RunCli({"--port", row.port, "identify"}, row.table);
        EXPECT_EQ(r.ExitCode, 3);
        EXPECT_EQ(FirstLine(r.Err), "Module not found!");
        EXPECT_EQ(r.Out, "");
    }
}

TEST(CliUsage, ExitCodes) {
    struct Row {
        std::vector<std::string> args;
        int exitCode;
    };
    const std::vector<Row> rows = {
        {{}, 1},
        {{"frobnicate"}, 1},
        {{"identify"}, 1},
        {{"--port"}, 1},
        {{"--bogus", "ports"}, 1},
        {{"ports", "extra"}, 1},
        {{"--port", "COM3", "ports", "--all"}, 1},
        {{"--port", "COM0", "identify"}, 2},
        {{"--port", "257", "identify"}, 2},
        {{"--port", "COMX", "identify"}, 2},
    };
    for (const auto& row : rows) {
        std::string joined;
        for (auto& a : row.args) joined += a + " ";
        SCOPED_TRACE(joined);
        auto r = RunCli(row.args, "");
        EXPECT_EQ(r.ExitCode, row.exitCode);
        EXPECT_FALSE(r.Err.empty());
        EXPECT_EQ(r.Out, "");
    }
}

TEST(CliUsage, HelpExplainsCommandsPortsAndExitCodes) {
    for (const auto& args : {std::vector<std::string>{"--help"}, std::vector<std::string>{"identify", "--help"}}) {
        auto r = RunCli(args, "");
        EXPECT_EQ(r.ExitCode, 0);
        for (const char* part : {"ports", "identify", "--port PORT", "COM<n>", "KXVAZE_PORTS", "/dev/ttyUSB0",
                                 "0  success", "1  usage", "2  bad argument", "3  no such port", "4  transfer"})
            EXPECT_NE(r.Out.find(part), std::string::npos) << part;
    }
}

}  // namespace
}  // namespace kx::test
