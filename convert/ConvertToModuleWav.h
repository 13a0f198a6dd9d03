// Turns any sound file that libsndfile reads into the module's WAV format.
#pragma once

#include "convert/Dither.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kx {

struct ConvertOptions {
    int rate = 15625;        // 15625 or 7812
    bool normalize = false;  // bring the loudest sample to 01 or FE
    // The most output frames wanted; a longer sound is not read to its end
    // (tooLong). Negative: no limit.
    std::int64_t maxFrames = -1;
    // Rounding a quiet passage to 8 bits distorts it; triangular dither
    // turns that into a soft, even hiss instead.
    DitherKind dither = DitherKind::Tpdf;
    double fadeInMs = 0.0;   // raised-cosine fade over the output's start
    double fadeOutMs = 0.0;  // and over its end
};

struct ConvertResult {
    bool ok = false;
    std::string message;     // why it failed; empty on success
    int inputRate = 0;
    int inputChannels = 0;
    std::int64_t inputFrames = 0;
    int outputRate = 0;
    std::int64_t outputFrames = 0;  // = audio bytes written
    bool tooLong = false;           // more than options.maxFrames would come out
};

// Reads the input, mixes its channels down, resamples it (kDefaultResampler;
// skipped when the rates already match), optionally normalises, fades,
// quantises to 01..FE with the chosen dither and writes an 8-bit mono PCM
// WAV. The sound streams through block by block and only the output bytes
// are held; normalising reads a file twice (a pipe is held as floats). The output has exactly
// round(inputFrames * rate / inputRate) frames. On failure the output file
// is left as it was.
ConvertResult ConvertToModuleWav(const std::string& inputPath, const std::string& outputPath,
                                 const ConvertOptions& options);

// The same conversion, the module's audio bytes handed back instead of
// written (bytes is left empty on failure).
ConvertResult ConvertToModuleBytes(const std::string& inputPath, const ConvertOptions& options,
                                   std::vector<std::uint8_t>& bytes);

// Read, mixed down, resampled and normalised as above, but still floats
// (full scale -1..1): what sound preparation works on before quantising.
ConvertResult ReadSoundAtRate(const std::string& inputPath, const ConvertOptions& options,
                              std::vector<float>& sound);

// One line for the user: what was read and what was written.
std::string ConvertSummary(const std::string& inputPath, const std::string& outputPath, const ConvertResult& r);

}  // namespace kx
