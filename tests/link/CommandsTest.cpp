/*
 * Pins the bytes that the link commands put on the wire and the values their decoders read back.
 * Most tests run a table of rows, giving an input and its expected bytes or fields, through one
 * encoder or decoder. Where both directions exist, the decoded result is compared with the input
 * or encoded again. Multi-byte numbers travel high byte first, and replies that are too short are
 * refused. The expected bytes are written out by hand, so an encoder and decoder that are wrong in
 * the same way still fail.
 */
#include "link/Commands.h"

#include <gtest/gtest.h>

#include <vector>

namespace kx {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies a fixed-size command array into a vector, so that it can be compared with the Bytes a
// case expects. N is deduced from the command, so one helper serves frames of different lengths.
template <std::size_t N>
Bytes B(const std::array<std::uint8_t, N>& a) { return Bytes(a.begin(), a.end()); }

// SwitchFunction is not among the parameters because SlotFlags takes that bit as an argument of
// its own. A test that needs the field sets it by hand.
SampleHeader Header(int loop, int three, int rate8k, int momentary, int switchControl) {
    SampleHeader h;
    h.Loop = loop; h.ThreePhases = three; h.Rate8k = rate8k; h.Momentary = momentary;
    h.SwitchControl = switchControl;
    return h;
}

// A frame is 0x50, the slot code, two bytes of page, three of length, two of flags and a closing
// 0x2A. In the first case 12288 / 256 is page 48, sent as 00 30, and 5000 is sent as 00 13 88.
TEST(SlotHeaderFrame, ExamplesByteForByte) {
    struct Case { int code, page, length; std::uint16_t flags; Bytes want; };
    const Case cases[] = {
        // A3 at offset 12288, 5000 bytes, loop and 8 kHz
        {4, 12288 / 256, 5000, kFlagLoop | kFlagRate8k, {0x50, 0x04, 0x00, 0x30, 0x00, 0x13, 0x88, 0x00, 0x05, 0x2A}},
        // cleared A1 at 0
        {0, 0, 0, 0, {0x50, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2A}},
        // widest values the wire carries
        {3, 0xFFFF, 0xFFFFFF, 0x3F, {0x50, 0x03, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x3F, 0x2A}},
        // a page beyond 16 bits keeps its low bits
        {1, 0x12345, 0x1000000 + 7, 0, {0x50, 0x01, 0x23, 0x45, 0x00, 0x00, 0x07, 0x00, 0x00, 0x2A}},
    };
    for (const auto& c : cases) {
        const auto frame = SlotHeader(c.code, c.page, c.length, c.flags);
        EXPECT_EQ(B(frame), c.want) << "slot code " << c.code;
        const auto back = DecodeSlotHeader(frame);
        // Stops the test here when decoding gave nothing, since the lines below dereference the
        // result.
        ASSERT_TRUE(back);
        EXPECT_EQ(back->SlotCode, c.code);
        // The masks matter only for the last case: page 0x12345 comes back as 0x2345 and length
        // 0x1000007 as 7, because the higher bits never went out.
        EXPECT_EQ(back->StartPage, c.page & 0xFFFF);
        EXPECT_EQ(back->Length, c.length & 0xFFFFFF);
        EXPECT_EQ(back->Flags, c.flags);
    }
}

// The first frame has nine bytes instead of ten. The other two have the full ten, and each has one
// wrong framing byte, the last or the first, so both ends must be checked.
TEST(SlotHeaderFrame, DecodeRefusesShortOrUnframedBytes) {
    const Bytes shortFrame = {0x50, 0, 0, 0, 0, 0, 0, 0, 0};
    Bytes noStar = {0x50, 0, 0, 0, 0, 0, 0, 0, 0, 0x00};
    Bytes noP = {0x51, 0, 0, 0, 0, 0, 0, 0, 0, 0x2A};
    EXPECT_FALSE(DecodeSlotHeader(shortFrame));
    EXPECT_FALSE(DecodeSlotHeader(noStar));
    EXPECT_FALSE(DecodeSlotHeader(noP));
}

// Each of the middle rows sets one source to show its bit; the three-phase bit 02 is shown
// together with loop. The cut flags keep only loop, 8 kHz and momentary, so a header with
// everything set gives 0x3F in full and 0x0D when cut.
TEST(SlotFlagsWord, EachBitFromItsSource) {
    struct Case { SampleHeader h; bool switchFn; std::uint16_t want; std::uint16_t cut; };
    const Case cases[] = {
        {Header(0, 0, 0, 0, 0), false, 0x00, 0x00},
        {Header(1, 0, 0, 0, 0), false, 0x01, 0x01},
        {Header(1, 1, 0, 0, 0), false, 0x03, 0x01},
        {Header(0, 0, 1, 0, 0), false, 0x04, 0x04},
        {Header(0, 0, 0, 1, 0), false, 0x08, 0x08},
        {Header(0, 0, 0, 0, 0), true, 0x10, 0x00},
        {Header(0, 0, 0, 0, 1), false, 0x20, 0x00},
        {Header(1, 1, 1, 1, 1), true, 0x3F, 0x0D},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SlotFlags(c.h, c.switchFn), c.want);
        EXPECT_EQ(CutSlotFlags(c.h), c.cut);
    }
}

