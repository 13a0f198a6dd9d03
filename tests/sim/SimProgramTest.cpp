// kxvaze-sim as a program: scripted exchanges on its terminal.
#include "link/Commands.h"
#include "support/SimProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

namespace kx::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

template <std::size_t N>
Bytes B(const std::array<std::uint8_t, N>& a) { return Bytes(a.begin(), a.end()); }

// A simulator process with a port open on its terminal. The order of the members matters: port
// needs sim's device path to open, and it is destroyed before the program it talks to.
struct Session {
    explicit Session(std::vector<std::string> args = {}) : sim(args), port(sim.DevicePath()) {}
    // Writes the question and reads up to n bytes. Fewer come back when the time runs out, so a
    // test can ask for more than it expects and see where an answer ends.
    Bytes Ask(const Bytes& out, std::size_t n, int timeoutMs = 2000) {
        EXPECT_TRUE(port.Write(out));
        return port.Read(n, timeoutMs);
    }
    TSimProcess sim;
    TRawPort port;
};

TEST(SimProgram, IdentifyAndFirmware) {
    {
        Session s;
        ASSERT_TRUE(s.sim.Started()) << s.sim.Error();
        // Four bytes of memory size, then two of block size, high byte first: 00 10 00 00 is 1
        // MiB, 10 00 is 4096. The seventh byte asked for must not come.
        EXPECT_EQ(s.Ask({kModuleIdentify}, 7, 300), (Bytes{0x00, 0x10, 0x00, 0x00, 0x10, 0x00}));
        const Bytes fw = s.Ask({kFirmwareQuery}, 33, 300);
        ASSERT_FALSE(fw.empty());
        EXPECT_EQ(fw.back(), 0x00);
        EXPECT_EQ(FirmwareTextFrom(fw, int(fw.size())), "KX+ Sim V1.20");
    }
    {
        // The later --no-firmware takes away the text given before it.
        Session s({"--memory", "65536", "--block", "256", "--firmware", "V2.00", "--no-firmware"});
        EXPECT_EQ(s.Ask({kModuleIdentify}, 6), (Bytes{0x00, 0x01, 0x00, 0x00, 0x01, 0x00}));
        EXPECT_TRUE(s.Ask({kFirmwareQuery}, 33, 300).empty());
    }
    {
        Session s({"--firmware", "V2.00"});
        EXPECT_EQ(s.Ask({kFirmwareQuery}, 33, 300), (Bytes{'V', '2', '.', '0', '0', 0x00}));
    }
}

TEST(SimProgram, DownloadThenUploadGivesTheBytesBack) {
    TempDir dir;
    Session s({"--trace", dir.File("trace")});
    Bytes image(600, 0x40);
    image[0] = 0x7F;
    image[300] = 0xFF;
    image.back() = 0x00;
    EXPECT_EQ(s.Ask(B(SlotHeader(1, 0x10, 600, kFlagLoop | kFlagThreePhases)), 1).size(), 1u);
    Bytes sums;
    std::uint8_t want = 0;
    // Two full blocks; the last 88 of the 600 bytes follow after the loop. The sum runs on from
    // block to block in 8 bits: the first gives 3F, the second adds BF and gives FE.
    for (std::size_t off = 0; off + 256 <= image.size(); off += 256) {
        const Bytes block(image.begin() + off, image.begin() + off + 256);
        want = AddToRunningSum(want, block);
        sums.push_back(s.Ask(block, 1).at(0));
        EXPECT_EQ(sums.back(), want);
    }
    EXPECT_EQ(s.Ask(Bytes(image.begin() + 512, image.end()), 1).size(), 1u);

    const auto reply = DecodeSlotRead(s.Ask(B(SlotRead(1)), 7));
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, (SlotReadReply{0x10, 600, 0x03}));
    Bytes back;
    // Three frames of FF 00 and 256 bytes hold 768 bytes for a slot of 600. The last of them, byte
    // 767, must be the 00 that ends the final block.
    for (int n = 0; n < 3; ++n) {
        const Bytes frame = s.Ask({kBlockRequest}, 258);
        ASSERT_EQ(frame.size(), 258u);
        EXPECT_EQ(frame[0], 0xFF);
        EXPECT_EQ(frame[1], 0x00);
        back.insert(back.end(), frame.begin() + 2, frame.end());
    }
    EXPECT_EQ(Bytes(back.begin(), back.begin() + 600), image);
    EXPECT_EQ(back[767], 0x00);
    EXPECT_TRUE(s.Ask({kReadEnd}, 1, 200).empty());

    s.sim.Stop();
    const auto trace = ReadTrace(dir.File("trace"));
    ASSERT_GE(trace.size(), 2u);
    EXPECT_EQ(trace[0], (TraceEntry{true, B(SlotHeader(1, 0x10, 600, 0x03))}));
    EXPECT_EQ(trace[1], (TraceEntry{false, {0x06}}));
    EXPECT_EQ(ReceivedBytes(trace).back(), kReadEnd);
}

