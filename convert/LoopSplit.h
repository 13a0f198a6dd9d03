// One sound cut into the module's three phases (start, loop, end) with
// seamless seams, as both the command line and the "Make loop" dialog do it.
#pragma once

#include "convert/Dither.h"
#include "convert/LoopSearch.h"
#include "convert/SustainLoops.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kx {

// How far Find loop points moves a border, and the seam lengths the
// dialog offers first.
constexpr double kLoopSearchMs = 100.0;

// Whether a gain ramp across the loop makes up for the sound's decay.
enum class DecayRamp {
    Off,
    On,
    Auto,  // when the loop would step by more than 1 dB on each pass
};
constexpr double kDecayRampAutoDb = 1.0;

// Lengths in samples at the sound's rate.
struct SplitSettings {
    int Rate = 15625;                 // the sound's: it chooses the noise shaping
    std::optional<LoopBorders> Loop;  // nullopt: DefaultLoopBorders
    bool Find = false;                // move the borders to the best seam nearby
    std::size_t SearchRange = 0;      // how far (Find)
    // Instead of Find: the best loop over the whole sustain (and the next
    // best, up to Candidates in all, in SplitResult::Candidates).
    bool Sustain = false;
    std::size_t Candidates = 1;
    DecayRamp Ramp = DecayRamp::Off;
    std::size_t Crossfade = 0;        // 0: no crossfade and no exit blend
    DitherKind Dither = DitherKind::Tpdf;
    std::size_t FadeIn = 0;           // over the start phase's beginning
    std::size_t FadeOut = 0;          // over the end phase's end
};

struct SplitResult {
    std::string Error;                 // why it cannot be split; "" done
    LoopBorders Borders;               // where the loop lies in the sound
    double Quality = 0.0;              // SeamQuality of the borders before any blend
    std::size_t CrossfadeUsed = 0;     // samples; may be less than asked (CrossfadeRoom)
    double RampDb = 0.0;               // the decay ramp's gain at the loop's end; 0 none
    std::vector<LoopCandidate> Candidates;  // Sustain: the ranked loops, the one used first
    std::vector<float> Prepared;       // the whole sound after blends and fades
    std::array<std::vector<std::uint8_t>, 3> Phases;  // start, loop, end: 01..FE

    bool Ok() const { return Error.empty(); }
};

// A loop over the middle three fifths: a recording's attack and its fading
// are left to the start and end phases.
LoopBorders DefaultLoopBorders(std::size_t length);

// The decay ramp the settings ask for on this loop: dB, 0 for none.
double DecayRampDb(std::span<const float> sound, LoopBorders loop, const SplitSettings& settings);

// The sound as the phases will hold it, before quantising: the decay ramp
// applied, the loop crossfaded and its exit blended (crossfade samples, cut to the room
// there is), the start phase faded in and the end phase faded out. The
// borders must leave every phase a sample. Returns the crossfade used.
std::size_t PrepareLoopSound(std::vector<float>& sound, LoopBorders loop, const SplitSettings& settings);

// Checks the borders (every phase at least one sample), finds the loop
// points when asked, crossfades the loop and blends its exit, fades, and
// quantises the whole sound in one pass (the dither runs on across the
// borders) before cutting it into the phases.
SplitResult SplitIntoPhases(std::span<const float> sound, const SplitSettings& settings);

// "loop 3125..12500 (200.0..800.0 ms), seam quality 0.9987, crossfade 20.0 ms"
// and ", decay ramp +2.5 dB" when there is one
std::string SplitSummary(const SplitResult& r, int rate);

}  // namespace kx
