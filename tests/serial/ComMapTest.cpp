/*
 * Checks how COM port numbers map to Linux device paths and whether a device can be opened. The
 * table comes either from the built-in list or from an override text, which is parsed directly in
 * some tests and read through the environment variable kPortsEnvVar in others. That variable
 * belongs to the whole process, so the tests that set it unset it again before they end. The probe
 * tests hold a pseudo-terminal through a second descriptor and compare the probe's errno result.
 */
#include "serial/ComMap.h"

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
    // The table runs without gaps, so index i holds COM i+1: 32 ttyUSB lines, 32 ttyACM lines,
    // then ttyS from COM65. The last index, 255, gives ttyS191 because 255 - 64 = 191.
    ASSERT_EQ(t.size(), 256u);
    EXPECT_EQ(t.front().Number, 1);
    EXPECT_EQ(t.front().Device, "/dev/ttyUSB0");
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
    // Entries come back sorted by number, a space after the comma is allowed, and a repeated
    // number keeps its last device. Numbers run from 1 to 256, and a single bad entry makes the
    // whole text invalid.
    const Row rows[] = {
        {"3=/dev/pts/4,7=/dev/pts/5", true, {{3, "/dev/pts/4"}, {7, "/dev/pts/5"}}},
        {"7=/b, 3=/a", true, {{3, "/a"}, {7, "/b"}}},
        {"3=/a,3=/b", true, {{3, "/b"}}},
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
        // An invalid text gives nullopt, which differs from the empty text: that one is valid and
        // gives a table with no entries.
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
    // The quoted entry must be the faulty one, wherever it stands in the list, and without the
    // space that preceded it.
    const Row rows[] = {
        {"3=/dev/pts/4,7", "\"7\""},
        {"3=/dev/pts/4, 0=/dev/pts/5", "\"0=/dev/pts/5\""},
        {"x=/dev/pts/4", "\"x=/dev/pts/4\""},
        {"300=/dev/ttyUSB0,1=/a", "\"300=/dev/ttyUSB0\""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        std::string error;
        EXPECT_FALSE(ParseComPortOverride(r.text, &error));
        EXPECT_NE(error.find(r.entry), std::string::npos) << error;
        EXPECT_NE(error.find(kPortsEnvVar), std::string::npos) << error;
    }
    // COM3 is refused because an entry starts with the bare number. The following calls show that
    // the variable is read afresh each time and that an unset one is no error.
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
    EXPECT_EQ(ComPortDevice(1), "");  // not /dev/ttyUSB0
    // A malformed override leaves no ports at all rather than falling back to the built-in table;
    // that table returns once the variable is unset.
    setenv(kPortsEnvVar, "nonsense", 1);
    EXPECT_TRUE(ComPortTable().empty());
    unsetenv(kPortsEnvVar);
    EXPECT_EQ(ComPortDevice(1), "/dev/ttyUSB0");
}

TEST(ComMap, ProbeTellsWhyADeviceCannotBeOpened) {
    // The result is an errno value, with 0 for a device that can be opened. /dev/null exists but
    // is no terminal, hence ENOTTY.
    EXPECT_EQ(ProbeComDevice("/nonexistent/ttyX"), ENOENT);
    EXPECT_EQ(ProbeComDevice("/dev/null"), ENOTTY);

    test::PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    EXPECT_EQ(ProbeComDevice(pty.SlavePath()), 0);
    EXPECT_EQ(ProbeComDevice(pty.SlavePath()), 0) << "a probe must let the device go again";

    int holder = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(holder, 0);
    // An flock belongs to the open file, not to the process, so the probe's own open collides with
    // this lock although both are made by the same process.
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
    ASSERT_EQ(::ioctl(holder, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 1) << "the other program's claim was cleared";
    // The exclusive flag sits on the terminal and not on the descriptor, so it is taken back
    // explicitly before the last probe expects a free line.
    ASSERT_EQ(::ioctl(holder, TIOCNXCL), 0);
    ::close(holder);
    EXPECT_EQ(ProbeComDevice(pty.SlavePath()), 0);
}

}  // namespace
}  // namespace kx
