// --trace: every byte the program sends and receives, one line per chunk:
// milliseconds since the start, "->" (sent) or "<-" (received), hex bytes.
#pragma once

#include "serial/Quorlan_Serial2.h"

#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>
#include <vector>

namespace kx::cli {

// "    12 -> 50 00 2A"
std::string TraceLine(long long msSinceStart, TTraceDirection direction, std::span<const std::uint8_t> bytes);

// Each write is one chunk; bytes read one after the other (no write between
// them and no pause longer than kReceiveGapMs) form one chunk.
class TCliTrace {
public:
    static constexpr long long kReceiveGapMs = 20;

    explicit TCliTrace(std::ostream& out);
    ~TCliTrace();
    TCliTrace(const TCliTrace&) = delete;
    TCliTrace& operator=(const TCliTrace&) = delete;

    // Traces port from now on. The trace must outlive the port's use.
    void Attach(TSerial& port);
    void Add(TTraceDirection direction, std::span<const std::uint8_t> bytes, long long timeMs);
    // Writes the chunk being collected.
    void Flush();

private:
    std::ostream& out_;
    long long start_;
    TTraceDirection direction_ = TTraceDirection::Received;
    long long chunkStart_ = 0;
    long long last_ = 0;
    std::vector<std::uint8_t> chunk_;
};

}  // namespace kx::cli
