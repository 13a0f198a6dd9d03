/*
 * Drives TSerial over a pseudo-terminal: the test plays the device on the master while the
 * component opens the slave as COM3. The fixture maps that number through an environment variable
 * and builds a closed component. A test then sets properties, calls Open and has to run the
 * application loop, because events are delivered there. Received bytes reach the loop by a
 * descriptor watch or by a hand-over from the event thread, and the suite runs once for each way.
 * NotifyErrors decides whether an error shows a message or calls OnError; the fixture starts with
 * neNone, which does neither.
 */
#include "serial/Quorlan_Serial2.h"

#include "ProbePort.h"
#include "PtyPair.h"
#include "platform/HeadlessApplication.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace kx {
namespace {

// The headless loop with or without its own wait on the port: without it,
// the event thread hands received bytes over, as under a toolkit that does
// not watch descriptors.
class TReceiverApplication : public THeadlessApplication {
public:
    explicit TReceiverApplication(bool uiThreadWaits) : uiThreadWaits_(uiThreadWaits) {}
    // Returning false without calling the base tells the component that nothing watches the
    // descriptor, which is what selects the hand-over from the event thread.
    bool WatchDescriptor(int fd, std::function<TDescriptorWait()> onReady) override {
        return uiThreadWaits_ && THeadlessApplication::WatchDescriptor(fd, std::move(onReady));
    }

private:
    bool uiThreadWaits_;
};

// One module-like port on a pseudo-terminal, known as COM3; every case runs
// with either receiver.
class SerialTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        ASSERT_TRUE(pty.Ok());
        // Gives two entries, 3 for the slave and 9 for a path that does not exist. The last
        // argument replaces a value already in the environment, so a setting of the machine cannot
        // leak into the tests.
        setenv(kPortsEnvVar, ("3=" + pty.SlavePath() + ",9=/nonexistent/ttyNone").c_str(), 1);
        serial = std::make_unique<TSerial>(app);
        // Opening a pseudo-terminal fails on the modem lines, and with dialogs on that would add
        // messages the tests count.
        serial->SetNotifyErrors(neNone);
        serial->SetPort(3);
    }
    // The environment belongs to the whole process, so the mapping is removed before another test
    // can see it.
    void TearDown() override { unsetenv(kPortsEnvVar); }

    // A failed ASSERT here leaves only this helper, not the test that called it, which then runs
    // on with a closed port.
    void Open() {
        serial->SetActive(true);
        ASSERT_TRUE(serial->Active()) << "errno " << serial->ErrorCode();
    }
    // Bytes sent by the device and now waiting in the receive queue.
    bool WaitForQueued(int n) {
        // Runs the loop while it waits, so events may be delivered meanwhile. A test that has set
        // a handler which reads cannot count on n bytes staying queued.
        return app.RunUntil([&] { return serial->RxWaiting() >= n; }, 2000);
    }
    std::vector<std::string> MessageTexts() const {
        std::vector<std::string> v;
        for (auto& m : app.Messages) v.push_back(m.Text);
        return v;
    }

    // The order of these three matters. Members are destroyed in reverse, so the component goes
    // first, while the application it was built with and the device still exist.
    test::PtyPair pty;
    TReceiverApplication app{GetParam()};
    std::unique_ptr<TSerial> serial;
};

INSTANTIATE_TEST_SUITE_P(Receivers, SerialTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "UiThreadWaits" : "EventThreadHandsOver";
                         });

TEST_P(SerialTest, InitialValues) {
    // A fresh component is needed, since SetUp has already changed the port number and
    // NotifyErrors of the shared one.
    TSerial s(app);
    EXPECT_EQ(s.Port(), 1);
    EXPECT_EQ(s.Baudrate(), 9600);
    EXPECT_EQ(s.Parity(), paNone);
    EXPECT_EQ(s.DataBits(), d7bit);
    EXPECT_EQ(s.StopBits(), st1bit);
    EXPECT_EQ(s.RxQueueSize(), 1024);
    EXPECT_EQ(s.TxQueueSize(), 1024);
    EXPECT_EQ(s.FlowMode(), fcNone);
    EXPECT_TRUE(s.CheckParity());
    EXPECT_EQ(s.RxEventMode(), rxNormal);
    EXPECT_EQ(s.MessageStartChar(), 2);
    EXPECT_EQ(s.MessageEndChar(), 3);
    EXPECT_EQ(s.MessageAppendCount(), 0);
    EXPECT_EQ(s.NotifyErrors(), neDialog);
    EXPECT_EQ(s.ErrorCode(), 0);
    EXPECT_TRUE(s.WaitOnTxFull());
    EXPECT_EQ(s.Timeout(), 10000u);
    EXPECT_TRUE(s.WaitTxComplete());
    EXPECT_FALSE(s.Active());
    EXPECT_FALSE(s.OnRxData);
}

