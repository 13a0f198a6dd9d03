// An off-screen picture: 32-bit 0x00RRGGBB pixels, row by row from the top.
#pragma once

#include <cstdint>
#include <vector>

namespace kx {

using TColor = std::uint32_t;  // 0x00RRGGBB

struct TBitmap {
    int Width = 0;
    int Height = 0;
    std::vector<TColor> Pixels;

    TBitmap() = default;
    TBitmap(int w, int h, TColor fill = 0) : Width(w), Height(h), Pixels(std::size_t(w) * h, fill) {}

    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < Width && y < Height; }
    TColor At(int x, int y) const { return Pixels[std::size_t(y) * Width + x]; }
    void Set(int x, int y, TColor c) {
        if (Contains(x, y)) Pixels[std::size_t(y) * Width + x] = c;
    }
    bool operator==(const TBitmap&) const = default;
};

}  // namespace kx
