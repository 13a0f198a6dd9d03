// Framing of received bytes into messages: a start character, the bytes up
// to and including the end character, then a fixed number of further bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace kx {

enum TMessageState : std::uint8_t { msIdle = 0, msCollecting = 1, msAppending = 2, msComplete = 3 };

struct TMessageFraming {
    std::uint8_t MessageState = msIdle;
    std::uint16_t AppendRemaining = 0;
    std::string MessageText;  // kept after delivery; the next start replaces it
};

// Feeds one byte; returns true when it completed a message (then
// f.MessageText holds it).
bool FrameMessageByte(TMessageFraming& f, std::uint8_t startChar, std::uint8_t endChar,
                      std::uint16_t appendCount, std::uint8_t b);

// Feeds bytes up to the first completed message; returns how many it took
// and sets complete when the last of them completed one. The same as
// feeding them one at a time, but a message's appended bytes go in at once.
std::size_t FrameMessageBytes(TMessageFraming& f, std::uint8_t startChar, std::uint8_t endChar,
                              std::uint16_t appendCount, std::span<const std::uint8_t> bytes, bool& complete);

// The fewest further bytes that can complete a message from this state:
// handing the bytes over before that many have come cannot deliver one.
std::uint32_t MessageBytesStillNeeded(const TMessageFraming& f, std::uint16_t appendCount);

}  // namespace kx
