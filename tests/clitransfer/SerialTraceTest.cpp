// The serial component's trace: every write as made, every byte read, in
// order, with its direction and a time.
#include "serial/Quorlan_Serial2.h"

#include "PtyPair.h"
#include "platform/HeadlessApplication.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace kx {
namespace {

// Opens a serial port on a pseudo-terminal pair, exchanges a few bytes with the other end and
// collects each OnTrace call as one entry for checking after the port is closed. The environment
// variable ties port 3 to the pair's slave path until the end of the test.
struct Traced {
    TTraceDirection Direction;
    std::vector<std::uint8_t> Bytes;
    long long TimeMs;
};

TEST(SerialTrace, SeesWritesAsMadeAndEveryByteReadInOrder) {
    test::PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    setenv(kPortsEnvVar, ("3=" + pty.SlavePath()).c_str(), 1);
    THeadlessApplication app;
    TSerial serial(app);
    serial.SetNotifyErrors(neNone);
    serial.SetPort(3);
    std::vector<Traced> seen;
    // The span does not own its bytes, so they are copied into the entry, which outlives the call.
    serial.OnTrace = [&](TTraceDirection d, std::span<const std::uint8_t> b, long long t) {
        seen.push_back({d, {b.begin(), b.end()}, t});
    };

    serial.WriteByte(0x41);  // closed port: nothing goes out, nothing is traced
    EXPECT_TRUE(seen.empty());

    const long long start = TApplication::NowMs();
    serial.SetActive(true);
    ASSERT_TRUE(serial.Active());
    // The explicit length keeps the zero byte; without it the string would end after 0x50.
    serial.WriteString(std::string("\x50\x00\x2A", 3));
    serial.WriteByte(0x7F);
    EXPECT_EQ(pty.Receive(4, 2000), std::string("\x50\x00\x2A\x7F", 4));
    pty.Send(std::string("\x06\x00", 2));
    // Both bytes must be waiting first, or the read loop could stop early and leave fewer than
    // four entries.
    ASSERT_TRUE(app.RunUntil([&] { return serial.RxWaiting() >= 2; }, 2000));
    std::uint8_t b = 0;
    while (serial.ReadByte(b) == 1) {
    }
    serial.SetActive(false);
    unsetenv(kPortsEnvVar);

    // Two writes of 3 and 1 bytes give two entries; two single-byte reads give two more.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].Direction, TTraceDirection::Sent);
    EXPECT_EQ(seen[0].Bytes, (std::vector<std::uint8_t>{0x50, 0x00, 0x2A}));
    EXPECT_EQ(seen[1].Direction, TTraceDirection::Sent);
    EXPECT_EQ(seen[1].Bytes, (std::vector<std::uint8_t>{0x7F}));
    EXPECT_EQ(seen[2].Direction, TTraceDirection::Received);
    EXPECT_EQ(seen[2].Bytes, (std::vector<std::uint8_t>{0x06}));
    EXPECT_EQ(seen[3].Direction, TTraceDirection::Received);
    EXPECT_EQ(seen[3].Bytes, (std::vector<std::uint8_t>{0x00}));
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_GE(seen[i].TimeMs, start);
        if (i > 0) {
            EXPECT_GE(seen[i].TimeMs, seen[i - 1].TimeMs);
        }
    }
}

}  // namespace
}  // namespace kx