TEST(SimProgram, EndByteClosingABlockIsAnsweredTwiceInTurn) {
    Session s;
    s.Ask(B(SlotHeader(0, 0, 256, 0)), 1);
    Bytes block(255, 0x01);
    block.push_back(0x00);
    // 255 ones add up to FF and the closing 00 adds nothing. Reading a single byte here leaves the
    // 06 to be checked as an answer of its own.
    EXPECT_EQ(s.Ask(block, 1), (Bytes{0xFF}));
    EXPECT_EQ(s.port.Read(1, 1000), (Bytes{0x06}));
}

TEST(SimProgram, SwitchPositions) {
    Session s;
    EXPECT_TRUE(s.Ask({0x61, 0x02, 0x62, 0x7F, 0x63, 0xFC}, 1, 200).empty());
    EXPECT_EQ(s.Ask({kPositionsStore}, 1).size(), 1u);
    EXPECT_EQ(s.Ask({kPositionsRead}, 5), (Bytes{0x02, 0x7F, 0xFC, 0x00, 0x00}));
}

TEST(SimProgram, KeepsServingWhenThePortIsClosedAndReopened) {
    Session s;
    for (int i = 0; i < 5; ++i) {
        s.port.Close();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        TRawPort again(s.sim.DevicePath());
        ASSERT_TRUE(again.IsOpen());
        EXPECT_TRUE(again.Write({kModuleIdentify}));
        EXPECT_EQ(again.Read(6, 2000).size(), 6u) << "round " << i;
    }
}

TEST(SimProgram, HalfAHeaderIsForgottenWhenThePortCloses) {
    Session s;
    // If these bytes were kept, the identify byte below would count as the header's next one and
    // get no answer.
    s.port.Write({0x50, 0x00, 0x00});
    s.port.Close();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    TRawPort again(s.sim.DevicePath());
    EXPECT_TRUE(again.Write({kModuleIdentify}));
    EXPECT_EQ(again.Read(6, 2000).size(), 6u);
}

// Paced from the signal on: eight firmware answers (112 bytes) cannot cross
// a 57600 baud line in less than their bytes' time.
TEST(SimProgram, ASignalTurnsTheLineRateOn) {
    Session s;
    // SIGUSR1 ends a process that has no handler for it, so an answered question first shows that
    // the program is up and serving.
    ASSERT_EQ(s.Ask({kModuleIdentify}, 6).size(), 6u);
    ASSERT_TRUE(s.sim.Signal(SIGUSR1));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // taken before the questions
    const auto start = std::chrono::steady_clock::now();
    const Bytes answers = s.Ask(Bytes(8, kFirmwareQuery), 8 * 14);
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(answers.size(), 8u * 14u);
    const double tookMs = std::chrono::duration<double, std::milli>(took).count();
    // At ten bits a byte, 112 bytes are 1120 bits, or 19.4 ms; half a millisecond is allowed for.
    EXPECT_GE(tookMs, 8 * 14 * 10 * 1000.0 / 57600 - 0.5);
}

TEST(SimProgram, AnUnfinishedExchangeIsGivenUpWhenTheLineIsQuiet) {
    Session s({"--idle-reset-ms", "200"});
    s.Ask(B(SlotHeader(0, 0, 1000, 0)), 1);
    s.port.Write(Bytes(100, 0x40));  // the PC gave up after 100 bytes
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // 900 bytes of the slot are still due. Without the reset after 200 ms this byte would be
    // stored as data and not answered.
    EXPECT_EQ(s.Ask({kModuleIdentify}, 6).size(), 6u);
}

TEST(SimProgram, AtTheMemoryEndTheSlotWaitsForItsClose) {
    // The PC shows its message before it closes a slot cut at the memory end.
    Session s({"--memory", "4096", "--idle-reset-ms", "200"});
    // Page 15 starts at 15 * 256 = 3840, which leaves 256 of the 4096 bytes. After 255 data bytes
    // one is free for DataEnd, and the slot stays open although the pause outlasts the idle reset.
    s.Ask(B(SlotHeader(1, 15, 600, 0)), 1);
    s.port.Write(Bytes(255, 0x40));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(s.Ask({kDataEnd}, 1), (Bytes{0x06}));
}