TEST_P(SerialTest, OpensRawWithTheSettingsAndClosesAgain) {
    // These are set while the port is closed, so this checks that Open applies stored settings.
    // The next two tests change them on an open port.
    serial->SetBaudrate(57600);
    serial->SetDataBits(d8bit);
    serial->SetCheckParity(false);
    Open();
    EXPECT_EQ(serial->DevicePath(), pty.SlavePath());
    test::LineSettings ls;
    ASSERT_TRUE(test::ReadLineSettings(pty.Master(), ls));
    EXPECT_EQ(ls.Speed, 57600u);
    EXPECT_EQ(ls.DataBits, 8);
    EXPECT_FALSE(ls.ParityOn);
    EXPECT_FALSE(ls.TwoStopBits);
    EXPECT_FALSE(ls.RtsCts);
    EXPECT_TRUE(ls.Raw);
    // A pseudo-terminal has no modem lines: the attempts failed, silently.
    EXPECT_NE(serial->ErrorCode(), 0);
    EXPECT_TRUE(app.Messages.empty());

    serial->SetActive(false);
    EXPECT_FALSE(serial->Active());
    EXPECT_EQ(serial->DevicePath(), "");
    // The device is free again.
    EXPECT_EQ(ProbeComDevice(pty.SlavePath()), 0);
}

TEST_P(SerialTest, EveryValidRateReachesTheDevice) {
    Open();
    for (std::int32_t rate : {110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000, 57600, 115200,
                              128000, 256000}) {
        SCOPED_TRACE(rate);
        serial->SetBaudrate(rate);
        ASSERT_TRUE(serial->Active());
        test::LineSettings ls;
        ASSERT_TRUE(test::ReadLineSettings(pty.Master(), ls));
        // The speed is read back as a plain number, so rates without a termios constant of their
        // own, such as 14400, are compared exactly.
        EXPECT_EQ(ls.Speed, static_cast<unsigned>(rate));
    }
    EXPECT_TRUE(app.Messages.empty());
}

TEST_P(SerialTest, LineFormatsReachTheDevice) {
    // A pseudo-terminal always keeps 8 bits without parity enabled, so only
    // the other flags can be seen here.
    Open();
    // Mark and space both use the sticky parity flag and differ in the odd flag: set for mark,
    // clear for space. That is why the two checks below differ only in ParityOdd.
    serial->SetParity(paMark);
    serial->SetStopBits(st2bit);
    serial->SetFlowMode(fcRTS_CTS);
    test::LineSettings ls;
    ASSERT_TRUE(test::ReadLineSettings(pty.Master(), ls));
    EXPECT_TRUE(ls.ParityOdd && ls.ParitySticky);
    EXPECT_TRUE(ls.ParityCheck);
    EXPECT_TRUE(ls.TwoStopBits);
    EXPECT_TRUE(ls.RtsCts);
    EXPECT_FALSE(ls.XonXoffOut || ls.XonXoffIn);
    serial->SetParity(paSpace);
    serial->SetFlowMode(fcXON_XOF);
    serial->SetCheckParity(false);
    serial->SetStopBits(st1bit);
    ASSERT_TRUE(test::ReadLineSettings(pty.Master(), ls));
    EXPECT_TRUE(!ls.ParityOdd && ls.ParitySticky);
    EXPECT_FALSE(ls.ParityCheck);
    EXPECT_FALSE(ls.TwoStopBits);
    EXPECT_FALSE(ls.RtsCts);
    EXPECT_TRUE(ls.XonXoffOut && ls.XonXoffIn);
    EXPECT_EQ(serial->DeviceSettings().XonLim, 341);
    EXPECT_EQ(serial->DeviceSettings().XoffLim, 341);
    // Leaving XON/XOFF must clear both directions, and RTS/CTS must not come back from the earlier
    // setting.
    serial->SetFlowMode(fcNone);
    ASSERT_TRUE(test::ReadLineSettings(pty.Master(), ls));
    EXPECT_FALSE(ls.RtsCts || ls.XonXoffOut || ls.XonXoffIn);
}

