/*
 * Checks that a project of five sample slots and a servo curve survives encoding and reading, and
 * that damaged files are refused. Project builds the input: Fill sets a header and its image
 * together, and Encode pairs them for EncodeProjectFile. The bytes then go through TMemorySource
 * into ReadProjectFile, in some tests edited, cut or rebuilt in an older layout first. Offsets
 * follow the format: a 48-byte header and TotalLen image bytes per slot, then the curve.
 */
#include "files/ProjectFile.h"
#include "files/SampleFile.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace kx {
namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::int64_t kMem = 1048576;

// Stores v low byte first, so 0x80000000 becomes 00 00 00 80. The caller must keep at + 3 inside
// b.
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}

struct Project {
    std::array<SampleHeader, kSlotCount> headers{};
    std::array<Bytes, kSlotCount> images{};
    Bytes servo = Bytes(kProjectServoBytes, 127);

    Bytes Encode() const {
        std::array<ProjectSlot, kSlotCount> slots;
        for (int i = 0; i < kSlotCount; ++i) slots[std::size_t(i)] = {headers[std::size_t(i)], images[std::size_t(i)]};
        return EncodeProjectFile(slots, servo);
    }
    // slot counts from 1, the arrays from 0. The image gets p1 data bytes and a closing zero,
    // hence TotalLen = p1 + 1: Fill(3, 7, 0x33) sets headers[2] and makes an eight-byte image. A
    // negative p1 would turn into a huge size in the cast.
    void Fill(int slot, int p1, std::uint8_t v) {
        auto& h = headers[std::size_t(slot - 1)];
        h.Phase1Len = p1;
        h.TotalLen = p1 + 1;
        auto& img = images[std::size_t(slot - 1)];
        img.assign(std::size_t(p1), v);
        img.push_back(0);
    }
};

TEST(ProjectFile, FiveEmptySlotsAreHeadersAndTheCurve) {
    Project p;
    Bytes f = p.Encode();
    // 5 * 48 header bytes plus 4096 curve bytes; with no image bytes between them the curve starts
    // at 240.
    ASSERT_EQ(f.size(), 4336u);
    for (int s = 0; s < 5; ++s) EXPECT_EQ(std::string(f.begin() + 48 * s, f.begin() + 48 * s + 4), "KXS1");
    EXPECT_EQ(f[240], 127);
}

TEST(ProjectFile, SlotsFollowEachOther) {
    Project p;
    p.Fill(1, 1802, 0x11);
    Bytes f = p.Encode();
    ASSERT_EQ(f.size(), 4336u + 1803u);
    EXPECT_EQ(std::string(f.begin() + 48 + 1803, f.begin() + 48 + 1803 + 4), "KXS1");
}

TEST(ProjectFile, RoundTripGivesHeadersDataAndCurveBack) {
    Project p;
    p.Fill(1, 100, 0x11);
    p.Fill(3, 7, 0x33);
    p.Fill(5, 1, 0x55);
    p.headers[0].Momentary = 1;
    p.headers[2].Rate8k = 1;
    p.headers[4].StartPage = 9;
    p.servo[0] = 2;
    p.servo[4095] = 252;
    LoadedProject r = ReadProjectFile(TMemorySource(p.Encode()), kMem);
    ASSERT_TRUE(r.Ok());
    for (int s = 0; s < kSlotCount; ++s) {
        EXPECT_EQ(r.Headers[std::size_t(s)], p.headers[std::size_t(s)]) << s;
        // The loaded image is three bytes longer than the stored one, even for the empty slots 2
        // and 4. The extra bytes are cut off before comparing, so their values are not checked.
        Bytes img = r.Images[std::size_t(s)];
        ASSERT_EQ(img.size(), p.images[std::size_t(s)].size() + 3) << s;  // TotalLen + 3
        img.resize(img.size() - 3);
        EXPECT_EQ(img, p.images[std::size_t(s)]) << s;
    }
    EXPECT_EQ(r.ServoCurve, p.servo);
}