// The loop bits say the mode the window shows: a Loop byte of 2 goes out as
// "3 phases loop" (03), and the cut keeps only the loop bit of it.
TEST(SlotFlagsWord, LoopBitsFollowTheModeShown) {
    // Added together, the two bytes of a row give no bits for 0, 01 for 1 and 03 for 2 or more.
    // The row 255 with 1 matters because that sum would wrap to 0 in eight bits, yet it must still
    // give 03.
    struct Case { int loop, three; std::uint16_t want, cut; };
    const Case cases[] = {
        {0, 0, 0x00, 0x00}, {1, 0, 0x01, 0x01}, {1, 1, 0x03, 0x01}, {0, 1, 0x01, 0x01},
        {2, 0, 0x03, 0x01}, {255, 0, 0x03, 0x01}, {255, 1, 0x03, 0x01},
    };
    for (const auto& c : cases) {
        // Rate8k is set in every row, which is why 0x04 is added to both expected values: an odd
        // Loop byte must not disturb the neighbouring bits.
        const SampleHeader h = Header(c.loop, c.three, 1, 0, 0);
        EXPECT_EQ(SlotFlags(h, false), c.want | 0x04) << c.loop << "+" << c.three;
        EXPECT_EQ(CutSlotFlags(h), c.cut | 0x04) << c.loop << "+" << c.three;
    }
}

TEST(SlotFlagsWord, SwitchFunctionInRecordIsNotWhatTheDownloadSends) {
    SampleHeader h;
    h.SwitchFunction = 1;  // the radio button decides, not the record
    EXPECT_EQ(SlotFlags(h, false), 0);
}

TEST(SlotFlagsWord, DecodeSetsAndClearsEveryField) {
    SampleHeader h = Header(1, 1, 1, 1, 1);
    h.SwitchFunction = 1;
    // The header starts with all six fields set, so a decoder that only sets bits and never clears
    // them fails here.
    DecodeSlotFlags(0x00, h);
    EXPECT_EQ(h, SampleHeader{});
    DecodeSlotFlags(0xFF, h);  // bits above 5 carry nothing
    EXPECT_EQ(h.Loop + h.ThreePhases + h.Rate8k + h.Momentary + h.SwitchFunction + h.SwitchControl, 6);
    // 0x24 is 0x20 for switch control plus 0x04 for 8 kHz. The other four fields were set by the
    // 0xFF before and must drop back to 0.
    DecodeSlotFlags(0x24, h);
    EXPECT_EQ(h.Rate8k, 1);
    EXPECT_EQ(h.SwitchControl, 1);
    EXPECT_EQ(h.Loop + h.ThreePhases + h.Momentary + h.SwitchFunction, 0);
}