TEST_P(SerialTest, PortWithoutDeviceStaysClosed) {
    for (sPorts p : {9, 200}) {  // a missing device, a number with no entry
        SCOPED_TRACE(p);
        serial->SetPort(p);
        serial->SetActive(true);
        EXPECT_FALSE(serial->Active());
        EXPECT_EQ(serial->ErrorCode(), ENOENT);
    }
    EXPECT_TRUE(app.Messages.empty());

    // Number 200 is still selected, so the same failure is now reported by dialog. Exactly one
    // message is expected, although the attempts above failed silently.
    serial->SetNotifyErrors(neDialog);
    serial->SetActive(true);
    ASSERT_EQ(app.Messages.size(), 1u);
    EXPECT_EQ(app.Messages[0].Text, SerialErrorText(ENOENT));
    EXPECT_EQ(app.Messages[0].Type, TMsgDlgType::mtError);
}

TEST_P(SerialTest, ABusyDeviceIsNotOpened) {
    Open();
    // Uses the same application and device as the first component. Being in the same process gives
    // it no right to share the port.
    TSerial second(app);
    second.SetNotifyErrors(neNone);
    second.SetPort(3);
    second.SetActive(true);
    EXPECT_FALSE(second.Active());
    EXPECT_EQ(second.ErrorCode(), EBUSY);
}

TEST_P(SerialTest, InvalidBaudrateIsRefusedWithADialog) {
    Open();
    // Three unread bytes serve as a marker: a reopen would purge them, so finding all three
    // afterwards shows that the refused value never touched the port.
    pty.Send("xyz");
    ASSERT_TRUE(WaitForQueued(3));
    serial->SetBaudrate(500);
    // The message appears although NotifyErrors is neNone: a refused property value is reported
    // regardless of that setting.
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Baudrate is not valid"});
    EXPECT_EQ(serial->Baudrate(), 9600);
    EXPECT_TRUE(serial->Active());
    EXPECT_EQ(serial->RxWaiting(), 3) << "the port was reopened";
}

