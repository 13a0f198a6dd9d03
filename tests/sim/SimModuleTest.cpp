// The simulated module's rules, driven in-process.
#include "link/Commands.h"
#include "sim/SimModule.h"
#include "sim/SimOptions.h"

#include <gtest/gtest.h>

#include <vector>

namespace kx {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct Answer {
    std::vector<Bytes> replies;
    std::vector<int> delays;
    bool hangUp = false;
};

Answer Feed(TSimModule& m, const Bytes& in) {
    Answer a;
    for (auto b : in) {
        SimOutput out;
        m.Receive(b, out);
        for (auto& r : out.Replies) {
            a.replies.push_back(r.Bytes);
            a.delays.push_back(r.DelayMs);
        }
        a.hangUp = a.hangUp || out.HangUp;
    }
    return a;
}

template <std::size_t N>
Bytes B(const std::array<std::uint8_t, N>& a) { return Bytes(a.begin(), a.end()); }

Bytes Header(int code, int page, int length, std::uint16_t flags = 0) {
    return B(SlotHeader(code, page, length, flags));
}

// The PC's second header after a cut at the memory end gives the slot its
// new length and brings no data: the next byte is a command, not a byte
// stored over the slot's start. After an ordinary end, a header for the
// same slot starts a new download of it.
TEST(SimModuleData, HeaderAfterACutBringsNoData) {
    SimOptions o;
    o.MemorySize = 4096;
    TSimModule m(o);
    Feed(m, Header(0, 0, 5000));
    Bytes kept(4095, 0x05);
    kept.push_back(0x00);  // DataEnd on the memory's last byte
    Feed(m, kept);
    EXPECT_EQ(Feed(m, Header(0, 0, 4096, kFlagLoop)).replies, (std::vector<Bytes>{{0x06}}));
    EXPECT_FALSE(m.Busy());
    const auto read = Feed(m, B(SlotRead(0))).replies;
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(DecodeSlotRead(read[0]), (SlotReadReply{0, 4096, std::uint8_t(kFlagLoop)}));
    EXPECT_EQ(m.Memory()[0], 0x05);

    Feed(m, {kReadEnd});
    Feed(m, Header(1, 0, 3));
    Feed(m, {0x10, 0x20, 0x00});
    Feed(m, Header(1, 0, 3));
    EXPECT_TRUE(m.Busy());
}

TEST(SimModuleData, EndOfSlotData) {
    // How a slot's data ends decides how many answers the PC gets.
    struct Case {
        const char* what;
        std::uint32_t memory;
        int page, length;
        Bytes data;
        std::vector<Bytes> want;  // answers after the header's
    };
    Bytes full(255, 0x02);
    full.push_back(0x00);  // end byte as the 256th byte
    Bytes early(10, 0x11); // a one-phase slot stopping at a 255: bytes, then DataEnd
    early.push_back(0x00);
    Bytes cut(255, 0x05);  // memory ends: 255 bytes fit, then DataEnd at the last byte
    cut.push_back(0x00);
    const Case cases[] = {
        {"empty slot", 1 << 20, 0, 0, {0x00}, {{0x06}}},
        {"small slot", 1 << 20, 0, 4, {0x10, 0x20, 0x30, 0x00}, {{0x06}}},
        {"end byte closes a block", 1 << 20, 16, 256, full, {{0xFE}, {0x06}}},
        {"data stops early", 1 << 20, 0, 400, early, {{0x06}}},
        {"cut at the memory end", 4096, 15, 256, cut, {{0x06}}},
    };
    for (const auto& c : cases) {
        SimOptions o;
        o.MemorySize = c.memory;
        TSimModule m(o);
        EXPECT_EQ(Feed(m, Header(1, c.page, c.length)).replies, (std::vector<Bytes>{{0x06}})) << c.what;
        const auto a = Feed(m, c.data);
        EXPECT_EQ(a.replies, c.want) << c.what;
        if (c.want.size() == 2) {
            EXPECT_GT(a.delays[1], 0) << c.what;
        }
        // back to commands: the next byte is a command again
        EXPECT_EQ(Feed(m, {kModuleIdentify}).replies.size(), 1u) << c.what;
    }
}

TEST(SimModuleData, StoredAtStartPageAndReadBack) {
    TSimModule m{SimOptions{}};
    Feed(m, Header(2, 0x20, 4, kFlagLoop | kFlagRate8k));
    Feed(m, {0x10, 0x20, 0x30, 0x00});
    EXPECT_EQ(m.Memory()[0x2000], 0x10);
    EXPECT_EQ(m.Memory()[0x2003], 0x00);
    const auto reply = Feed(m, B(SlotRead(2)));
    ASSERT_EQ(reply.replies.size(), 1u);
    EXPECT_EQ(reply.replies[0], (Bytes{0x00, 0x20, 0x00, 0x00, 0x04, 0x00, 0x05}));
    const auto frame = Feed(m, {kBlockRequest}).replies.at(0);
    ASSERT_EQ(frame.size(), 258u);
    EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 6), (Bytes{0xFF, 0x00, 0x10, 0x20, 0x30, 0x00}));
    EXPECT_EQ(frame.back(), 0x00);
    // ReadEnd gets no answer; afterwards 21 is A1's test stop again
    EXPECT_TRUE(Feed(m, {kReadEnd}).replies.empty());
    EXPECT_EQ(Feed(m, {0x21}).replies.size(), 1u);
}

