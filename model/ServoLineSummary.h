// What the servo line over slot A1's picture needs of each pixel column:
// the curve's entries on that column gathered as one page of points, so
// that the line is drawn column by column, and a slider step brings up to
// date only the columns of the entries it changed.
#pragma once

#include "WaveformSummary.h"

#include <cstdint>
#include <span>
#include <vector>

namespace kx {

// The column of curve entry j in a picture width wide for m pages.
inline int ServoColumn(std::int64_t j, int width, std::int64_t m) { return int(double(j) * (double(width) / double(m))); }

struct ServoLineSummary {
    int Width = 0, Height = 0;
    std::int64_t Pages = 0;  // m: one more than A1's whole pages
    bool SwitchFunction = false;
    // The entries it was made from: 0 .. min(m, curve size) - 1.
    std::vector<std::uint8_t> Curve;
    // Per column, entries 1 on (00 and FF left out, as the line skips them).
    std::vector<WavePage> Columns;

    // Made for a curve of this length in this picture; that its bytes are
    // the curve's is the caller's to keep (RefreshServoLine after a change).
    bool Describes(std::span<const std::uint8_t> curve, std::int64_t pages, int width, int height,
                   bool switchFunction) const;
};

// Brings the summary up to date with curve for a picture of width x height
// showing m pages: made anew when anything but the curve's bytes differs,
// else only the columns of the entries that changed. Returns whether the
// line it describes may have changed.
bool RefreshServoLine(ServoLineSummary& s, std::span<const std::uint8_t> curve, std::int64_t pages, int width,
                      int height, bool switchFunction);

}  // namespace kx