// A reopen purges the receive queue, which shows whether a write reapplied.
TEST_P(SerialTest, WritingTheSameValueDoesNotReopenQueueSizesAlwaysDo) {
    Open();
    struct Row {
        const char* name;
        std::function<void(TSerial&)> write;
        bool reopens;
    };
    // The rows share one open port and run in order. Those that expect no reopen write the current
    // values, so they must stay ahead of the rows that change the same property: 9600 is no change
    // only until 57600 has been written.
    const std::vector<Row> rows = {
        {"Port", [](TSerial& s) { s.SetPort(3); }, false},
        {"Baudrate", [](TSerial& s) { s.SetBaudrate(9600); }, false},
        {"Parity", [](TSerial& s) { s.SetParity(paNone); }, false},
        {"DataBits", [](TSerial& s) { s.SetDataBits(d7bit); }, false},
        {"StopBits", [](TSerial& s) { s.SetStopBits(st1bit); }, false},
        {"FlowMode", [](TSerial& s) { s.SetFlowMode(fcNone); }, false},
        {"CheckParity", [](TSerial& s) { s.SetCheckParity(true); }, false},
        {"Timeout", [](TSerial& s) { s.SetTimeout(10000); }, false},
        {"stored-only properties", [](TSerial& s) {
             // The mode goes to rxMessage and back without the loop running in between, so the two
             // waiting bytes are not taken as part of a message.
             s.SetRxEventMode(rxMessage);
             s.SetMessageAppendCount(256);
             s.SetWaitTxComplete(false);
             s.SetRxEventMode(rxNormal);
         }, false},
        {"RxQueueSize", [](TSerial& s) { s.SetRxQueueSize(1024); }, true},
        {"TxQueueSize", [](TSerial& s) { s.SetTxQueueSize(1024); }, true},
        {"Baudrate changed", [](TSerial& s) { s.SetBaudrate(57600); }, true},
        {"Timeout changed", [](TSerial& s) { s.SetTimeout(500); }, true},
        {"Active true on an open port", [](TSerial& s) { s.SetActive(true); }, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        pty.Send("ab");
        ASSERT_TRUE(WaitForQueued(2));
        r.write(*serial);
        EXPECT_TRUE(serial->Active());
        EXPECT_EQ(serial->RxWaiting(), r.reopens ? 0 : 2);
        std::uint8_t b;
        // Empties the queue for the next row. Bytes left here would satisfy its wait at once and
        // raise its count from 2 to 4.
        while (serial->ReadByte(b) == 1) {
        }
    }
}

TEST_P(SerialTest, ClosedPortTransfersReportNotActive) {
    EXPECT_EQ(serial->RxWaiting(), 0);
    EXPECT_EQ(serial->TxWaiting(), 0);
    serial->SetNotifyErrors(neDialog);
    serial->WriteByte(0x41);
    serial->WriteString("abc");
    serial->SetModemLine(moDTR, true);
    // The 7 is a marker: a read that returns 0 must leave the caller's byte as it was.
    std::uint8_t b = 7;
    EXPECT_EQ(serial->ReadByte(b), 0);
    EXPECT_EQ(b, 7);
    // Two writes, one modem line and one read make four reports. The RxWaiting and TxWaiting calls
    // above add none; they just return 0 on a closed port.
    EXPECT_EQ(MessageTexts(), std::vector<std::string>(4, "The port is not active"));
    EXPECT_EQ(serial->ErrorCode(), 0) << "a dialog report leaves ErrorCode alone";

    app.Messages.clear();
    int errors = 0;
    // With neEvent the same failure takes the other path: ErrorCode is set, OnError is called once
    // and no message is shown.
    serial->SetNotifyErrors(neEvent);
    serial->OnError = [&](TSerial* s) {
        EXPECT_EQ(s, serial.get());
        ++errors;
    };
    serial->WriteByte(0x41);
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(serial->ErrorCode(), kErrPortNotActive);
    EXPECT_TRUE(app.Messages.empty());
}

TEST_P(SerialTest, WriteStringLongerThanTheQueueIsRefused) {
    Open();
    serial->SetNotifyErrors(neEvent);
    int errors = 0;
    serial->OnError = [&](TSerial*) { ++errors; };
    // One byte more than the default transmit queue of 1024. While WaitOnTxFull is on, such a
    // string is refused as a whole, not cut to fit.
    serial->WriteString(std::string(1025, 'x'));
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(serial->ErrorCode(), kErrStringTooLong);
    EXPECT_EQ(pty.Receive(1, 100), "") << "nothing may be written";

    serial->SetNotifyErrors(neDialog);
    serial->WriteString(std::string(1025, 'x'));
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"String too long for Tx buffer"});

    // Without WaitOnTxFull the length limit no longer applies, and all 1025 bytes must arrive.
    serial->SetWaitOnTxFull(false);
    serial->WriteString(std::string(1025, 'x'));
    EXPECT_EQ(pty.Receive(1025, 2000).size(), 1025u);
}

TEST_P(SerialTest, BytesTravelBothWays) {
    Open();
    serial->WriteByte(0xA5);
    // The length is given because the string starts with a zero byte. XON, XOFF, CR and LF are
    // included as the bytes a line that is not raw would swallow or change.
    serial->WriteString(std::string("\x00\xFF\x11\x13\r\n", 6));
    EXPECT_EQ(pty.Receive(7, 2000), std::string("\xA5\x00\xFF\x11\x13\r\n", 7));

    std::uint8_t b = 0;
    EXPECT_EQ(serial->ReadByte(b), 0) << "an empty queue returns at once";
    pty.Send(std::string("\x00\r\x03", 3));
    ASSERT_TRUE(WaitForQueued(3));
    std::string got;
    while (serial->ReadByte(b) == 1) got.push_back(static_cast<char>(b));
    EXPECT_EQ(got, std::string("\x00\r\x03", 3));
}

