/*
 * Checks that one phase of a slot is written out as a sound file, with a wave header or as bare
 * bytes depending on the name. The tests build a header and image in memory, export from them and
 * inspect the bytes; two of them also feed the result to the sound reader, and the round trip
 * splices it back into an empty slot.
 */
#include "files/PhaseExport.h"
#include "files/PhaseSplice.h"
#include "files/SoundImport.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads the lowest byte first. Each byte is widened before its shift, as a top byte of 0x80 or
// more shifted by 24 would not fit an int.
std::uint32_t LE32(const Bytes& b, std::size_t at) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}
std::uint16_t LE16(const Bytes& b, std::size_t at) { return std::uint16_t(b[at] | b[at + 1] << 8); }

struct Slot {
    SampleHeader h;
    Bytes image;
};

// Single-phase slot of n bytes counting up from 1 (skipping the marks).
Slot SinglePhase(int n, bool rate8k) {
    // The bytes run from 1 to 254 and start over, so 00 and FF never occur inside the phase.
    // TotalLen counts the end mark, hence n + 1.
    Slot s;
    s.h.Phase1Len = n;
    s.h.TotalLen = n + 1;
    s.h.Rate8k = rate8k;
    for (int i = 0; i < n; ++i) s.image.push_back(std::uint8_t(1 + i % 254));
    s.image.push_back(0);
    return s;
}

TEST(PhaseExport, WaveFileOfAnEightKilohertzPhase) {
    Slot s = SinglePhase(5000, true);
    Bytes f = PhaseFileContent("/d/tone.wav", s.h, s.image, 1);
    // 44 bytes of header and 5000 of samples; the RIFF size below leaves out its own first 8
    // bytes, giving 5036.
    ASSERT_EQ(f.size(), 5044u);
    EXPECT_EQ(std::string(f.begin(), f.begin() + 4), "RIFF");
    EXPECT_EQ(LE32(f, 4), 5036u);
    EXPECT_EQ(std::string(f.begin() + 8, f.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(LE32(f, 16), 16u);
    EXPECT_EQ(LE16(f, 20), 1);
    EXPECT_EQ(LE16(f, 22), 1);
    EXPECT_EQ(LE32(f, 24), 7812u);
    // One channel of 8 bits is one byte per sample, so the byte rate equals the sample rate.
    EXPECT_EQ(LE32(f, 28), 7812u);
    EXPECT_EQ(LE16(f, 32), 1);
    EXPECT_EQ(LE16(f, 34), 8);
    EXPECT_EQ(std::string(f.begin() + 36, f.begin() + 40), "data");
    EXPECT_EQ(LE32(f, 40), 5000u);
    // The end mark at index 5000 is not exported.
    EXPECT_EQ(Bytes(f.begin() + 44, f.end()), Bytes(s.image.begin(), s.image.begin() + 5000));

    Bytes fast = PhaseFileContent("/d/tone.wav", SinglePhase(10, false).h, SinglePhase(10, false).image, 1);
    EXPECT_EQ(LE32(fast, 24), 15625u);
}

TEST(PhaseExport, OtherNamesGetTheBytesAlone) {
    Slot s = SinglePhase(5000, true);
    // Only a lower-case .wav at the end of the name brings a header.
    for (const char* name : {"/d/tone.raw", "/d/TONE.WAV", "/d/tone.Wav", "/d.wav/tone"}) {
        Bytes f = PhaseFileContent(name, s.h, s.image, 1);
        EXPECT_EQ(f, Bytes(s.image.begin(), s.image.begin() + 5000)) << name;
    }
}

TEST(PhaseExport, UpperCaseWavIsRefusedWhenLoadedBack) {
    Slot s = SinglePhase(5000, true);
    // The bare bytes start 1, 2, 3 and so hold no RIFF tag.
    Bytes f = PhaseFileContent("TONE.WAV", s.h, s.image, 1);
    SoundRead r = ReadSoundFile(TMemorySource(f), SoundKindOf("TONE.WAV"), {0, 0, 1048576});
    EXPECT_EQ(r.Error.Msg, FileMsg::Wave1);
}

TEST(PhaseExport, EachPhaseFromItsOffset) {
    SampleHeader h;
    h.ThreePhases = 1;
    h.Phase1Len = 2;
    h.Phase2Len = 3;
    h.Phase3Len = 1;
    h.TotalLen = 9;
    // A mark follows each phase, so the phases start at 0, 2 + 1 = 3 and 3 + 3 + 1 = 7.
    Bytes image{0x11, 0x12, 0xFF, 0x21, 0x22, 0x23, 0xFF, 0x31, 0x00};
    EXPECT_EQ(PhaseFileContent("p1.raw", h, image, 1), (Bytes{0x11, 0x12}));
    EXPECT_EQ(PhaseFileContent("p2.raw", h, image, 2), (Bytes{0x21, 0x22, 0x23}));
    EXPECT_EQ(PhaseFileContent("p3.raw", h, image, 3), (Bytes{0x31}));
    // A record whose lengths reach past its buffer gives what is there.
    h.Phase3Len = 50;
    // Of the 50 bytes claimed from offset 7, the 9-byte buffer has two, the end mark among them.
    EXPECT_EQ(PhaseFileContent("p3.raw", h, image, 3), (Bytes{0x31, 0x00}));
    Bytes wav = PhaseFileContent("p3.wav", h, image, 3);
    EXPECT_EQ(LE32(wav, 40), 2u);
    EXPECT_EQ(wav.size(), 46u);
}

TEST(PhaseExport, WaveRoundTripGivesTheSameBytesAndRate) {
    for (bool rate8k : {false, true}) {
        Slot s = SinglePhase(700, rate8k);
        Bytes f = PhaseFileContent("x.wav", s.h, s.image, 1);
        SoundRead r = ReadSoundFile(TMemorySource(f), SoundKind::Wave, {0, 0, 1048576});
        ASSERT_TRUE(r.Ok());
        SampleHeader empty;
        SplicedSlot back = SplicePhase(empty, Bytes{0, 0, 0}, 1, r.Samples);
        // Compared up to TotalLen, since the spliced image may have spare bytes behind its end
        // mark.
        EXPECT_EQ(Bytes(back.Image.begin(), back.Image.begin() + back.Header.TotalLen), s.image);
        EXPECT_EQ(r.Rate == 7812, rate8k);
    }
}

}  // namespace
}  // namespace kx