// The command byte is 0x60 plus the first argument. Positions are held to -125..125 before 127 is
// added, so the second byte stays within 0x02..0xFC: 7 gives 134 (0x86), and 300 is held at 125
// and gives 252.
TEST(Positions, ByteIsPositionPlus127HeldInRange) {
    struct Case { int which, pos; Bytes want; };
    const Case cases[] = {
        {2, -125, {0x62, 0x02}}, {2, 0, {0x62, 0x7F}}, {1, 125, {0x61, 0xFC}}, {3, 7, {0x63, 0x86}},
        {1, -200, {0x61, 0x02}}, {3, 300, {0x63, 0xFC}},
    };
    for (const auto& c : cases) EXPECT_EQ(B(PositionSet(c.which, c.pos)), c.want) << c.pos;
    // Only the first three bytes are positions; the two 0x99 after them are ignored. A reply of
    // two bytes is refused.
    const Bytes reply = {0x02, 0x7F, 0xFC, 0x99, 0x99};
    EXPECT_EQ(DecodePositionsRead(reply), (std::array<int, 3>{-125, 0, 125}));
    EXPECT_FALSE(DecodePositionsRead(Bytes{0x7F, 0x7F}));
}

TEST(TestCodes, PlayAndStopPerSlot) {
    const std::uint8_t play[] = {0x31, 0x32, 0x33, 0x34, 0x35};
    const std::uint8_t stop[] = {0x21, 0x22, 0xA7, 0x24, 0x25};  // B1 stops with A7, not 23
    for (int slot = 1; slot <= 5; ++slot) {
        EXPECT_EQ(TestPlay(slot), play[slot - 1]);
        EXPECT_EQ(TestStop(slot), stop[slot - 1]);
    }
    // Slots count from 1 to 5, so 0, 6 and -1 lie just outside the range or below zero and have no
    // code.
    for (int bad : {0, 6, -1}) {
        EXPECT_FALSE(TestPlay(bad));
        EXPECT_FALSE(TestStop(bad));
    }
    // The order is part of the expectation: the stop codes go out for slots 1, 2, 5, 3 and 4, not
    // in slot order.
    EXPECT_EQ(B(StopAll()), (Bytes{0x21, 0x22, 0x25, 0xA7, 0x24}));
}

// A value alone does not identify a command: 0x2A also closes a slot header frame, and 0x21 is
// also the stop code of slot 1.
TEST(SingleByteCommands, Values) {
    EXPECT_EQ(ModuleIdentify(), 0x53);
    EXPECT_EQ(FirmwareQuery(), 0x69);
    EXPECT_EQ(DataEnd(), 0x00);
    EXPECT_EQ(PositionsStore(), 0x70);
    EXPECT_EQ(BlockRequest(), 0x2A);
    EXPECT_EQ(ReadEnd(), 0x21);
    EXPECT_EQ(PositionsRead(), 0x72);
    // Slot numbers count from 1 and wire codes from 0, so slot 4 is asked for with code 3.
    EXPECT_EQ(B(SlotRead(SlotCode(4))), (Bytes{0x52, 0x03}));  // B2
}

// Four bytes of memory size come first, then two of block size: 00 10 00 00 is 1048576 and 10 00
// is 4096. Decoding does not judge the values, so the row with block size 0 decodes too;
// IsModuleIdentify does the judging.
TEST(IdentifyReplyDecode, BigEndianSizeAndBlock) {
    struct Case { Bytes reply; std::uint32_t mem; std::uint16_t block; };
    const Case cases[] = {
        {{0x00, 0x10, 0x00, 0x00, 0x10, 0x00}, 1048576, 4096},
        {{0x00, 0x01, 0x00, 0x00, 0x10, 0x00}, 65536, 4096},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}, 0xFFFFFFFFu, 0},
    };
    for (const auto& c : cases) {
        const auto r = DecodeIdentify(c.reply);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->MemorySize, c.mem);
        EXPECT_EQ(r->BlockSize, c.block);
        EXPECT_EQ(B(EncodeIdentify(*r)), c.reply);
    }
    EXPECT_FALSE(DecodeIdentify(Bytes{0, 0x10, 0, 0, 0x10}));
}

