/*
 * Picks a sound's kind from its extension and reads its sample bytes. For a WAV the header check
 * supplies length, offset and rate; otherwise the whole file from offset 0 is the sample. Memory
 * for the samples is taken only after the budget has accepted that length.
 */
#include "SoundImport.h"

#include "FileNames.h"
#include "ImportBudget.h"
#include "PhaseSplice.h"
#include "WaveCheck.h"

namespace kx {

SoundKind SoundKindOf(std::string_view path) {
    std::string ext = LowerAscii(FileExtension(path));
    if (ext == ".wav") return SoundKind::Wave;
    if (ext == ".raw" || ext == ".pcm") return SoundKind::Raw;
    return SoundKind::None;
}

SoundRead ReadSoundFile(const TByteSource& file, SoundKind kind, const ImportBudgetFigures& budget) {
    SoundRead r;
    std::uint64_t n = 0, offset = 0;
    if (kind == SoundKind::Wave) {
        WaveCheck w = CheckWaveFile(file);
        if (!w.Ok()) {
            r.Error = w.Error;
            return r;
        }
        n = w.DataLen;
        offset = w.DataOffset;
        r.IsWave = true;
        r.Rate = w.Rate;
        // A check result of 0 means "stop": an empty data chunk ends the
        // command silently, before the budget.
        if (n == 0) return r;
    } else {
        n = file.Size();
    }
    if (ImportBudgetExceeded(budget.SumTotalLen, budget.ReplacedLen, n, budget.ModuleMemorySize)) {
        r.Error = {FileMsg::Flash1, 0, 0};
        return r;
    }
    if (n == 0) return r;
    r.Samples.resize(std::size_t(n));
    // A WAV's n is what its chunk header claims, so a file cut short fails here; clearing Samples
    // keeps partial data from the caller.
    if (int e = file.Read(offset, r.Samples)) {
        r.Samples.clear();
        r.Error = IoError(e);
    }
    return r;
}

}  // namespace kx
