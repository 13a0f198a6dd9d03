/*
 * Checks how port numbers are turned into device paths and whether a device can be taken: the
 * built-in table, the override that kPortsEnvVar puts in its place, the messages for an override
 * that is refused, and the probe, which answers with an errno value or 0. The parser is fed plain
 * strings, while the table, lookup and error functions are driven through setenv and have to
 * follow each change of the variable within one run. The variable belongs to the whole process, so
 * the tests that set it unset it before they end. Pseudo-terminals stand in for serial lines, so
 * no hardware is needed.
 */
#include "serial/ComMap.h"
#include "serial/TerminalDevice.h"

#include "ProbePort.h"
#include "PtyPair.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace kx {
namespace {

TEST(ComMap, DefaultTableListsUsbAdaptersFirst) {
    auto t = DefaultComPortTable();
    ASSERT_EQ(t.size(), 256u);
    EXPECT_EQ(t.front().Number, 1);
    EXPECT_EQ(t.front().Device, "/dev/ttyUSB0");
    // An entry's index is its port number less one. ttyUSB0 starts at port 1, ttyACM0 at 33 and
    // ttyS0 at 65, so the last entry, index 255, is ttyS191 (255 - 64).
    EXPECT_EQ(t[32].Number, 33);
    EXPECT_EQ(t[32].Device, "/dev/ttyACM0");
    EXPECT_EQ(t[64].Device, "/dev/ttyS0");
    EXPECT_EQ(t.back().Number, 256);
    EXPECT_EQ(t.back().Device, "/dev/ttyS191");
}

TEST(ComMap, OverrideParsing) {
    struct Row {
        const char* text;
        bool valid;
        std::vector<std::pair<int, std::string>> entries;
    };
    // Entries come back sorted by number whatever their order in the text, and a blank after the
    // comma is skipped. 1 and 256 are the ends of the accepted range, with 0 and 257 just outside
    // it. One bad entry refuses the whole text.
    const Row rows[] = {
        {"3=/dev/pts/4,7=/dev/pts/5", true, {{3, "/dev/pts/4"}, {7, "/dev/pts/5"}}},
        {"7=/b, 3=/a", true, {{3, "/a"}, {7, "/b"}}},
        {"3=/a,3=/b", false, {}},  // two devices for one number
        {"", true, {}},
        {"1=/x,256=/y", true, {{1, "/x"}, {256, "/y"}}},
        {"0=/x", false, {}},
        {"257=/x", false, {}},
        {"3", false, {}},
        {"3=", false, {}},
        {"a=/x", false, {}},
        {"-1=/x", false, {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        auto t = ParseComPortOverride(r.text);
        ASSERT_EQ(t.has_value(), r.valid);
        // A refused text has no list to compare; the assertion above has already settled that the
        // refusal was expected.
        if (!t) continue;
        std::vector<std::pair<int, std::string>> got;
        for (auto& e : *t) got.emplace_back(e.Number, e.Device);
        EXPECT_EQ(got, r.entries);
    }
}

TEST(ComMap, AMalformedOverrideNamesTheBadEntry) {
    struct Row {
        const char* text;
        const char* entry;
    };
    // Each entry is a part of the message, not the whole of it. Numbers are compared by value, so
    // "07" collides with "7" although the spelling differs.
    const Row rows[] = {
        {"3=/dev/pts/4,7", "\"7\""},
        {"3=/dev/pts/4, 0=/dev/pts/5", "\"0=/dev/pts/5\""},
        {"x=/dev/pts/4", "\"x=/dev/pts/4\""},
        {"300=/dev/ttyUSB0,1=/a", "\"300=/dev/ttyUSB0\""},
        // Which of two devices was meant cannot be told.
        {"3=/dev/pts/4,3=/dev/pts/5", "port 3 is given twice (\"3=/dev/pts/4\" and \"3=/dev/pts/5\")"},
        {"7=/a, 07=/b", "port 7 is given twice"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        std::string error;
        EXPECT_FALSE(ParseComPortOverride(r.text, &error));
        EXPECT_NE(error.find(r.entry), std::string::npos) << error;
        EXPECT_NE(error.find(kPortsEnvVar), std::string::npos) << error;
    }
    setenv(kPortsEnvVar, "COM3=/dev/pts/4", 1);
    EXPECT_NE(ComPortTableError().find("\"COM3=/dev/pts/4\""), std::string::npos);
    setenv(kPortsEnvVar, "3=/dev/pts/4", 1);
    EXPECT_EQ(ComPortTableError(), "");
    unsetenv(kPortsEnvVar);
    EXPECT_EQ(ComPortTableError(), "");
}

TEST(ComMap, EnvironmentReplacesTheWholeTable) {
    setenv(kPortsEnvVar, "3=/dev/pts/4,7=/dev/pts/5", 1);
    EXPECT_EQ(ComPortTable().size(), 2u);
    EXPECT_EQ(ComPortDevice(7), "/dev/pts/5");
    // The override is not merged with the defaults: port 1 has a device in the built-in table, yet
    // it has none here.
    EXPECT_EQ(ComPortDevice(1), "");  // not /dev/ttyUSB0
    // A malformed value gives no ports at all; the built-in table comes back only when the
    // variable is gone.
    setenv(kPortsEnvVar, "nonsense", 1);
    EXPECT_TRUE(ComPortTable().empty());
    unsetenv(kPortsEnvVar);
    EXPECT_EQ(ComPortDevice(1), "/dev/ttyUSB0");
}

TEST(ComMap, ProbeTellsWhyADeviceCannotBeOpened) {
    EXPECT_EQ(ProbeComDevice("/nonexistent/ttyX"), ENOENT);
    // /dev/null exists and can be opened, so the refusal comes from its not being a terminal.
    EXPECT_EQ(ProbeComDevice("/dev/null"), ENOTTY);

    test::PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    EXPECT_EQ(ProbeComDevice(pty.SlavePath()), 0);
    // A lock or exclusive claim left behind by the first probe would turn this second answer into
    // EBUSY.
    EXPECT_EQ(ProbeComDevice(pty.SlavePath()), 0) << "a probe must let the device go again";

    int holder = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(holder, 0);
    // flock belongs to the open file description, not to the process, so this lock also stands
    // against the probe's own open of the same path.
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(ProbeComDevice(pty.SlavePath()), EBUSY);
    ::close(holder);
}

// A program that claims its line with TIOCEXCL alone: as a normal user the
// kernel turns our open away, as root it lets it through; either way the
// line is busy for us and keeps its owner's claim.
TEST(ComMap, AnotherProgramsExclusiveLineIsBusyAndStaysExclusive) {
    test::PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    int holder = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::ioctl(holder, TIOCEXCL), 0);
    EXPECT_EQ(ProbeComDevice(pty.SlavePath()), EBUSY);
    int exclusive = 0;
    // Reads the claim back through the holder's descriptor, since a probe that ends with TIOCNXCL
    // would lift the claim of whoever had it.
    ASSERT_EQ(::ioctl(holder, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 1) << "the other program's claim was cleared";
    // TIOCEXCL marks the terminal, not the descriptor, so the claim is withdrawn explicitly before
    // the last probe expects a free line.
    ASSERT_EQ(::ioctl(holder, TIOCNXCL), 0);
    ::close(holder);
    EXPECT_EQ(ProbeComDevice(pty.SlavePath()), 0);
}

// A device the table names must be a terminal when it exists: /dev/null or a
// file is refused by name, an absent device (an adapter not plugged in) and
// a real terminal are not. Nothing is opened to find out.
TEST(ComMap, AnOverrideNamingSomethingThatIsNoTerminalIsRefused) {
    test::PtyPair pty;
    char file[] = "/tmp/kx-commap-XXXXXX";
    const int fd = ::mkstemp(file);
    ASSERT_GE(fd, 0);
    ::close(fd);
    // In the fourth row port 1 is a real terminal and only port 4 is wrong; the message names port
    // 4 alone, but the table is empty for both.
    const struct {
        std::string text;
        std::string error;
    } rows[] = {
        {"1=" + pty.SlavePath(), ""},
        {"1=/dev/ttyUSB-not-plugged", ""},
        {"3=/dev/null", std::string(kPortsEnvVar) + ": port 3: /dev/null is not a terminal"},
        {"1=" + pty.SlavePath() + ",4=" + file, std::string(kPortsEnvVar) + ": port 4: " + file + " is not a device"},
        {"5=/tmp", std::string(kPortsEnvVar) + ": port 5: /tmp is not a device"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        setenv(kPortsEnvVar, r.text.c_str(), 1);
        EXPECT_EQ(ComPortTableError(), r.error);
        // An error text and an empty table go together, so a caller that finds no ports can ask
        // ComPortTableError for the reason.
        EXPECT_EQ(ComPortTable().empty(), !r.error.empty());
    }
    unsetenv(kPortsEnvVar);
    ::unlink(file);

    // The kernel's table of terminal drivers: major, then one minor or a range.
    const std::string drivers = "/dev/tty             /dev/tty        5       0 system:/dev/tty\n"
                                "serial               /dev/ttyS       4 64-111 serial\n"
                                "pty_slave            /dev/pts      136 0-1048575 pty:slave\n";
    // The arguments after the text are major and minor. Major 4 covers minors 64 to 111, so 64
    // matches and 63 just misses; major 5 has the single minor 0.
    EXPECT_TRUE(TerminalDriverFor(drivers, 136, 7));
    EXPECT_TRUE(TerminalDriverFor(drivers, 4, 64));
    EXPECT_TRUE(TerminalDriverFor(drivers, 5, 0));
    EXPECT_FALSE(TerminalDriverFor(drivers, 4, 63));
    EXPECT_FALSE(TerminalDriverFor(drivers, 1, 3));  // /dev/null
    EXPECT_FALSE(TerminalDriverFor("", 136, 0));
}

}  // namespace
}  // namespace kx
