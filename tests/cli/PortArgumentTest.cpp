/*
 * Checks how a port argument's text becomes a number or a device path, and how a device missing
 * from the port table gets a number there. The first test runs a table of accepted and refused
 * texts. The second feeds the port table through an environment variable, which is process-wide,
 * so each row sets or clears it first and the test clears it at the end.
 */
#include "cli/CliSession.h"
#include "serial/ComMap.h"
#include "serial/PortArgument.h"

#include <cstdlib>

#include <gtest/gtest.h>

namespace kx::cli {
namespace {

TEST(PortArgument, Forms) {
    struct Row {
        const char* text;
        bool valid;
        int number;
        const char* path;
    };
    // Numbers run from 1 to 256, with or without COM in any case; spaces, signs and trailing text
    // are refused. A text with a slash is a path and carries number 1, while a bare ttyUSB0 is
    // refused.
    const Row rows[] = {
        {"COM7", true, 7, ""},      {"com7", true, 7, ""},        {"7", true, 7, ""},
        {"Com7", true, 7, ""},      {"cOM12", true, 12, ""},      {"/dev/serial/by-id/usb-x", true, 1, "/dev/serial/by-id/usb-x"},
        {" 7", false, 0, ""},       {"COM 7", false, 0, ""},      {"1000", false, 0, ""},
        {"COM256", true, 256, ""},  {"1", true, 1, ""},           {"/dev/ttyUSB0", true, 1, "/dev/ttyUSB0"},
        {"./tty", true, 1, "./tty"}, {"COM0", false, 0, ""},      {"0", false, 0, ""},
        {"257", false, 0, ""},      {"COM", false, 0, ""},        {"", false, 0, ""},
        {"COM7x", false, 0, ""},    {"-3", false, 0, ""},         {"ttyUSB0", false, 0, ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        auto p = ParsePortArgument(r.text);
        ASSERT_EQ(p.has_value(), r.valid);
        if (!p) continue;
        EXPECT_EQ(p->Number, r.number);
        EXPECT_EQ(p->DevicePath, r.path);
    }
}

}  // namespace
// A device outside the table gets a number: a free one, or (the built-in
// table gives every number a device) one whose device this machine lacks;
// the rest of the table stays.
TEST(PortArgument, ADeviceOutsideTheTableGetsANumber) {
    struct Row {
        const char* ports;  // nullptr: the built-in table
        const char* device;
    };
    for (const Row& r : {Row{"1=/dev/pts/90,3=/dev/pts/91", "/dev/pts/92"}, Row{nullptr, "/dev/pts/93"}}) {
        SCOPED_TRACE(r.ports ? r.ports : "built-in");
        if (r.ports) ::setenv(kPortsEnvVar, r.ports, 1);
        else ::unsetenv(kPortsEnvVar);
        // Taken before the add, which changes the table.
        const auto before = ComPortTable();
        const int n = AddDeviceToPortTable(r.device);
        ASSERT_GT(n, 0) << "no number for a path";
        EXPECT_EQ(ComPortDevice(n), r.device);
        // With 1 and 3 taken, 2 is the gap; the built-in row's number depends on the machine.
        if (r.ports) {
            EXPECT_EQ(n, 2) << "the first free number";
        }
        for (const auto& e : before) {
            if (e.Number == n) continue;
            EXPECT_EQ(ComPortDevice(e.Number), e.Device) << e.Number;
        }
    }
    ::unsetenv(kPortsEnvVar);
}

}  // namespace kx::cli
