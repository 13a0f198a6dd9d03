/*
 * Feeds port, firmware text and memory size to ModuleGlanceText and compares the whole line, in
 * which an empty firmware text or a memory of 0 drops out along with its separator.
 */
#include "link/ModuleGlance.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

TEST(ModuleGlance, Texts) {
    struct Row {
        int port;
        std::string firmware;
        std::int64_t memory;
        const char* text;
    };
    // The largest unit that divides evenly is used: 1536 * 1024 is no whole number of MiB and
    // stays in KiB.
    const Row rows[] = {
        {1, "KX+ v1.2", 524288, "COM1 \u00B7 KX+ v1.2 \u00B7 512 KiB"},
        {12, "V1.11", 1048576, "COM12 \u00B7 V1.11 \u00B7 1 MiB"},
        {3, "", 65536, "COM3 \u00B7 64 KiB"},
        {3, "V1.20", 0, "COM3 \u00B7 V1.20"},
        {3, "V1.20", 1000, "COM3 \u00B7 V1.20 \u00B7 1000 bytes"},
        {3, "V1.20", 1536 * 1024, "COM3 \u00B7 V1.20 \u00B7 1536 KiB"},
        // Control bytes from the module never break the one-line panel.
        {3, "KX\n+\x1b[2J V1 ", 65536, "COM3 \u00B7 KX + [2J V1 \u00B7 64 KiB"},
        {3, " \r\n ", 65536, "COM3 \u00B7 64 KiB"},
    };
    for (const Row& r : rows) EXPECT_EQ(ModuleGlanceText(r.port, r.firmware, r.memory), r.text) << r.text;
}

}  // namespace
}  // namespace kx
