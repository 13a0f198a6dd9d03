/*
 * Checks the file of a single sample slot: what EncodeSampleFile writes, what ReadSampleFile makes
 * of it for a given slot number, and which inputs it refuses. Slot keeps a header and its image
 * together, and ThreePhases fills both so that the lengths agree. Tests of bad or unusual files
 * start from encoded bytes or odd header lengths and read them back through TMemorySource. The
 * companion test stands apart and looks only at how much of the curve is kept.
 */
#include "files/SampleFile.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::int64_t kMem = 1048576;

// Reads a little-endian value: 1803 is stored as 0B 07 00 00. Each byte is widened to 32 unsigned
// bits first, so that shifting the top byte by 24 can't overflow an int.
std::int32_t LE32(const Bytes& b, std::size_t at) {
    return std::int32_t(std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
                        std::uint32_t(b[at + 3]) << 24);
}
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}

struct Slot {
    SampleHeader h;
    Bytes image;
};

// Each phase is followed by one mark, 0xFF after the first two and 0x00 at the end, which is the +
// 3 in TotalLen. ThreePhases(1000, 500, 300) gives 1803 bytes with marks at 1000, 1501 and 1802.
// resize takes the new total size, so it appends p2 or p3 bytes.
Slot ThreePhases(int p1, int p2, int p3) {
    Slot s;
    s.h.Loop = s.h.ThreePhases = 1;
    s.h.Phase1Len = p1;
    s.h.Phase2Len = p2;
    s.h.Phase3Len = p3;
    s.h.TotalLen = p1 + p2 + p3 + 3;
    s.image.assign(std::size_t(p1), 0x11);
    s.image.push_back(0xFF);
    s.image.resize(s.image.size() + std::size_t(p2), 0x22);
    s.image.push_back(0xFF);
    s.image.resize(s.image.size() + std::size_t(p3), 0x33);
    s.image.push_back(0x00);
    return s;
}

TEST(SampleFile, WritesHeaderThenImage) {
    Slot s = ThreePhases(1000, 500, 300);
    Bytes f = EncodeSampleFile(s.h, s.image);
    ASSERT_EQ(f.size(), 48u + 1803u);
    EXPECT_EQ(std::string(f.begin(), f.begin() + 4), "KXS1");
    EXPECT_EQ(LE32(f, 20), 1803);
    EXPECT_EQ(f[25], 1);
    EXPECT_EQ(f[48 + 1000], 0xFF);

    Slot single;
    single.h.Phase1Len = 5000;
    single.h.TotalLen = 5001;
    // Two bytes longer than TotalLen on purpose: the encoder must stop after 5001 bytes, so the
    // zero at 5000 becomes the file's last byte.
    single.image.assign(5003, 0x40);
    single.image[5000] = 0x00;
    Bytes g = EncodeSampleFile(single.h, single.image);
    ASSERT_EQ(g.size(), 48u + 5001u);
    EXPECT_EQ(g.back(), 0x00);
}

TEST(SampleFile, AlwaysWritesVersionOne) {
    Slot s = ThreePhases(1, 1, 1);
    // A header marked as version 0 must not be written as such, because a reader would then expect
    // 32 header bytes where 48 stand.
    s.h.Signature = {'K', 'X', 'S', '0'};
    EXPECT_EQ(EncodeSampleFile(s.h, s.image)[3], '1');
}

TEST(SampleFile, RoundTripIntoTheSameSlot) {
    Slot s = ThreePhases(10, 20, 30);
    s.h.Rate8k = 1;
    s.h.Momentary = 1;
    s.h.StartPage = 12;
    s.h.SwitchControl = 1;
    // The values all differ, so a shifted or shortened copy would show. Slot 1 is used below
    // because Momentary would be cleared in slot 2, 4 or 5.
    s.h.Reserved = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    Bytes f = EncodeSampleFile(s.h, s.image);
    LoadedSample r = ReadSampleFile(TMemorySource(f), 1, kMem);
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ(r.Header, s.h);
    EXPECT_EQ(r.Image, s.image);
}