TEST(SimModuleData, LastBlockOfASlotEndsWithZero) {
    TSimModule m{SimOptions{}};
    Bytes data(299, 0x44);
    data.push_back(0x00);
    Feed(m, Header(0, 0, 300));
    Feed(m, data);
    Feed(m, B(SlotRead(0)));
    const auto first = Feed(m, {kBlockRequest}).replies.at(0);
    const auto second = Feed(m, {kBlockRequest}).replies.at(0);
    EXPECT_EQ(first.back(), 0x44);
    EXPECT_EQ(second.back(), 0x00);
    EXPECT_EQ(second[2 + 42], 0x44);
    EXPECT_EQ(second[2 + 43], 0x00);
}

TEST(SimModuleData, SlotThatStoppedEarlyEndsAtItsZeroWithNothingStaleAfter) {
    // A longer download first, then one whose data stops at byte 300 (a
    // one-phase slot holding an FF): block 1 is the last and holds zeros
    // after the 00, not the 0x09 of the earlier download.
    TSimModule m{SimOptions{}};
    Feed(m, Header(0, 0, 2000));
    Bytes longer(1999, 0x09);
    longer.push_back(0x00);
    Feed(m, longer);
    Feed(m, Header(0, 0, 2000));
    Bytes shorter(300, 0x7F);
    shorter.push_back(0x00);
    EXPECT_EQ(Feed(m, shorter).replies.back(), (Bytes{0x06}));
    Feed(m, B(SlotRead(0)));
    const Bytes first = Feed(m, {kBlockRequest}).replies.at(0);
    const Bytes second = Feed(m, {kBlockRequest}).replies.at(0);
    EXPECT_EQ(first.back(), 0x7F);
    EXPECT_EQ(second[2 + 300 - 256 - 1], 0x7F);
    EXPECT_EQ(Bytes(second.begin() + 2 + 300 - 256, second.end()), Bytes(256 - 44, 0x00));
}

TEST(SimModuleData, RunningSumContinuesAcrossBlocks) {
    SimOptions o;
    o.WrongSumAtBlock = 3;
    TSimModule m(o);
    Feed(m, Header(0, 0, 1000));
    Bytes first(255, 0x02);
    first.push_back(0x03);
    EXPECT_EQ(Feed(m, first).replies, (std::vector<Bytes>{{0x01}}));
    EXPECT_EQ(Feed(m, Bytes(256, 0x01)).replies, (std::vector<Bytes>{{0x01}}));
    // block 3 is answered wrongly on purpose
    EXPECT_EQ(Feed(m, Bytes(256, 0x01)).replies, (std::vector<Bytes>{{0x02}}));
}

