#include "FormFixture.h"
#include "PtyPair.h"

#include "link/Commands.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace kx::test {
namespace {

// The form with its port open on a pseudo-terminal, the test as the module.
class WaitsTest : public FormFixture {
protected:
    // Opens the port directly instead of through its menu item, so no module has to answer. The
    // port is configured before it is made active.
    void SetUp() override {
        ASSERT_TRUE(pty.Ok());
        ShowForm({{3, pty.SlavePath()}});
        form->ConfigureForModule(3);
        form->Serial1->SetActive(true);
        ASSERT_TRUE(form->Serial1->Active());
    }
    PtyPair pty;
};

TEST_F(WaitsTest, ConfigureForModuleSetsTheLink) {
    TSerial& s = *form->Serial1;
    EXPECT_EQ(s.Port(), 3);
    EXPECT_EQ(s.Baudrate(), 57600);
    EXPECT_EQ(s.DataBits(), d8bit);
    EXPECT_EQ(s.Parity(), paNone);
    EXPECT_EQ(s.StopBits(), st1bit);
    EXPECT_EQ(s.FlowMode(), fcNone);
    EXPECT_EQ(s.RxEventMode(), rxNormal);
    EXPECT_FALSE(s.CheckParity());
    EXPECT_FALSE(s.WaitTxComplete());
    EXPECT_TRUE(s.WaitOnTxFull());
    EXPECT_EQ(s.NotifyErrors(), neNone);
    EXPECT_EQ(s.MessageAppendCount(), 256);
    EXPECT_EQ(s.MessageStartChar(), 0xFF);
    EXPECT_EQ(s.MessageEndChar(), 0x00);
    EXPECT_TRUE(s.OnRxData);
    EXPECT_TRUE(s.OnMessage);
    LineSettings ls;
    // Read back at the master side, this shows the speed that reached the terminal, not just the
    // one the component holds.
    ASSERT_TRUE(ReadLineSettings(pty.Master(), ls));
    EXPECT_EQ(ls.Speed, 57600u);
}

TEST_F(WaitsTest, StoreModeKeepsTheFirst256Bytes) {
    form->RxStoreMode = 1;
    form->RxCount = 0;
    std::string bytes;
    // The filler stays below 200 (0xC8), so 0xEE can only be the last of the 300 bytes; once it is
    // seen, the 44 bytes beyond the buffer have been handled too.
    for (int i = 0; i < 299; ++i) bytes.push_back(static_cast<char>(i % 200));
    bytes.push_back(static_cast<char>(0xEE));
    pty.Send(bytes);
    ASSERT_TRUE(app.RunUntil([&] { return form->LastRxByte == 0xEE; }, 3000));
    EXPECT_EQ(form->RxCount, 256);
    EXPECT_TRUE(std::equal(form->RxBuffer.begin(), form->RxBuffer.end(),
                           reinterpret_cast<const std::uint8_t*>(bytes.data())));
    EXPECT_TRUE(form->RxFlag);
}

TEST_F(WaitsTest, WithoutStoreModeBytesOnlyFlag) {
    form->RxStoreMode = 0;
    // Starts at 5 so that the 0 expected at the end proves a reset.
    form->RxCount = 5;
    form->RxFlag = false;
    pty.Send("\x11\x22");
    EXPECT_FALSE(form->WaitForAnyByte(3000));
    // The wait may end on the first byte, so the second is awaited separately.
    app.RunUntil([&] { return form->LastRxByte == 0x22; }, 2000);
    EXPECT_EQ(form->LastRxByte, 0x22);
    EXPECT_EQ(form->RxCount, 0);
}

TEST_F(WaitsTest, WaitForBytesEndsWithTheCountOrTheTimer) {
    form->RxStoreMode = 1;
    form->RxCount = 0;
    pty.Send("abcdef");
    EXPECT_FALSE(form->WaitForBytes(3000, 6));
    EXPECT_EQ(std::string(form->RxBuffer.begin(), form->RxBuffer.begin() + 6), "abcdef");
    EXPECT_FALSE(form->Timer1.Enabled());

    EXPECT_TRUE(form->WaitForBytes(150, 7)) << "a seventh byte never comes";
    EXPECT_FALSE(form->Timer1.Enabled());
}

TEST_F(WaitsTest, WaitLimits) {
    form->RxCount = 0;
    EXPECT_FALSE(form->WaitForBytes(5000, 0)) << "nothing to wait for";
    EXPECT_FALSE(form->TimeoutFlag);

    EXPECT_TRUE(form->WaitForBytes(50, 1));
    EXPECT_EQ(form->Timer1.Interval(), 100u) << "a wait lasts at least 100 ms";
    // Zero is raised to the minimum as well, rather than ending the wait at once.
    EXPECT_TRUE(form->WaitForAnyByte(0));
    EXPECT_EQ(form->Timer1.Interval(), 100u);
}

TEST_F(WaitsTest, TheFlagDecidesWhenByteAndTimerComeTogether) {
    form->RxCount = 0;
    // One round of messages brings the last byte and the end of the time.
    TimerId both = app.StartTimer(20, [&] {
        form->RxCount = 1;
        form->Timer1Timer(&form->Timer1);
    });
    EXPECT_TRUE(form->WaitForBytes(3000, 1));
    app.StopTimer(both);
}

// The firmware text's wait ends once the text's 00 is in and the line has
// gone quiet; what sends no end still gets the whole time.
TEST_F(WaitsTest, WaitForTextEndsOnceTheTextIsInAndTheLineIsQuiet) {
    struct Row {
        const char* what;
        std::vector<std::string> pieces;  // sent a few milliseconds apart
        bool short_;                      // fewer than the 33 bytes came
        bool timedOut;
        int received;
    };
    const std::string text("V1.20\0", 6);
    std::vector<std::string> trailing{text};
    // Bytes after the end come on for several quiet intervals: none is lost.
    for (int i = 0; i < 20; ++i) trailing.emplace_back("x");
    const Row rows[] = {
        {"the text and its end", {text}, true, false, 6},
        {"bytes after the end", trailing, true, false, 26},
        {"nothing", {}, true, true, 0},
        {"a text without its end", {"V1.20"}, true, true, 5},
        {"the whole wait, an end among it", {text + std::string(27, 'y')}, false, false, 33},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        form->RxStoreMode = 1;
        form->RxCount = 0;
        std::thread module([&] {
            for (const std::string& piece : r.pieces) {
                pty.Send(piece);
                std::this_thread::sleep_for(std::chrono::milliseconds(4));
            }
        });
        EXPECT_EQ(form->WaitForText(600, kFirmwareReplyWait), r.short_);
        module.join();
        EXPECT_EQ(form->TimeoutFlag, r.timedOut);
        EXPECT_EQ(form->RxCount, r.received);
        EXPECT_FALSE(form->Timer1.Enabled());
        // What came after the wait is not this row's.
        app.RunUntil([] { return false; }, 50);
    }
}

TEST_F(WaitsTest, WaitForAnyByteEndsOnTheFlag) {
    form->RxFlag = false;
    pty.Send("\x5A");
    EXPECT_FALSE(form->WaitForAnyByte(3000));
    EXPECT_EQ(form->LastRxByte, 0x5A);
    // Cleared so that the byte just received cannot end the second wait.
    form->RxFlag = false;
    EXPECT_TRUE(form->WaitForAnyByte(100));
}

// The first two bytes are skipped and at most 256 copied: 10 bytes give 8, 300 give 256, and 2 or
// none leave the buffer alone.
TEST_F(WaitsTest, MessagesFillTheBufferFromTheirThirdByte) {
    struct Row {
        std::size_t length;
        std::size_t copied;
    };
    for (const Row& r : {Row{258, 256}, Row{300, 256}, Row{10, 8}, Row{2, 0}, Row{0, 0}}) {
        SCOPED_TRACE(r.length);
        form->RxBuffer.fill(0xAA);
        form->RxCount = 17;
        form->LastRxByte = 9;
        form->RxFlag = false;
        std::string msg;
        for (std::size_t i = 0; i < r.length; ++i) msg.push_back(static_cast<char>(i));
        form->Serial1Message(form->Serial1.get(), msg);
        EXPECT_TRUE(form->RxFlag);
        EXPECT_EQ(form->RxCount, 17);
        EXPECT_EQ(form->LastRxByte, 9);
        // Message byte i holds i, so place i gets i + 2, wrapping to 0 at place 254; places not
        // copied keep 0xAA.
        for (std::size_t i = 0; i < 256; ++i)
            ASSERT_EQ(form->RxBuffer[i], i < r.copied ? static_cast<std::uint8_t>(i + 2) : 0xAA) << i;
    }
}

TEST_F(WaitsTest, ABlockReplyArrivesAsOneMessage) {
    form->Serial1->SetRxEventMode(rxMessage);
    form->RxFlag = false;
    // The explicit length keeps the zero byte, which would otherwise end the literal.
    std::string block("\xFF\x00", 2);
    // The data runs through 0xFF and 0x00, the start and end characters themselves, and must still
    // arrive unsplit.
    for (int i = 0; i < 256; ++i) block.push_back(static_cast<char>(255 - i));
    pty.Send(block);
    EXPECT_FALSE(form->WaitForAnyByte(3000));
    EXPECT_EQ(form->RxBuffer[0], 255);
    EXPECT_EQ(form->RxBuffer[255], 0);
}

TEST_F(WaitsTest, LockAndUnlock) {
    // DownLoad is checked apart from these nine because unlocking restores it only while the port
    // is open.
    auto lockedParts = [&] {
        return std::vector<bool>{form->MFile.Enabled(),  form->MEdit.Enabled(),  form->MCOM.Enabled(),
                                 form->MIModus.Enabled(), form->MInfo.Enabled(), form->AGroup.Enabled(),
                                 form->A3Group.Enabled(), form->BGroup.Enabled(), form->ProgGroup.Enabled()};
    };
    form->DownLoad.SetEnabled(true);
    form->LockWindow();
    EXPECT_EQ(lockedParts(), std::vector<bool>(9, false));
    EXPECT_FALSE(form->DownLoad.Enabled());
    form->UnlockWindow();
    EXPECT_EQ(lockedParts(), std::vector<bool>(9, true));
    EXPECT_TRUE(form->DownLoad.Enabled()) << "the port is open";

    form->Serial1->SetActive(false);
    form->LockWindow();
    form->UnlockWindow();
    EXPECT_FALSE(form->DownLoad.Enabled()) << "the port is closed";
}

}  // namespace
}  // namespace kx::test