TEST_P(SerialTest, WritesThatDoNotFitAreSentLaterInOrder) {
    serial->SetTimeout(50);
    serial->SetWaitOnTxFull(false);
    Open();
    // Nobody reads the other end, so the pseudo-terminal fills up.
    std::string all;
    // Writes 40 blocks of 1000 bytes, each below the 1024 limit and each of one letter, so
    // neighbouring blocks that change places show up in the comparison.
    for (int i = 0; i < 40; ++i) {
        std::string chunk(1000, static_cast<char>('A' + i % 26));
        serial->WriteString(chunk);
        all += chunk;
    }
    // A write that could not finish counts as pending, not failed: ErrorCode is EINPROGRESS and
    // the remainder shows in TxWaiting.
    EXPECT_EQ(serial->ErrorCode(), EINPROGRESS) << "some write had to wait";
    EXPECT_GT(serial->TxWaiting(), 0);
    // The program's user-interface thread keeps handling its messages.
    std::string got;
    int idle = 0;
    // Gives up only after 100 empty reads in a row, about two seconds at 20 ms each. Any byte
    // received starts the count again, so a slow transfer is not cut off.
    while (got.size() < all.size() && idle < 100) {
        app.ProcessMessages();
        std::string part = pty.Receive(all.size() - got.size(), 20);
        idle = part.empty() ? idle + 1 : 0;
        got += part;
    }
    EXPECT_EQ(got.size(), all.size());
    // Compared inside EXPECT_TRUE so that a failure does not print two strings of 40000 bytes.
    EXPECT_TRUE(got == all) << "bytes lost or out of order";
}

TEST_P(SerialTest, EventsArriveOnTheUserInterfaceThreadOneAtATime) {
    const auto uiThread = std::this_thread::get_id();
    std::string received;
    int depth = 0, maxDepth = 0, events = 0;
    serial->OnRxData = [&](TSerial* s) {
        EXPECT_EQ(std::this_thread::get_id(), uiThread);
        EXPECT_EQ(s, serial.get());
        // Counts handlers that are running at the same moment. The first one runs the loop for 150
        // ms with "more" already sent, so an event started inside it would raise the depth to 2.
        // The event must instead come after the handler returns.
        maxDepth = std::max(maxDepth, ++depth);
        ++events;
        std::uint8_t b;
        while (s->ReadByte(b) == 1) received.push_back(static_cast<char>(b));
        // A handler that waits lets messages run; no second event may start.
        if (events == 1) {
            pty.Send("more");
            app.RunFor(150);
        }
        --depth;
    };
    Open();
    pty.Send("first");
    EXPECT_TRUE(app.RunUntil([&] { return received == "firstmore"; }, 3000)) << received;
    EXPECT_EQ(maxDepth, 1);
    EXPECT_GE(events, 2);
}

TEST_P(SerialTest, UnreadBytesDoNotRepeatTheEvent) {
    int events = 0;
    serial->OnRxData = [&](TSerial*) { ++events; };  // reads nothing
    Open();
    pty.Send("a");
    ASSERT_TRUE(app.RunUntil([&] { return events == 1; }, 2000));
    // The unread byte is still queued during these 200 ms. Were the event tied to a non-empty
    // queue instead of to new bytes, it would repeat here.
    app.RunFor(200);
    EXPECT_EQ(events, 1);
    pty.Send("b");
    EXPECT_TRUE(app.RunUntil([&] { return events == 2; }, 2000));
    EXPECT_EQ(serial->RxWaiting(), 2);
}