// The curve keeps 4096 bytes for an A1 up to 1 MiB, the layout every
// earlier file has; past it one byte a page follows, and a file of the
// older layout for such an A1 loads with its last entry repeated, which is
// what those pages carried when it was written.
TEST(ProjectFile, CurveLengthFollowsA1PastOneMiB) {
    constexpr std::int32_t k1MiB = 1 << 20;
    struct Case { std::int32_t a1TotalLen; std::size_t entries; };
    // One entry covers 256 bytes of A1, rounded up, and there are at least 4096. 4 MiB - 255
    // reaches one byte into the last page, so it needs as many entries as the full 4 MiB.
    const Case cases[] = {{0, 4096}, {k1MiB, 4096}, {k1MiB + 1, 4097}, {4 * k1MiB, 16384}, {4 * k1MiB - 255, 16384}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a1TotalLen);
        Project p;
        // Fill adds the closing zero, so it gets one less; a length of 0 would pass -1.
        if (c.a1TotalLen > 0) p.Fill(1, c.a1TotalLen - 1, 0x11);
        p.servo.resize(16384);
        // With a period of 250, entry 4095 is 97 and entry 4096 is 98, so a repeated last entry
        // can be told from the real next one.
        for (std::size_t i = 0; i < p.servo.size(); ++i) p.servo[i] = std::uint8_t(2 + i % 250);
        const Bytes f = p.Encode();
        const std::size_t images = 5 * 48 + std::size_t(c.a1TotalLen);
        ASSERT_EQ(f.size(), images + c.entries);
        EXPECT_TRUE(std::equal(f.begin() + std::ptrdiff_t(images), f.end(), p.servo.begin()));

        LoadedProject r = ReadProjectFile(TMemorySource(f), 16 << 20);
        ASSERT_TRUE(r.Ok());
        EXPECT_EQ(r.ServoCurve, Bytes(p.servo.begin(), p.servo.begin() + std::ptrdiff_t(c.entries)));

        // The older layout: only 4096 bytes whatever A1's length.
        const Bytes old(f.begin(), f.begin() + std::ptrdiff_t(images + 4096));
        LoadedProject o = ReadProjectFile(TMemorySource(old), 16 << 20);
        ASSERT_TRUE(o.Ok());
        ASSERT_EQ(o.ServoCurve.size(), c.entries);
        EXPECT_TRUE(std::equal(o.ServoCurve.begin(), o.ServoCurve.begin() + 4096, p.servo.begin()));
        for (std::size_t i = 4096; i < c.entries; ++i) ASSERT_EQ(o.ServoCurve[i], p.servo[4095]) << i;
    }
}

TEST(ProjectFile, MomentaryDroppedOutsideTheFirstSlots) {
    Project p;
    for (auto& h : p.headers) h.Momentary = 1;
    LoadedProject r = ReadProjectFile(TMemorySource(p.Encode()), kMem);
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ(r.Headers[0].Momentary, 1);
    EXPECT_EQ(r.Headers[1].Momentary, 0);
    EXPECT_EQ(r.Headers[2].Momentary, 1);
    EXPECT_EQ(r.Headers[3].Momentary, 0);
    EXPECT_EQ(r.Headers[4].Momentary, 0);
}

