/*
 * Collects the bytes reported by a serial port into chunks and writes each chunk as one line of
 * text. The port's callback feeds Add, which decides whether bytes continue the current chunk, and
 * Flush prints and empties it.
 */
#include "CliTrace.h"

#include "platform/Application.h"

#include <cstdio>
#include <ostream>

namespace kx::cli {

std::string TraceLine(long long msSinceStart, TTraceDirection direction, std::span<const std::uint8_t> bytes) {
    char head[32];
    std::snprintf(head, sizeof head, "%6lld %s", msSinceStart, direction == TTraceDirection::Sent ? "->" : "<-");
    std::string line = head;
    line.reserve(line.size() + bytes.size() * 3);
    static const char kHex[] = "0123456789ABCDEF";
    // High half first: 0x2A gives " 2A".
    for (std::uint8_t b : bytes) {
        line += ' ';
        line += kHex[b >> 4];
        line += kHex[b & 0x0F];
    }
    return line;
}

TCliTrace::TCliTrace(std::ostream& out) : out_(out), start_(TApplication::NowMs()) {}

TCliTrace::~TCliTrace() { Flush(); }

void TCliTrace::Attach(TSerial& port) {
    // The callback holds this object's address, which is why the class cannot be copied.
    port.OnTrace = [this](TTraceDirection d, std::span<const std::uint8_t> bytes, long long t) { Add(d, bytes, t); };
}

void TCliTrace::Add(TTraceDirection direction, std::span<const std::uint8_t> bytes, long long timeMs) {
    // The pause is measured from the last bytes, not from the chunk's start: reads at 0, 15 and 30
    // ms form one chunk, stamped 0.
    const bool joins = !chunk_.empty() && direction == TTraceDirection::Received &&
                       direction_ == TTraceDirection::Received && timeMs - last_ <= kReceiveGapMs;
    if (!joins) {
        Flush();
        direction_ = direction;
        chunkStart_ = timeMs;
    }
    chunk_.insert(chunk_.end(), bytes.begin(), bytes.end());
    last_ = timeMs;
    // A write is complete at once, so it is not held back; received bytes wait for the next chunk
    // or a Flush.
    if (direction == TTraceDirection::Sent) Flush();
}

void TCliTrace::Flush() {
    if (chunk_.empty()) return;
    out_ << TraceLine(chunkStart_ - start_, direction_, chunk_) << '\n';
    out_.flush();
    chunk_.clear();
}

}  // namespace kx::cli