// The component takes what the device holds in one call and hands it out a
// byte at a time: what it holds counts as queued, a new byte still raises an
// event, and a reopen forgets what was held.
TEST_P(SerialTest, BytesTakenFromTheDeviceButNotYetReadStayQueued) {
    std::string got;
    int events = 0;
    serial->OnRxData = [&](TSerial* s) {
        ++events;
        std::uint8_t b;
        if (s->ReadByte(b) == 1) got.push_back(static_cast<char>(b));  // one byte per event
    };
    Open();
    pty.Send("abc");
    ASSERT_TRUE(app.RunUntil([&] { return events == 1; }, 2000));
    app.RunFor(100);
    EXPECT_EQ(got, "a");
    EXPECT_EQ(serial->RxWaiting(), 2);
    EXPECT_EQ(events, 1) << "held bytes are not new";

    pty.Send("d");
    // The second event reads "b" while "c" and "d" stay queued, and the loop below drains them in
    // order. A byte held by the component must come out before one still in the device.
    ASSERT_TRUE(app.RunUntil([&] { return events == 2; }, 2000)) << "a byte after held ones raises an event";
    std::uint8_t b;
    while (serial->ReadByte(b) == 1) got.push_back(static_cast<char>(b));
    EXPECT_EQ(got, "abcd");

    pty.Send("xyz");
    ASSERT_TRUE(app.RunUntil([&] { return events == 3; }, 2000));
    // The third event took "x", which leaves "yz" unread. The reopen has to forget those as well
    // as what the device holds.
    serial->SetActive(true);  // reopens
    EXPECT_EQ(serial->RxWaiting(), 0);
    EXPECT_EQ(serial->ReadByte(b), 0) << "bytes of the earlier open were handed out";
}

TEST_P(SerialTest, MessageModeDeliversFramedBlocks) {
    serial->SetRxEventMode(rxMessage);
    serial->SetMessageStartChar(0xFF);
    serial->SetMessageEndChar(0x00);
    // After the end character 256 more bytes belong to the message, so a block is 2 + 256 = 258
    // bytes long.
    serial->SetMessageAppendCount(256);
    std::vector<std::string> messages;
    int rxData = 0;
    serial->OnRxData = [&](TSerial*) { ++rxData; };
    serial->OnMessage = [&](TSerial*, const std::string& m) { messages.push_back(m); };
    Open();
    std::string block("\xFF\x00", 2);
    // The appended bytes run through every value, including 0xFF and 0x00. They must be taken by
    // count; looking for start or end characters among them would break the block.
    for (int i = 0; i < 256; ++i) block.push_back(static_cast<char>(i));
    // One byte before the start character and two after the block belong to no message. They are
    // dropped, and they raise no OnRxData either.
    pty.Send("\x41" + block + "\x12\x34");
    EXPECT_TRUE(app.RunUntil([&] { return !messages.empty(); }, 3000));
    app.RunFor(100);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], block);
    EXPECT_EQ(rxData, 0);
    EXPECT_EQ(serial->RxWaiting(), 0) << "trailing bytes are taken and dropped";
}

// Framed a read at a time: a block split over two reads is delivered once,
// two blocks in one read each reach the handler, and the trace holds every
// byte taken, in order.
TEST_P(SerialTest, MessageModeFramesBlocksAcrossAndWithinReads) {
    serial->SetRxEventMode(rxMessage);
    serial->SetMessageStartChar(0xFF);
    serial->SetMessageEndChar(0x00);
    serial->SetMessageAppendCount(256);
    std::vector<std::string> messages;
    std::string traced;
    serial->OnMessage = [&](TSerial*, const std::string& m) { messages.push_back(m); };
    serial->OnTrace = [&](TTraceDirection d, std::span<const std::uint8_t> b, long long) {
        if (d == TTraceDirection::Received) traced.append(reinterpret_cast<const char*>(b.data()), b.size());
    };
    Open();
    auto block = [](int fill) {
        std::string b("\xFF\x00", 2);
        // Shifts the values by fill, so the three blocks differ and a repeated or swapped one is
        // noticed, while each still holds every byte value.
        for (int i = 0; i < 256; ++i) b.push_back(static_cast<char>((i + fill) & 0xFF));
        return b;
    };
    const std::string first = block(0), second = block(1), third = block(2);
    // With 100 of 258 bytes in, the block has its start and end characters but still lacks 158
    // appended bytes, so no message may come yet.
    pty.Send(first.substr(0, 100));
    app.RunFor(50);
    EXPECT_TRUE(messages.empty());
    pty.Send(first.substr(100));
    ASSERT_TRUE(app.RunUntil([&] { return messages.size() == 1; }, 3000));
    pty.Send(second + third);
    ASSERT_TRUE(app.RunUntil([&] { return messages.size() == 3; }, 3000));
    EXPECT_EQ(messages, (std::vector<std::string>{first, second, third}));
    // The trace is collected apart from the framing and must hold 3 x 258 = 774 bytes, none
    // repeated for the block that came in two parts.
    EXPECT_EQ(traced, first + second + third);
}