TEST(ProjectFile, VersionZeroReadsFiveShortHeaders) {
    Project p;
    p.Fill(2, 5, 0x22);
    Bytes v1 = p.Encode();
    // Rebuild as version 0: every header cut to 32 bytes.
    Bytes v0;
    std::size_t at = 0;
    for (int s = 0; s < 5; ++s) {
        std::size_t total = p.images[std::size_t(s)].size();
        v0.insert(v0.end(), v1.begin() + std::ptrdiff_t(at), v1.begin() + std::ptrdiff_t(at + 32));
        v0.insert(v0.end(), v1.begin() + std::ptrdiff_t(at + 48), v1.begin() + std::ptrdiff_t(at + 48 + total));
        at += 48 + total;
    }
    v0.insert(v0.end(), v1.begin() + std::ptrdiff_t(at), v1.end());
    // Just the first header says version 0 while the other four still say 1, so the first has to
    // set the header length for all five.
    v0[3] = '0';
    LoadedProject r = ReadProjectFile(TMemorySource(v0), kMem);
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ(r.Headers[1].Phase1Len, 5);
    EXPECT_EQ(r.Images[1][0], 0x22);

    std::array<ProjectSlot, kSlotCount> again;
    for (int i = 0; i < kSlotCount; ++i) again[std::size_t(i)] = {r.Headers[std::size_t(i)], r.Images[std::size_t(i)]};
    // Saving again must give the version 1 file byte for byte: the cut header bytes are filled in
    // again, and the loaded images' extra bytes are not written.
    EXPECT_EQ(EncodeProjectFile(again, r.ServoCurve), v1);
}

// A2 after a failed upload keeps its old TotalLen with Phase1Len 0: that
// slot loads empty, and the slots after it load in their places.
TEST(ProjectFile, SlotWhoseLengthsMatchNoLayoutLoads) {
    Project p;
    p.Fill(1, 10, 0x11);
    // Set by hand, as Fill would keep the two lengths in step. The reader must step by TotalLen;
    // going by Phase1Len, it would look for slot 3's header inside this image.
    p.headers[1].TotalLen = 5001;
    p.images[1].assign(5001, 0x22);
    p.Fill(3, 20, 0x33);
    LoadedProject r = ReadProjectFile(TMemorySource(p.Encode()), kMem);
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ(r.Headers[1].Phase1Len, 0);
    EXPECT_EQ(r.Headers[1].TotalLen, 5001);
    EXPECT_EQ(r.Images[1].size(), 5001u + 3u);
    EXPECT_EQ(r.Headers[2].Phase1Len, 20);
    EXPECT_EQ(r.Images[2][0], 0x33);
    EXPECT_EQ(r.ServoCurve, p.servo);
}

TEST(ProjectFile, BrokenFilesAreRefusedWhole) {
    Project p;
    p.Fill(1, 10, 0x11);
    p.Fill(4, 10, 0x44);
    const Bytes base = p.Encode();
    // Slot 1 takes 48 + 11 bytes and the empty slots 2 and 3 a header each, which makes 155. From
    // here Phase1Len lies at + 4 and TotalLen at + 20, and a cut at + 50 leaves two of the slot's
    // eleven data bytes.
    const std::size_t slot4 = 48 + 11 + 48 * 2;  // header of B2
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
        {"empty", {}, IoError(kReadError)},
        {"not KXS", edit([](Bytes& b) { b[1] = 'Y'; }), {FileMsg::Fehler2}},
        {"version 2", edit([](Bytes& b) { b[3] = '2'; }), {FileMsg::Fehler2}},
        {"servo curve cut", Bytes(base.begin(), base.end() - 1), IoError(kReadError)},
        {"cut in slot 4's data", Bytes(base.begin(), base.begin() + std::ptrdiff_t(slot4 + 50)), IoError(kReadError)},
        {"cut in slot 5's header", Bytes(base.begin(), base.begin() + std::ptrdiff_t(slot4 + 48 + 11 + 20)), IoError(kReadError)},
        {"slot 4 negative length", edit([&](Bytes& b) { Put32(b, slot4 + 20, 0x80000000); }), {FileMsg::Fehler2}},
        {"slot 4 larger than memory", edit([&](Bytes& b) { Put32(b, slot4 + 4, kMem + 5); Put32(b, slot4 + 20, kMem + 6); }), ImageTooLarge(kMem + 6, kMem)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FileError e = ReadProjectFile(TMemorySource(c.file), kMem).Error;
        // What is wrong is named (the messages are in the form's tests).
        EXPECT_EQ(e.Detail.empty(), e.Msg == FileMsg::Gross1) << e.Detail;
        e.Detail.clear();
        EXPECT_EQ(e, c.error);
    }
}

}  // namespace
}  // namespace kx
