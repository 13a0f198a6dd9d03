// A sound file of any content, imported into any phase of a slot: the check
// and the read never leave the buffer, and a splice gives a well-formed
// image of exactly the length its header states.
#include "files/PhaseSplice.h"
#include "files/SoundImport.h"

#include <cstdlib>
#include <vector>

using namespace kx;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const int phase = 1 + data[0] % 3;
    const bool three = data[1] & 1;
    const bool wave = data[1] & 2;
    std::span<const std::uint8_t> file(data + 2, size - 2);

    SoundRead r = ReadSoundFile(TMemorySource(file), wave ? SoundKind::Wave : SoundKind::Raw, {0, 0, 1 << 20});
    if (!r.Ok()) {
        if (!r.Samples.empty()) std::abort();
        return 0;
    }
    if (r.Samples.size() > (1u << 20)) std::abort();

    // An existing slot with short phases, its buffer cut short on odd input.
    SampleHeader h;
    h.ThreePhases = three;
    h.Phase1Len = 3;
    h.Phase2Len = three ? 2 : 0;
    h.Phase3Len = three ? 1 : 0;
    h.TotalLen = std::int32_t(ImageLength(h));
    std::vector<std::uint8_t> image(std::size_t(h.TotalLen), 0x40);
    if (data[1] & 4) image.resize(2);

    SplicedSlot s = SplicePhase(h, image, phase, r.Samples);
    if (s.Header.TotalLen < 0 || std::size_t(s.Header.TotalLen) > s.Image.size()) std::abort();
    if (s.Image[std::size_t(s.Header.TotalLen) - 1] != 0x00) std::abort();
    // The new phase holds no mark byte.
    const std::size_t at = phase == 1 ? 0 : phase == 2 ? 4 : std::size_t(3 + h.Phase2Len + 2);
    for (std::size_t i = 0; i < r.Samples.size(); ++i)
        if (s.Image[at + i] == 0x00 || s.Image[at + i] == 0xFF) std::abort();
    return 0;
}