TEST(SampleFile, MomentaryOnlyInTheFirstSlotOfAChannel) {
    Slot s = ThreePhases(1, 1, 1);
    s.h.Momentary = 1;
    Bytes f = EncodeSampleFile(s.h, s.image);
    // The entry at index 0 is a filler that lets slot numbers index directly.
    const int expected[] = {0, 1, 0, 1, 0, 0};  // by slot 1..5
    for (int slot = 1; slot <= 5; ++slot)
        EXPECT_EQ(ReadSampleFile(TMemorySource(f), slot, kMem).Header.Momentary, expected[slot]) << slot;
}

TEST(SampleFile, VersionZeroHasA32ByteHeader) {
    Slot s = ThreePhases(2, 1, 1);
    Bytes f = EncodeSampleFile(s.h, s.image);
    f[3] = '0';
    f[30] = 0xAB;  // the two reserved bytes it has
    f[31] = 0xCD;
    // The reserved bytes start at 30, so the short header holds two of the 18. The loaded header
    // has the rest as zero and says version 1, ready to be saved in the long form.
    f.erase(f.begin() + 32, f.begin() + 48);
    LoadedSample r = ReadSampleFile(TMemorySource(f), 3, kMem);
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ(r.Image, s.image);
    EXPECT_EQ(r.Header.Signature[3], '1');
    EXPECT_EQ(r.Header.Reserved[0], 0xAB);
    EXPECT_EQ(r.Header.Reserved[1], 0xCD);
    EXPECT_EQ(r.Header.Reserved[2], 0);
    EXPECT_EQ(EncodeSampleFile(r.Header, r.Image)[3], '1');
}

TEST(SampleFile, EmptySlotsAndModeSwitchedSlotsLoad) {
    Slot empty;
    LoadedSample e = ReadSampleFile(TMemorySource(EncodeSampleFile(empty.h, {})), 2, kMem);
    ASSERT_TRUE(e.Ok());
    EXPECT_TRUE(e.Image.empty());

    // Phase 1 loaded single, then switched to three phases: TotalLen stays.
    Slot switched;
    // Three phases would call for 3 + 0 + 0 + 3 = 6 bytes, but the image still has the single
    // layout's 3 + 1 = 4. The mismatch must not stop the load.
    switched.h.Phase1Len = 3;
    switched.h.TotalLen = 4;
    switched.h.Loop = switched.h.ThreePhases = 1;
    switched.image = {1, 2, 3, 0};
    EXPECT_TRUE(ReadSampleFile(TMemorySource(EncodeSampleFile(switched.h, switched.image)), 1, kMem).Ok());
}

TEST(SampleFile, CompanionHoldsTheCurveOnlyFromA1) {
    // Longer than the largest case needs, so the expected sizes can only come from A1's length, at
    // one entry per 256 bytes begun.
    Bytes curve(20000, 127);
    struct Case { std::int64_t a1TotalLen; std::size_t size; };
    const Case cases[] = {{0, 4096}, {1 << 20, 4096}, {(1 << 20) + 1, 4097}, {4 << 20, 16384}};
    for (const auto& c : cases)
        EXPECT_EQ(SampleCompanionContent(1, curve, c.a1TotalLen).size(), c.size) << c.a1TotalLen;
    for (int slot = 2; slot <= 5; ++slot) EXPECT_TRUE(SampleCompanionContent(slot, curve, 4 << 20).empty());
}