// Bytes of a message still gathering when the mode goes back to normal are
// the normal handler's, none lost or doubled.
TEST_P(SerialTest, BytesOfAnUnfinishedMessageGoToTheNormalHandler) {
    serial->SetRxEventMode(rxMessage);
    serial->SetMessageStartChar(0xFF);
    serial->SetMessageEndChar(0x00);
    serial->SetMessageAppendCount(256);
    int messages = 0;
    std::string normal;
    serial->OnMessage = [&](TSerial*, const std::string&) { ++messages; };
    serial->OnRxData = [&](TSerial* s) {
        std::uint8_t b = 0;
        while (s->ReadByte(b) == 1) normal.push_back(static_cast<char>(b));
    };
    Open();
    // Only 5 of the 258 bytes arrive, so the message is still open when the mode changes. They
    // must then come ahead of "de" in the normal handler.
    pty.Send(std::string("\xFF\x00", 2) + "abc");
    app.RunFor(50);
    serial->SetRxEventMode(rxNormal);
    pty.Send("de");
    ASSERT_TRUE(app.RunUntil([&] { return normal.find("de") != std::string::npos; }, 3000));
    app.RunFor(50);
    EXPECT_EQ(messages, 0);
    EXPECT_EQ(normal, std::string("\xFF\x00", 2) + "abcde");
    EXPECT_EQ(serial->RxWaiting(), 0);
}

TEST_P(SerialTest, MessageModeWithoutHandlerLeavesBytesQueued) {
    serial->SetRxEventMode(rxMessage);
    Open();
    // Complete by the default framing, with start 2, end 3 and nothing appended. Since OnMessage
    // is not set, the bytes must be left for ReadByte and not be taken and lost.
    pty.Send("\x02xy\x03");
    ASSERT_TRUE(WaitForQueued(4));
    app.RunFor(150);
    EXPECT_EQ(serial->RxWaiting(), 4);
}

TEST_P(SerialTest, TransmitQueueEmptyIsReported) {
    int empties = 0;
    // The event marks the change from sending to empty. A port just opened has an empty queue too
    // but must not raise it.
    serial->OnTxEmpty = [&](TSerial*) { ++empties; };
    Open();
    app.RunFor(100);
    EXPECT_EQ(empties, 0) << "nothing was sent yet";
    serial->WriteString("hello");
    EXPECT_TRUE(app.RunUntil([&] { return empties == 1; }, 2000));
}

TEST_P(SerialTest, ClosingEndsThePendingWaitAndDropsLaterBytes) {
    int events = 0;
    serial->OnRxData = [&](TSerial* s) {
        ++events;
        std::uint8_t b;
        while (s->ReadByte(b) == 1) {
        }
    };
    Open();
    app.RunFor(100);  // the thread is waiting on the device now
    serial->SetActive(false);
    EXPECT_FALSE(serial->Active());
    // The pair keeps the slave open, so these bytes wait in the device after the component has
    // closed it. No event may come from them.
    pty.Send("late");
    app.RunFor(200);
    EXPECT_EQ(events, 0);
    // Reopening finds the device free and the thread working again.
    Open();
    pty.Send("x");
    EXPECT_TRUE(app.RunUntil([&] { return events == 1; }, 2000));
}

