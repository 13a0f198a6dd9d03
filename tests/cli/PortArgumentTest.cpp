/*
 * Runs a table of port arguments through ParsePortArgument and checks which are accepted, and the
 * number and device path each gives.
 */
#include "cli/CliSession.h"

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
    // The edges of the range are 1 and 256, with 0 and 257 refused. A path gives number 1 and is
    // kept as written; "ttyUSB0", without a slash, is refused.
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
        // A mismatch ends the test here, before p is dereferenced below.
        ASSERT_EQ(p.has_value(), r.valid);
        if (!p) continue;
        EXPECT_EQ(p->Number, r.number);
        EXPECT_EQ(p->DevicePath, r.path);
    }
}

}  // namespace
}  // namespace kx::cli