// Every broken file is refused as a whole.
TEST(SampleFile, BrokenFilesAreRefused) {
    // TotalLen is 10 + 5 + 5 + 3 = 23, so announcing 25 runs two bytes past the end and gives a
    // read error. In the header, phases 1 to 3 lie at 4, 8 and 12 and TotalLen at 20. A phase
    // above the limit is refused even when TotalLen itself fits.
    const Slot good = ThreePhases(10, 5, 5);
    const Bytes base = EncodeSampleFile(good.h, good.image);
    auto edit = [&](auto change) {
        Bytes b = base;
        change(b);
        return b;
    };
    struct Case {
        const char* name;
        Bytes file;
        FileError error;
    } cases[] = {
        {"empty file", {}, IoError(kReadError)},
        {"three bytes", {'K', 'X', 'S'}, IoError(kReadError)},
        {"not KXS", edit([](Bytes& b) { b[0] = 'R'; }), {FileMsg::Fehler2}},
        {"version 2", edit([](Bytes& b) { b[3] = '2'; }), {FileMsg::Fehler2}},
        {"version byte 1", edit([](Bytes& b) { b[3] = 1; }), {FileMsg::Fehler2}},
        {"header cut", Bytes(base.begin(), base.begin() + 40), IoError(kReadError)},
        {"data cut", Bytes(base.begin(), base.end() - 1), IoError(kReadError)},
        {"negative TotalLen", edit([](Bytes& b) { Put32(b, 20, 0xFFFFFFFF); }), {FileMsg::Fehler2}},
        {"negative phase", edit([](Bytes& b) { Put32(b, 8, 0xFFFFFFF0); }), {FileMsg::Fehler2}},
        {"larger than module memory",
         edit([](Bytes& b) { Put32(b, 4, kMem); Put32(b, 8, 0); Put32(b, 12, 0); Put32(b, 20, kMem + 3); }),
         ImageTooLarge(kMem + 3, kMem)},
        {"huge TotalLen", edit([](Bytes& b) { Put32(b, 20, 0x7FFFFFFF); Put32(b, 4, 0x7FFFFFFE); }),
         ImageTooLarge(0x7FFFFFFF, kMem)},
        {"phase 3 above the limit", edit([](Bytes& b) { Put32(b, 12, kMem + 1); }), {FileMsg::Fehler2}},
        {"TotalLen longer than the file", edit([](Bytes& b) { Put32(b, 20, 25); }), IoError(kReadError)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoadedSample r = ReadSampleFile(TMemorySource(c.file), 1, kMem);
        // What is wrong is named (the messages are in the form's tests).
        EXPECT_EQ(r.Error.Detail.empty(), r.Error.Msg == FileMsg::Gross1) << r.Error.Detail;
        r.Error.Detail.clear();
        EXPECT_EQ(r.Error, c.error);
        EXPECT_TRUE(r.Image.empty());
    }
}

// Lengths that agree with neither layout but can be read: a slot saved after
// a failed upload (Phase1Len 0, the old TotalLen) or after a mode change.
TEST(SampleFile, LengthsThatMatchNoLayoutLoadAsTheySay) {
    // The layouts would want p1 + 1 bytes, or p1 + p2 + p3 + 3 with three phases: the second case
    // has 300 where 52 would fit. TotalLen alone decides how much is read, and a TotalLen equal to
    // the memory size is still accepted.
    struct Case {
        const char* name;
        std::int32_t p1, p2, p3, total;
        std::uint8_t three;
    } cases[] = {
        {"failed upload", 0, 0, 0, 5001, 0},
        {"failed three-phase upload", 0, 40, 9, 300, 1},
        {"phase 1 longer than the image", 100, 0, 0, 25, 0},
        {"phase 1 without image", 7, 0, 0, 0, 0},
        {"at the limit", 0, 0, 0, std::int32_t(kMem), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SampleHeader h;
        h.Phase1Len = c.p1, h.Phase2Len = c.p2, h.Phase3Len = c.p3, h.TotalLen = c.total, h.ThreePhases = c.three;
        Bytes image(std::size_t(c.total), 0x5A);
        LoadedSample r = ReadSampleFile(TMemorySource(EncodeSampleFile(h, image)), 2, kMem);
        ASSERT_TRUE(r.Ok());
        EXPECT_EQ(r.Header.Phase1Len, c.p1);
        EXPECT_EQ(r.Header.Phase2Len, c.p2);
        EXPECT_EQ(r.Header.Phase3Len, c.p3);
        EXPECT_EQ(r.Header.TotalLen, c.total);
        EXPECT_EQ(r.Image, image);
    }
}

}  // namespace
}  // namespace kx
