// What an open changes in the driver is put back at close. A pseudo-terminal
// has no serial driver record, so this program plays one: its ioctl stands in
// for the C library's, answers the serial record requests for the test's
// terminal from a record that outlives each open (as a USB adapter's does)
// and passes every other request to the kernel.
#include "serial/PosixPort.h"
#include "serial/Quorlan_Serial2.h"

#include "PtyPair.h"
#include "platform/HeadlessApplication.h"

#include <gtest/gtest.h>

#include <asm/termios.h>
#include <linux/serial.h>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace {

struct FakeDriver {
    dev_t Device = 0;  // the terminal it answers for; 0: none
    serial_struct Record{};
    int SetError = 0;  // what a set request fails with; 0: it succeeds
    std::vector<int> SetFlags;  // the flags of every set request, in order
};
FakeDriver g_driver;

bool IsDriverDevice(int fd) {
    struct stat st {};
    return g_driver.Device != 0 && fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == g_driver.Device;
}

}  // namespace

extern "C" int ioctl(int fd, unsigned long request, ...) {
    va_list ap;
    va_start(ap, request);
    void* arg = va_arg(ap, void*);
    va_end(ap);
    if ((request == TIOCGSERIAL || request == TIOCSSERIAL) && IsDriverDevice(fd)) {
        auto* info = static_cast<serial_struct*>(arg);
        if (request == TIOCGSERIAL) {
            *info = g_driver.Record;
            return 0;
        }
        g_driver.SetFlags.push_back(info->flags);
        if (g_driver.SetError) {
            errno = g_driver.SetError;
            return -1;
        }
        g_driver.Record = *info;
        return 0;
    }
    return int(syscall(SYS_ioctl, fd, request, arg));
}

namespace kx {
namespace {

termios2 LineSettingsOf(int masterFd) {
    termios2 t{};
    EXPECT_EQ(ioctl(masterFd, TCGETS2, &t), 0);
    return t;
}

bool SameLineSettings(const termios2& a, const termios2& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           a.c_ispeed == b.c_ispeed && a.c_ospeed == b.c_ospeed && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

class DriverRestore : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pty.Ok());
        struct stat st {};
        ASSERT_EQ(stat(pty.SlavePath().c_str(), &st), 0);
        g_driver = {};
        g_driver.Device = st.st_rdev;
        g_driver.Record.type = PORT_16550A;
        g_driver.Record.closing_wait = 3000;
    }
    void TearDown() override { g_driver = {}; }

    test::PtyPair pty;
};

TEST_F(DriverRestore, LowLatencyIsTakenBackAtCloseAndOnlyWhatTheOpenSet) {
    struct Row {
        const char* what;
        int flagsFound;
        int setError;
        int changedByOthers;  // flags another program adds while the port is open
        int flagsAfter;
        std::vector<int> sets;
    };
    const int ll = ASYNC_LOW_LATENCY, other = ASYNC_SPD_HI;
    const Row rows[] = {
        {"found without it", 0, 0, 0, 0, {ll, 0}},
        {"found with it: not ours to end", ll, 0, 0, ll, {}},
        {"the driver refuses it", 0, EINVAL, 0, 0, {ll}},
        {"another change meanwhile is kept", 0, 0, other, other, {ll, ll | other, other}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        g_driver.Record.flags = row.flagsFound;
        g_driver.SetError = row.setError;
        g_driver.SetFlags.clear();
        const termios2 before = LineSettingsOf(pty.Master());

        int fd = -1;
        TSavedPortState saved;
        ASSERT_EQ(PortOpen(pty.SlavePath(), fd, saved), 0);
        if (row.changedByOthers) {
            serial_struct info = g_driver.Record;
            info.flags |= row.changedByOthers;
            ASSERT_EQ(ioctl(fd, TIOCSSERIAL, &info), 0);
        }
        EXPECT_EQ(PortClose(fd, saved), 0);

        EXPECT_EQ(g_driver.Record.flags, row.flagsAfter);
        EXPECT_EQ(g_driver.Record.closing_wait, 3000);
        EXPECT_EQ(g_driver.SetFlags, row.sets);
        EXPECT_TRUE(SameLineSettings(LineSettingsOf(pty.Master()), before));
    }
}

// The component's own ways out: closing the port, and ending with it open.
TEST_F(DriverRestore, TheComponentLeavesTheDriverAndTheLineAsFound) {
    setenv(kPortsEnvVar, ("3=" + pty.SlavePath()).c_str(), 1);
    THeadlessApplication app;
    for (bool closeFirst : {true, false}) {
        SCOPED_TRACE(closeFirst ? "closed" : "destroyed open");
        const termios2 before = LineSettingsOf(pty.Master());
        auto serial = std::make_unique<TSerial>(app);
        serial->SetNotifyErrors(neNone);
        serial->SetPort(3);
        serial->SetBaudrate(57600);
        serial->SetActive(true);
        ASSERT_TRUE(serial->Active());
        EXPECT_EQ(g_driver.Record.flags, ASYNC_LOW_LATENCY);
        EXPECT_FALSE(SameLineSettings(LineSettingsOf(pty.Master()), before));
        if (closeFirst) serial->SetActive(false);
        serial.reset();
        EXPECT_EQ(g_driver.Record.flags, 0);
        EXPECT_TRUE(SameLineSettings(LineSettingsOf(pty.Master()), before));
    }
    unsetenv(kPortsEnvVar);
}

}  // namespace
}  // namespace kx
