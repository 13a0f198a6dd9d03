/*
 * Checks how a sound file becomes samples for import: SoundKindOf picks the kind from the path,
 * and ReadSoundFile reads that kind from a source within a memory budget. Most inputs are built in
 * memory, the wave files by MakeWave from a WaveLayout; the last test reads from disk through
 * TFileSource.
 */
#include "files/SoundImport.h"
#include "WaveBuilder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace kx {
namespace {

using test::Bytes;

const ImportBudgetFigures kRoomy{0, 0, 1048576};

TEST(SoundKindOf, ByExtensionInAnyCase) {
    struct {
        const char* path;
        SoundKind kind;
    } cases[] = {
        {"a.wav", SoundKind::Wave}, {"TONE.WAV", SoundKind::Wave}, {"TRACK.RAW", SoundKind::Raw},
        {"x.Pcm", SoundKind::Raw},  {"x.sam", SoundKind::None},    {"/d.wav/x", SoundKind::None},
    };
    for (const auto& c : cases) EXPECT_EQ(SoundKindOf(c.path), c.kind) << c.path;
}

TEST(ReadSoundFile, RawIsTakenWholeAndUnmapped) {
    // Includes 0x00 and 0xFF, which serve as phase marks in sample images; the import must hand
    // them on unchanged.
    Bytes raw{0x00, 0x7F, 0xFF, 0x80};
    SoundRead r = ReadSoundFile(TMemorySource(raw), SoundKind::Raw, kRoomy);
    ASSERT_TRUE(r.Ok());
    EXPECT_FALSE(r.IsWave);
    EXPECT_EQ(r.Samples, raw);
}

TEST(ReadSoundFile, WaveGivesItsSamplesAndRate) {
    test::WaveLayout s;
    s.rate = 8000;
    s.fact = true;
    SoundRead r = ReadSoundFile(TMemorySource(test::MakeWave(s)), SoundKind::Wave, kRoomy);
    ASSERT_TRUE(r.Ok());
    EXPECT_TRUE(r.IsWave);
    // The rate given back is not the 8000 set in the layout, so callers must not take it for the
    // file's own figure.
    EXPECT_EQ(r.Rate, 7812);
    EXPECT_EQ(r.Samples, s.samples);
}

TEST(ReadSoundFile, BudgetBoundary) {
    const std::int64_t mem = 4096;
    // 768 bytes of the memory stay reserved: of 4096, 3328 samples fit and 3329 are refused.
    Bytes fits(std::size_t(mem - 768), 0x40), over(std::size_t(mem - 767), 0x40);
    EXPECT_TRUE(ReadSoundFile(TMemorySource(fits), SoundKind::Raw, {0, 0, mem}).Ok());
    EXPECT_EQ(ReadSoundFile(TMemorySource(over), SoundKind::Raw, {0, 0, mem}).Error.Msg, FileMsg::Flash1);
}

TEST(ReadSoundFile, NothingToLoadIsSilent) {
    Bytes empty;
    SoundRead raw = ReadSoundFile(TMemorySource(empty), SoundKind::Raw, kRoomy);
    EXPECT_TRUE(raw.Ok());
    EXPECT_TRUE(raw.Samples.empty());
    test::WaveLayout s;
    s.samples.clear();
    // The budget has no memory at all, so this passes only if an empty sound skips the budget
    // check.
    SoundRead wav = ReadSoundFile(TMemorySource(test::MakeWave(s)), SoundKind::Wave, {0, 0, 0});
    EXPECT_TRUE(wav.Ok());  // no budget message either
    EXPECT_TRUE(wav.Samples.empty());
}

TEST(ReadSoundFile, DataChunkLongerThanTheFileIsAReadError) {
    test::WaveLayout s;
    s.announced = 1000;
    SoundRead r = ReadSoundFile(TMemorySource(test::MakeWave(s)), SoundKind::Wave, kRoomy);
    EXPECT_EQ(r.Error, IoError(kReadError));
    EXPECT_TRUE(r.Samples.empty());
}

TEST(ReadSoundFile, HugeDataChunkIsRefusedByTheBudgetBeforeAnyRead) {
    test::WaveLayout s;
    // As a signed 32-bit count this is -16, which would slip under any upper limit. Flash1 instead
    // of a read error shows that the size is judged before the missing data is noticed.
    s.announced = 0xFFFFFFF0;  // negative as a signed count
    EXPECT_EQ(ReadSoundFile(TMemorySource(test::MakeWave(s)), SoundKind::Wave, kRoomy).Error.Msg, FileMsg::Flash1);
}

TEST(ReadSoundFile, FromAFileOnDisk) {
    const test::TempDir tmp;
    const std::filesystem::path dir = tmp.Path();
    auto path = (dir / "t.raw").string();
    {
        // The stream is a temporary and closes at the end of this statement, so the bytes are
        // written before TFileSource opens the file.
        std::ofstream(path, std::ios::binary) << "abc";
    }
    TFileSource f(path);
    ASSERT_EQ(f.OpenError(), 0);
    SoundRead r = ReadSoundFile(f, SoundKind::Raw, kRoomy);
    EXPECT_EQ(r.Samples, (Bytes{'a', 'b', 'c'}));

    TFileSource missing((dir / "none.raw").string());
    EXPECT_EQ(missing.OpenError(), ENOENT);
    TFileSource folder(dir.string());
    EXPECT_NE(folder.OpenError(), 0);
}

}  // namespace
}  // namespace kx
