// Reading one sound file (WAV, RAW or PCM) for a phase import: the checks
// and the budget in the order the user sees their messages.
#pragma once

#include "ByteSource.h"
#include "FileError.h"
#include "ImportBudget.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace kx {

enum class SoundKind { None, Wave, Raw };

// By the extension, in any letter case: ".wav" is a WAV file, ".raw" and
// ".pcm" headerless bytes; anything else None.
SoundKind SoundKindOf(std::string_view path);

struct SoundRead {
    FileError Error;                    // Msg None: Samples hold the phase
    std::vector<std::uint8_t> Samples;  // as in the file, not yet mapped
    bool IsWave = false;
    std::int32_t Rate = 0;              // WAV only: 15625 or 7812

    bool Ok() const { return Error.Msg == FileMsg::None; }
};

// Checks (WAV), tests the budget and reads the sample bytes. Samples empty
// with no error: an empty RAW/PCM file, which loads nothing.
SoundRead ReadSoundFile(const TByteSource& file, SoundKind kind, const ImportBudgetFigures& budget);

}  // namespace kx