TEST(SimModuleFaults, StopAndHangUpCountBlocksOfBothDirections) {
    SimOptions o;
    o.StopAfterBlocks = 2;
    TSimModule m(o);
    Feed(m, Header(0, 0, 2000));
    EXPECT_EQ(Feed(m, Bytes(256, 1)).replies.size(), 1u);
    Feed(m, Bytes(5, 1));
    Feed(m, {0x00});
    Feed(m, B(SlotRead(0)));
    EXPECT_EQ(Feed(m, {kBlockRequest}).replies.size(), 1u);  // block 2
    EXPECT_TRUE(Feed(m, {kBlockRequest}).replies.empty());   // block 3: silent
    EXPECT_TRUE(m.Muted());
    EXPECT_TRUE(Feed(m, {kModuleIdentify}).replies.empty());
    m.Reset();
    EXPECT_EQ(Feed(m, {kModuleIdentify}).replies.size(), 1u);

    SimOptions h;
    h.HangUpAtBlock = 1;
    TSimModule hang(h);
    Feed(hang, Header(0, 0, 2000));
    const auto a = Feed(hang, Bytes(256, 1));
    EXPECT_TRUE(a.hangUp);
    EXPECT_TRUE(a.replies.empty());
}

TEST(SimModuleCommands, PositionsStoredOnlyByStore) {
    TSimModule m{SimOptions{}};
    EXPECT_TRUE(Feed(m, {0x61, 0x02, 0x62, 0x7F, 0x63, 0xFC}).replies.empty());
    EXPECT_EQ(Feed(m, {kPositionsRead}).replies.at(0), (Bytes{0x7F, 0x7F, 0x7F, 0x00, 0x00}));
    EXPECT_EQ(Feed(m, {kPositionsStore}).replies.size(), 1u);
    EXPECT_EQ(Feed(m, {kPositionsRead}).replies.at(0), (Bytes{0x02, 0x7F, 0xFC, 0x00, 0x00}));
}

TEST(SimModuleCommands, TestCodesAcknowledgedAndOldFirmwareSilent) {
    SimOptions o;
    o.Firmware.reset();
    TSimModule m(o);
    for (std::uint8_t code : {0x31, 0x32, 0x33, 0x34, 0x35, 0x21, 0x22, 0xA7, 0x24, 0x25})
        EXPECT_EQ(Feed(m, {code}).replies.size(), 1u) << int(code);
    EXPECT_TRUE(Feed(m, {kFirmwareQuery}).replies.empty());
    EXPECT_TRUE(Feed(m, {0x23}).replies.empty());

    SimOptions q;
    q.NoTestAnswer = true;
    TSimModule quiet(q);
    for (std::uint8_t code : {0x31, 0x35, 0x21, 0xA7})
        EXPECT_TRUE(Feed(quiet, {code}).replies.empty()) << int(code);
}

TEST(SimModuleCommands, CorruptOffsetChangesOneStoredByte) {
    SimOptions o;
    o.CorruptOffset = 1;
    TSimModule m(o);
    Feed(m, Header(0, 0, 4));
    Feed(m, {0x7F, 0x7F, 0x7F, 0x00});
    EXPECT_EQ(m.Memory()[0], 0x7F);
    EXPECT_EQ(m.Memory()[1], 0x80);
    EXPECT_EQ(m.Memory()[2], 0x7F);
}

TEST(SimOptionsParse, ValuesAndErrors) {
    const auto ok = ParseSimOptions({"--memory", "65536", "--block", "256", "--no-firmware", "--paced",
                                     "--stop-after", "3", "--trace", "/tmp/x"});
    const auto* o = std::get_if<SimOptions>(&ok);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->MemorySize, 65536u);
    EXPECT_EQ(o->BlockSize, 256);
    EXPECT_FALSE(o->Firmware);
    EXPECT_TRUE(o->Paced);
    EXPECT_EQ(o->StopAfterBlocks, 3);
    EXPECT_EQ(o->TracePath, "/tmp/x");

    const std::vector<std::vector<std::string>> bad = {
        {"--memory"}, {"--memory", "0"}, {"--memory", "12x"}, {"--block", "70000"},
        {"--firmware", std::string(32, 'a')}, {"--wrong-sum-at", "0"}, {"--bogus", "1"}, {"--corrupt", "-4"},
    };
    for (const auto& args : bad) {
        const auto r = ParseSimOptions(args);
        const auto* u = std::get_if<SimUsage>(&r);
        ASSERT_TRUE(u) << args[0];
        EXPECT_TRUE(u->IsError) << args[0];
    }
    const auto help = ParseSimOptions({"--help"});
    ASSERT_TRUE(std::get_if<SimUsage>(&help));
    EXPECT_FALSE(std::get<SimUsage>(help).IsError);
}

}  // namespace
}  // namespace kx
