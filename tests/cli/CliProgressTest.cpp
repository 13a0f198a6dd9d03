/*
 * Checks how a progress line is fitted to a terminal width, counted in characters and not in UTF-8
 * bytes. ProgressLine builds the line from a status, a percentage, a byte count, elapsed seconds
 * and a column count; TextColumns then measures it. No terminal is involved, only fixed inputs.
 */
#include "cli/CliProgress.h"

#include <gtest/gtest.h>

namespace kx::cli {
namespace {

constexpr const char* kStatus = "Downloading sample A2. Please wait...";

TEST(ProgressLine, GivesWayPieceByPieceToFitTheWidth) {
    struct Row {
        int columns;
        const char* line;
    };
    // As columns shrink, the speed goes first, then the bytes, the time left and the end of the
    // status. The time left is 22 s * 58 / 42, about 30 s.
    const Row rows[] = {
        {0, "Downloading sample A2. Please wait...   42%  123,456 bytes  5.6 kB/s  0:30 left"},
        {200, "Downloading sample A2. Please wait...   42%  123,456 bytes  5.6 kB/s  0:30 left"},
        // 79 characters fit 80 columns, not 79: the last column stays free.
        {80, "Downloading sample A2. Please wait...   42%  123,456 bytes  5.6 kB/s  0:30 left"},
        {79, "Downloading sample A2. Please wait...   42%  123,456 bytes  0:30 left"},
        {60, "Downloading sample A2. Please wait...   42%  0:30 left"},
        {50, "Downloading sample A2. Please wait...   42%"},
        {40, "Downloading sample A2. Please wai   42%"},
        {20, "Downloading s   42%"},
        {18, "Downloading   42%"},
        {15, " 42%"},
        {4, " 42"},
        {1, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.columns);
        const std::string line = ProgressLine(kStatus, 42, 123456, 22.0, r.columns);
        EXPECT_EQ(line, r.line);
        if (r.columns > 0) {
            EXPECT_LE(TextColumns(line), std::size_t(r.columns - 1));
        }
    }
}

TEST(ProgressLine, CountsCharactersNotBytes) {
    const std::string status = "Übertrage Probe A2 – bitte warten…";  // 34 characters, more bytes
    ASSERT_EQ(TextColumns(status), 34u);
    // The status needs 34 columns and the percentage 6, but 40 columns leave 39 usable, so the
    // ellipsis is dropped as one character.
    const std::string line = ProgressLine(status, 7, 10, 1.0, 40);
    EXPECT_EQ(line, "Übertrage Probe A2 – bitte warten    7%");
    const std::string cut = ProgressLine(status, 7, 10, 1.0, 30);
    EXPECT_EQ(cut, "Übertrage Probe A2 – bi    7%");
    EXPECT_EQ(FirstColumns("é–x", 2), "é–");
    EXPECT_EQ(FirstColumns("ab", 5), "ab");
}

}  // namespace
}  // namespace kx::cli
