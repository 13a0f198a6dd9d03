// Maps float samples (full scale -1..1) to the module's audio bytes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kx {

// The module keeps 0x00 and 0xFF as phase marks, so audio lives in 01..FE.
constexpr std::uint8_t kLowestAudioByte = 0x01;
constexpr std::uint8_t kHighestAudioByte = 0xFE;
constexpr std::uint8_t kSilenceByte = 0x80;

// 128 + 128 * x, rounded to nearest and clipped to 01..FE. The scale of 128
// is the inverse of how 8-bit unsigned files read as floats, so such a file
// comes back byte for byte (bar 00 and FF). NaN gives silence.
std::uint8_t QuantiseSample(float x);
std::vector<std::uint8_t> QuantiseToModuleBytes(std::span<const float> samples);

// The loudest finite sample on each side of silence, gathered block by block.
struct TPeaks {
    double Pos = 0.0;
    double Neg = 0.0;  // as a positive number
    void Take(std::span<const float> samples);
};

// The gain that brings the loudest sample to 01 or FE without clipping any
// other; 1 for silence or when nothing finite is louder than zero.
float NormaliseGain(const TPeaks& peaks);
float NormaliseGain(std::span<const float> samples);
void Normalise(std::span<float> samples);

}  // namespace kx
