// Changing a mono sound's rate block by block, so that a sound of any length
// goes through in bounded memory.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace kx {

enum class TResamplerKind {
    Soxr,        // libsoxr, 16-bit precision, flat to 95 % of the output's Nyquist frequency
    SrcBest,     // libsamplerate's best sinc: what conversions used before
    SrcMedium,   // libsamplerate's medium sinc
    SrcFastest,  // libsamplerate's fastest sinc
};

// What conversions use: chosen by bench_convert (time, passband, aliasing).
constexpr TResamplerKind kDefaultResampler = TResamplerKind::Soxr;

const char* ResamplerName(TResamplerKind kind);

class TResampler {
public:
    virtual ~TResampler() = default;
    // Appends what the input gives; last = true flushes what the filter
    // still holds (in may then be empty). "" or why it failed.
    virtual std::string Process(std::span<const float> in, bool last, std::vector<float>& out) = 0;
};

// nullptr (and error set) when the library refuses the rates.
std::unique_ptr<TResampler> MakeResampler(TResamplerKind kind, double inRate, double outRate, std::string& error);

}  // namespace kx
