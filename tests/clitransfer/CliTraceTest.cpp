// The --trace lines: one per write, received bytes joined until a write or
// a pause comes between them.
#include "cli/CliTrace.h"
#include "platform/Application.h"

#include <gtest/gtest.h>

#include <sstream>

namespace kx::cli {
namespace {

using D = TTraceDirection;

TEST(CliTrace, OneLinePerWriteAndPerRunOfReceivedBytes) {
    std::ostringstream out;
    std::vector<std::string> lines;
    {
        TCliTrace trace(out);
        const long long t0 = TApplication::NowMs();  // the trace's own start is at or before this
        const std::uint8_t header[] = {0x50, 0x00, 0x2A}, ack = 0x06, end = 0x00, a = 0xFF, b = 0x00, c = 0x7F;
        trace.Add(D::Sent, header, t0 + 5);
        trace.Add(D::Received, {&ack, 1}, t0 + 9);
        trace.Add(D::Sent, {&end, 1}, t0 + 10);  // a write ends the run of received bytes
        trace.Add(D::Sent, {&end, 1}, t0 + 10);  // and is a line of its own
        trace.Add(D::Received, {&a, 1}, t0 + 30);
        trace.Add(D::Received, {&b, 1}, t0 + 30 + TCliTrace::kReceiveGapMs);
        trace.Add(D::Received, {&c, 1}, t0 + 31 + 2 * TCliTrace::kReceiveGapMs);  // after a pause: a new line
    }  // the last run is written when the trace ends
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line);) lines.push_back(line.substr(line.find_first_of("-<")));
    EXPECT_EQ(lines, (std::vector<std::string>{"-> 50 00 2A", "<- 06", "-> 00", "-> 00", "<- FF 00", "<- 7F"}));
}

TEST(CliTrace, LineHoldsTheTimeSinceTheStart) {
    const std::uint8_t bytes[] = {0x0A, 0xFF};
    EXPECT_EQ(TraceLine(1234, D::Received, bytes), "  1234 <- 0A FF");
    EXPECT_EQ(TraceLine(0, D::Sent, {}), "     0 ->");
}

}  // namespace
}  // namespace kx::cli