TEST(SimProgram, NoEndMarkLeavesTheLastBlockAsStored) {
    Session s({"--no-end-mark"});
    // The header says 10 bytes, so the first block read back is also the last. The 300 bytes sent
    // fill it with 40 to its end, where the end mark would otherwise put 00.
    s.Ask(B(SlotHeader(0, 0, 10, 0)), 1);
    s.Ask(Bytes(300, 0x40), 1);
    s.Ask({kDataEnd}, 1);
    s.Ask(B(SlotRead(0)), 7);
    const Bytes frame = s.Ask({kBlockRequest}, 258);
    ASSERT_EQ(frame.size(), 258u);
    EXPECT_EQ(frame.back(), 0x40);
}

TEST(SimProgram, WrongSumAtBlockAndStopAfterBlocks) {
    Session s({"--wrong-sum-at", "2", "--stop-after", "3"});
    s.Ask(B(SlotHeader(0, 0, 2000, 0)), 1);
    EXPECT_EQ(s.Ask(Bytes(256, 0x01), 1), (Bytes{0x00}));
    EXPECT_EQ(s.Ask(Bytes(256, 0x01), 1), (Bytes{0x01}));  // right sum 00
    // 256 ones leave the 8-bit sum at 00 after each block, so 00 is right again here: the wrong
    // answer to block 2 is not carried on.
    EXPECT_EQ(s.Ask(Bytes(256, 0x01), 1), (Bytes{0x00}));
    EXPECT_TRUE(s.Ask(Bytes(256, 0x01), 1, 500).empty());  // stopped
    EXPECT_TRUE(s.Ask({kModuleIdentify}, 6, 300).empty());
    // a quiet line brings it back
    std::this_thread::sleep_for(std::chrono::milliseconds(1300));
    EXPECT_EQ(s.Ask({kModuleIdentify}, 6).size(), 6u);
}

TEST(SimProgram, HangUpClosesTheTerminalAndALinkComesBack) {
    TempDir dir;
    const std::string link = dir.File("ttyKX");
    TSimProcess sim({"--hang-up-at", "2", "--link", link});
    ASSERT_TRUE(sim.Started()) << sim.Error();
    TRawPort port(link);
    ASSERT_TRUE(port.IsOpen());
    port.Write(B(SlotHeader(0, 0, 2000, 0)));
    EXPECT_EQ(port.Read(1, 2000).size(), 1u);
    port.Write(Bytes(256, 0x01));
    EXPECT_EQ(port.Read(1, 2000).size(), 1u);
    port.Write(Bytes(256, 0x01));
    EXPECT_TRUE(port.HungUp(2000));
    // The program prints the path of its new terminal; the link is compared with it only after
    // that line has come.
    const std::string again = sim.NextLine(3000);
    ASSERT_FALSE(again.empty());
    EXPECT_EQ(std::filesystem::read_symlink(link).string(), again);
    TRawPort fresh(link);
    fresh.Write({kModuleIdentify});
    EXPECT_EQ(fresh.Read(6, 2000).size(), 6u);
}

TEST(SimProgram, HangUpWithoutLinkEndsTheProgram) {
    Session s({"--hang-up-at", "1"});
    // An empty slot will do: a block asked for on reading counts as block 1, just as a downloaded
    // one does.
    s.Ask(B(SlotRead(0)), 7);
    s.port.Write({kBlockRequest});
    EXPECT_TRUE(s.port.HungUp(2000));
    EXPECT_EQ(s.sim.Stop(), 0);
}

TEST(SimProgram, CorruptOffsetShowsOnReadBack) {
    Session s({"--corrupt", "2"});
    s.Ask(B(SlotHeader(0, 0, 5, 0)), 1);
    s.Ask({0x11, 0x22, 0x33, 0x44, 0x00}, 1);
    s.Ask(B(SlotRead(0)), 7);
    const Bytes frame = s.Ask({kBlockRequest}, 258);
    ASSERT_EQ(frame.size(), 258u);
    // The offset counts from 0, so the 33 is the byte changed, and its neighbours stay.
    EXPECT_EQ(Bytes(frame.begin() + 2, frame.begin() + 7), (Bytes{0x11, 0x22, 0x7F, 0x44, 0x00}));
}

TEST(SimProgram, PacedRepliesTakeTheLineTime) {
    // Only a lower bound: a frame of 258 bytes cannot cross a 57600 baud
    // line in less than 44 ms.
    Session s({"--paced"});
    // Read in full before the clock starts, so that only the frame's 2580 bits, 44.8 ms, are
    // timed.
    s.Ask(B(SlotRead(0)), 7);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(s.Ask({kBlockRequest}, 258).size(), 258u);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(44));
}

}  // namespace
}  // namespace kx::test