TEST_P(SerialTest, AnEventHandedOverBeforeCloseIsDropped) {
    int events = 0;
    std::vector<int> errors;
    // Needed for the last check: a stale handler calling ReadByte on the closed port would be
    // recorded through OnError.
    serial->SetNotifyErrors(neEvent);
    serial->OnError = [&](TSerial* s) { errors.push_back(s->ErrorCode()); };
    serial->OnRxData = [&](TSerial* s) {
        ++events;
        std::uint8_t b;
        s->ReadByte(b);
    };
    Open();
    pty.Send("x");
    // Sleeps instead of running the loop, which would deliver the event before the port is closed.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // handed over, not yet run
    serial->SetActive(false);
    app.RunFor(200);
    EXPECT_EQ(events, 0);
    // Looks for this one code because the failed modem lines of the open also land in the list, so
    // it need not be empty.
    EXPECT_EQ(std::count(errors.begin(), errors.end(), kErrPortNotActive), 0)
        << "no \"not active\" report from a stale event";
}

TEST_P(SerialTest, DestroyingWithAnEventPendingReleasesTheThread) {
    std::atomic<int> events{0};
    serial->OnRxData = [&](TSerial*) { ++events; };
    Open();
    pty.Send("x");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the thread waits in the hand-over
    serial.reset();  // must not wait forever for the handler, nor leave it behind
    // Runs the loop after the component is gone: a call still queued for it would show here.
    app.RunFor(100);
    EXPECT_EQ(events, 0);
}

TEST_P(SerialTest, DestroyingAnOpenPortFreesTheDevice) {
    Open();
    serial.reset();
    // A descriptor left open by the destructor would make the probe return EBUSY.
    EXPECT_EQ(ProbeComDevice(pty.SlavePath()), 0);
}

TEST_P(SerialTest, AHungUpDeviceIsReportedOnceAndTheComponentStaysUsable) {
    int errors = 0;
    serial->SetNotifyErrors(neEvent);
    serial->OnError = [&](TSerial*) { ++errors; };
    Open();
    errors = 0;  // the modem-line attempts on a pseudo-terminal
    pty.CloseMaster();  // the adapter is unplugged
    // The device stays gone for all of the 600 ms, so an error raised on each failed attempt would
    // count more than one.
    app.RunFor(600);
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(serial->ErrorCode(), EIO);
    serial->SetActive(false);
    EXPECT_FALSE(serial->Active());
}

TEST_P(SerialTest, ClosingSendsWhatIsPendingBeforeItDropsAnything) {
    // The last command of a stopped transfer is written just before the
    // port closes; the device must still get it.
    Open();
    serial->WriteByte(0x21);
    // Closes straight after the write, with no pass of the loop between them, so the close itself
    // has to let the byte out.
    serial->SetActive(false);
    EXPECT_EQ(pty.Receive(1, 2000), "\x21");
}

TEST_P(SerialTest, WhatCameInBeforeTheOpenIsDropped) {
    // A late reply to an earlier run waits in the device.
    pty.Send("stale");
    std::string got;
    serial->OnRxData = [&](TSerial* s) {
        std::uint8_t b;
        while (s->ReadByte(b) == 1) got.push_back(char(b));
    };
    Open();
    pty.Send("B");
    ASSERT_TRUE(app.RunUntil([&] { return !got.empty(); }, 2000));
    // Exactly "B" is expected: the open must discard what waited in the device, yet lose nothing
    // sent after it returned.
    EXPECT_EQ(got, "B");
}

TEST_P(SerialTest, AClosedPortLeavesNothingWatchedOnTheLoop) {
    Open();
    serial->SetActive(false);
    // A watch left on the closed descriptor would end this wait at once.
    bool due = false;
    const TimerId t = app.StartTimer(50, [&] { due = true; });
    // Waits for the next thing to handle, which should be the timer after 50 ms. If a leftover
    // watch woke it first, due would still be false.
    app.HandleMessage();
    // The callback refers to the local due, so the timer must not outlive this test.
    app.StopTimer(t);
    EXPECT_TRUE(due);
}

TEST_P(SerialTest, AHangUpIsRaisedOnce) {
    int hangUps = 0;
    // Raised although NotifyErrors is still neNone: a hang-up has its own event, apart from the
    // error reports.
    serial->OnHangUp = [&](TSerial*) { ++hangUps; };
    Open();
    pty.CloseMaster();
    ASSERT_TRUE(app.RunUntil([&] { return hangUps > 0; }, 2000));
    // However long the device stays gone.
    EXPECT_FALSE(app.RunUntil([&] { return hangUps > 1; }, 500));
}

}  // namespace
}  // namespace kx
