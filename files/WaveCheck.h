// The header check of an 8-bit mono PCM WAV file.
#pragma once

#include "ByteSource.h"
#include "FileError.h"

#include <cstdint>

namespace kx {

struct WaveCheck {
    FileError Error;              // Msg None on success
    std::uint32_t DataLen = 0;    // size of the data chunk
    std::uint64_t DataOffset = 0; // first sample byte
    std::int32_t Rate = 0;        // 15625 or 7812 (16000 and 8000 folded in)

    bool Ok() const { return Error.Msg == FileMsg::None; }
};

// Walks the header in the module tool's order; the first failing test
// decides the message. A file that ends inside the part of the header the
// walk reads gives a read error (Fehler1, kReadError). Whether the data
// chunk's bytes are all there is left to the reader of the samples.
WaveCheck CheckWaveFile(const TByteSource& file);

// Rate8k of a phase-1 import from the rate CheckWaveFile gave.
inline std::uint8_t Rate8kFromWave(std::int32_t rate) { return rate == 7812 ? 1 : 0; }

}  // namespace kx
