/*
 * Checks which WAV headers CheckWaveFile accepts, where it finds the samples and which message it
 * gives on refusal. Each test describes a file as a WaveLayout, has MakeWave write it, and in some
 * cases patches or cuts the bytes before Check runs. Accepted files must yield the offset and
 * length of the data and a folded rate; refused ones must name the first failing test. Files that
 * end too early must give a read error instead.
 */
#include "files/WaveCheck.h"
#include "WaveBuilder.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

using test::Bytes;
using test::MakeWave;
using test::WaveLayout;

WaveCheck Check(const Bytes& b) { return CheckWaveFile(TMemorySource(b)); }

// offset is the position of the first sample byte, 8 past the start of the data chunk; rate is the
// value after folding, not the one in the file.
struct Good {
    const char* name;
    WaveLayout layout;
    std::uint64_t offset;
    std::int32_t rate;
};

TEST(CheckWaveFile, AcceptsTheHeaderLayoutsItKnows) {
    WaveLayout fmt16;
    WaveLayout fmt18;
    fmt18.fmtSize = 18;
    WaveLayout fact16;
    fact16.fact = true;
    WaveLayout fact18;
    fact18.fmtSize = 18;
    fact18.fact = true;
    WaveLayout fmt40;
    fmt40.fmtSize = 40;
    fmt40.fact = true;
    // Only both bytes non-zero start a chunk ID at 36: with one of them
    // zero they are still an extension size.
    WaveLayout ext22 = fmt18;
    ext22.extSize = 22;  // 16 00
    WaveLayout ext5632 = fmt18;
    ext5632.extSize = 0x1600;  // 00 16
    WaveLayout r16000;
    r16000.rate = 16000;
    WaveLayout r8000;
    r8000.rate = 8000;
    WaveLayout r7812;
    r7812.rate = 7812;
    // The format chunk's content starts at 20, so its size gives the next chunk: 36, 38 or 60. A
    // fact chunk adds 12 bytes and the data chunk's own header 8. For 16 with fact this is 36 + 12
    // + 8 = 56.
    const Good cases[] = {
        {"16-byte format chunk, data at 36", fmt16, 44, 15625},
        {"18-byte format chunk, data at 38", fmt18, 46, 15625},
        {"extension size 22", ext22, 46, 15625},
        {"extension size 5632", ext5632, 46, 15625},
        {"fact skipped behind 16", fact16, 56, 15625},
        {"fact skipped behind 18", fact18, 58, 15625},
        {"40-byte chunk, data at 72", fmt40, 80, 15625},
        {"16000 folds to 15625", r16000, 44, 15625},
        {"8000 folds to 7812", r8000, 44, 7812},
        {"7812 stays", r7812, 44, 7812},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes b = MakeWave(c.layout);
        WaveCheck r = Check(b);
        ASSERT_TRUE(r.Ok()) << int(r.Error.Msg);
        EXPECT_EQ(r.DataOffset, c.offset);
        EXPECT_EQ(r.DataLen, 3u);
        EXPECT_EQ(r.Rate, c.rate);
        // 0x10 is the first default sample, which ties the offset to the real bytes and not just
        // to the expected number.
        EXPECT_EQ(b[std::size_t(r.DataOffset)], 0x10);
    }
}

TEST(CheckWaveFile, FortyByteChunkTakesDataFromOffset72WhateverLiesBetween) {
    WaveLayout s;
    s.fmtSize = 40;
    s.fact = true;
    Bytes b = MakeWave(s);
    // Spoil the fact chunk: the walk must still find "data" at 72.
    b[60] = 'J';
    // The chunk now claims 64 bytes. A walk that trusted it would go on at 68 + 64 = 132, past the
    // end of this 83-byte file.
    b[64] = 0x40;
    WaveCheck r = Check(b);
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ(r.DataOffset, 80u);
}

struct Bad {
    const char* name;
    WaveLayout layout;
    FileMsg msg;
};

TEST(CheckWaveFile, RefusesWithTheFirstFailingTestsMessage) {
    // Applies one change to a fresh default layout, so each case differs from an acceptable file
    // only in what it names.
    auto with = [](auto change) {
        WaveLayout s;
        change(s);
        return s;
    };
    // The two mixed cases fix the order: channels before rate, rate before bits. Reordering these
    // tests in the checker would change the message a user gets.
    const Bad cases[] = {
        {"not RIFF", with([](WaveLayout& s) { s.riff = "RIFX"; }), FileMsg::Wave1},
        {"not WAVE", with([](WaveLayout& s) { s.wave = "AVI "; }), FileMsg::Wave1},
        {"fmt not first", with([](WaveLayout& s) { s.fmt = "LIST"; }), FileMsg::Wave1},
        {"format size 20", with([](WaveLayout& s) { s.fmtSize = 20; }), FileMsg::PCM1},
        {"not PCM", with([](WaveLayout& s) { s.tag = 3; }), FileMsg::PCM1},
        {"stereo", with([](WaveLayout& s) { s.channels = 2; }), FileMsg::Mono1},
        {"16 bit", with([](WaveLayout& s) { s.bits = 16; }), FileMsg::Bit1},
        {"LIST before data", with([](WaveLayout& s) { s.otherChunk = "LIST"; }), FileMsg::Format},
        {"stereo and 22050: channels first", with([](WaveLayout& s) { s.channels = 2; s.rate = 22050; }), FileMsg::Mono1},
        {"22050 and 16 bit: rate first", with([](WaveLayout& s) { s.rate = 22050; s.bits = 16; }), FileMsg::Rate1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Check(MakeWave(c.layout)).Error.Msg, c.msg);
    }
}

TEST(CheckWaveFile, WrongRateCarriesTheFilesRateForTheMessage) {
    WaveLayout s;
    s.rate = 22050;
    WaveCheck r = Check(MakeWave(s));
    EXPECT_EQ(r.Error.Msg, FileMsg::Rate1);
    // The error carries the rate as written in the file, not a folded one.
    EXPECT_EQ(r.Error.Rate, 22050);
}

TEST(CheckWaveFile, HeaderCutShortIsAReadError) {
    Bytes full = MakeWave({});
    // Every cut inside the part the walk reads: before the rate check the
    // file still names its failures, after it only the read fails.
    for (std::size_t len : {0u, 4u, 19u, 20u, 21u, 30u, 35u, 37u, 40u, 43u}) {
        SCOPED_TRACE(len);
        Bytes cut(full.begin(), full.begin() + std::ptrdiff_t(len));
        WaveCheck r = Check(cut);
        EXPECT_EQ(r.Error, IoError(kReadError));
    }
}

TEST(CheckWaveFile, FactChunkAnnouncingMoreThanTheFileIsAReadError) {
    WaveLayout s;
    s.fact = true;
    Bytes b = MakeWave(s);
    // The fact chunk starts at 36, so its size is at 40, low byte first; the 04 there stays. Read
    // as signed it would be -252 and lead the walk backwards.
    b[40] = 0xFF;  // fact size 0xFFFFFF04
    b[41] = 0xFF;
    b[42] = 0xFF;
    EXPECT_EQ(Check(b).Error, IoError(kReadError));
}

}  // namespace
}  // namespace kx
