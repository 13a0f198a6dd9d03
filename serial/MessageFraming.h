// Framing of received bytes into messages: a start character, the bytes up
// to and including the end character, then a fixed number of further bytes.
#pragma once

#include <cstdint>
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

// The fewest further bytes that can complete a message from this state:
// handing the bytes over before that many have come cannot deliver one.
std::uint32_t MessageBytesStillNeeded(const TMessageFraming& f, std::uint16_t appendCount);

}  // namespace kx