// The accepted rows have a memory size above 0 and at most 16 MiB, and a block size that is a
// nonzero multiple of 256, such as 65280 = 255 * 256. Each refused row breaks at least one of
// these.
TEST(IdentifyReplyDecode, OnlyAPlausibleReplyIsAModule) {
    struct Case { std::uint32_t mem; std::uint16_t block; bool module; };
    const Case cases[] = {
        {1048576, 4096, true},
        {65536, 256, true},
        {16777216, 65280, true},
        {0, 4096, false},
        {16777217, 4096, false},
        {1504959263, 46291, false},  // noise on the line
        {1048576, 0, false},
        {1048576, 100, false},
        {1048576, 4097, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsModuleIdentify(IdentifyReply{c.mem, c.block}), c.module) << c.mem << "/" << c.block;
}

TEST(SlotReadReplyDecode, PageLengthFlagsAndExpectedLength) {
    const Bytes reply = {0x00, 0x10, 0x00, 0x01, 0x2C, 0x00, 0x03};
    const auto r = DecodeSlotRead(reply);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->StartPage, 16);
    EXPECT_EQ(r->Length, 300);
    EXPECT_EQ(r->Flags, 0x03);
    // One byte per phase comes on top of the length: 300 with flags 0x03 (three phases) makes 303,
    // and with flags 0x01 makes 301.
    EXPECT_EQ(ExpectedUploadLength(*r), 303);
    EXPECT_EQ(ExpectedUploadLength(SlotReadReply{0, 300, 0x01}), 301);
    // the high flag byte is not looked at
    const auto other = DecodeSlotRead(Bytes{0x00, 0x10, 0x00, 0x01, 0x2C, 0xFF, 0x03});
    EXPECT_EQ(other, r);
    EXPECT_EQ(B(EncodeSlotRead(*r)), reply);
    EXPECT_FALSE(DecodeSlotRead(Bytes{0, 0, 0, 0, 0, 0}));
}

TEST(FirmwareText, StopsAtZeroAtCountAndAt33) {
    // The rest of the 256 bytes is filled with 'x', so text read beyond the zero or the count
    // shows up in the result.
    auto buf = [](const std::string& s) {
        Bytes b(256, 'x');
        std::copy(s.begin(), s.end(), b.begin());
        return b;
    };
    struct Case { Bytes rx; int count; std::string want; };
    const Case cases[] = {
        {buf(std::string("V1.23\0", 6)), 6, "V1.23"},
        {buf(std::string("V1.23\0", 6)), 3, "V1."},      // never past what arrived
        {buf(""), 0, ""},                                 // old firmware: nothing
        {buf(std::string("\0abc", 4)), 4, ""},
        {Bytes(256, 'A'), 256, std::string(33, 'A')},    // at most 33
        {Bytes(5, 'A'), 40, std::string(5, 'A')},        // never past the buffer
        {buf("abc"), -1, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(FirmwareTextFrom(c.rx, c.count), c.want);
}

// 255 twos and a three add up to 513, which leaves 1 in eight bits. Feeding that 1 into the next
// call adds 256 ones, a full turn, and gives 1 again, so the sum can be carried from block to
// block.
TEST(RunningSum, WrapsAndContinuesAcrossBlocks) {
    Bytes first(255, 0x02);
    first.push_back(0x03);
    const std::uint8_t afterFirst = AddToRunningSum(0, first);
    EXPECT_EQ(afterFirst, 0x01);
    EXPECT_EQ(AddToRunningSum(afterFirst, Bytes(256, 0x01)), 0x01);
    EXPECT_EQ(AddToRunningSum(0x10, Bytes{}), 0x10);
    EXPECT_EQ(AddToRunningSum(0xFF, Bytes{0x01}), 0x00);
}

}  // namespace
}  // namespace kx
