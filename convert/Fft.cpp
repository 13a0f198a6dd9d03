/*
 * Sorts the input into bit-reversed order, then merges transforms of doubling length within the
 * same buffer.
 */
#include "convert/Fft.h"

#include <cmath>
#include <numbers>

namespace kx {

void Fft(std::vector<std::complex<double>>& a, bool inverse) {
    const std::size_t n = a.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        // Here j counts with its carry running downwards from the top bit: for n = 8 it goes 4, 2,
        // 6, 1, 5, 3, 7.
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        // Swapping on i < j alone keeps a pair from being swapped back.
        if (i < j) std::swap(a[i], a[j]);
    }
    // The twiddles once, from the angle each: no error builds up along a
    // long transform.
    std::vector<std::complex<double>> twiddle(n / 2);
    const double angle = (inverse ? 2 : -2) * std::numbers::pi / double(n);
    for (std::size_t k = 0; k < n / 2; ++k) twiddle[k] = std::polar(1.0, angle * double(k));
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const std::size_t stride = n / len;
        for (std::size_t i = 0; i < n; i += len) {
            for (std::size_t k = 0; k < len / 2; ++k) {
                // The table is spaced for length n, so shorter blocks skip through it: n = 8, len
                // = 4 uses entries 0 and 2.
                const auto u = a[i + k], v = a[i + k + len / 2] * twiddle[k * stride];
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
}

std::size_t FftSize(std::size_t n) {
    std::size_t size = 1;
    while (size < n) size <<= 1;
    return size;
}

}  // namespace kx
