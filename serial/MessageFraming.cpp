/*
 * Cuts a byte stream into messages made of a start character, text up to an end character and a
 * fixed number of appended bytes. Progress lives in the caller's TMessageFraming, so a message may
 * span several calls. The block function copies runs of appended bytes itself and leaves every
 * change of MessageState to the single-byte one.
 */
#include "MessageFraming.h"

#include <algorithm>

namespace kx {

bool FrameMessageByte(TMessageFraming& f, std::uint8_t startChar, std::uint8_t endChar,
                      std::uint16_t appendCount, std::uint8_t b) {
    const char c = static_cast<char>(b);
    if (f.MessageState == msAppending) {
        // Appended bytes are data, whatever their value.
        f.MessageText.push_back(c);
        if (f.AppendRemaining > 0) --f.AppendRemaining;
        if (f.AppendRemaining == 0) {
            f.MessageState = msComplete;
            return true;
        }
        return false;
    }
    // Tested before the end character, so a start character inside unfinished text discards it and
    // begins again; the two characters must therefore differ.
    if (b == startChar) {
        f.MessageText.assign(1, c);
        f.MessageState = msCollecting;
        return false;
    }
    if (f.MessageState == msCollecting) {
        f.MessageText.push_back(c);
        if (b != endChar) return false;
        if (appendCount == 0) {
            f.MessageState = msComplete;
            return true;
        }
        f.AppendRemaining = appendCount;
        f.MessageState = msAppending;
        return false;
    }
    return false;  // outside a message: dropped
}

std::size_t FrameMessageBytes(TMessageFraming& f, std::uint8_t startChar, std::uint8_t endChar,
                              std::uint16_t appendCount, std::span<const std::uint8_t> bytes, bool& complete) {
    complete = false;
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (f.MessageState == msAppending && f.AppendRemaining > 1) {
            // All but the last appended byte: data that cannot end the message.
            const std::size_t n = std::min<std::size_t>(f.AppendRemaining - 1u, bytes.size() - i);
            f.MessageText.append(reinterpret_cast<const char*>(bytes.data() + i), n);
            f.AppendRemaining = static_cast<std::uint16_t>(f.AppendRemaining - n);
            i += n;
            continue;
        }
        if (FrameMessageByte(f, startChar, endChar, appendCount, bytes[i++])) {
            complete = true;
            break;
        }
    }
    // After a complete message, bytes from i on are unread and must be passed in again.
    return i;
}

// A minimum, since the text length is unknown: with appendCount 2 it is 4 before a start, 3 while
// collecting.
std::uint32_t MessageBytesStillNeeded(const TMessageFraming& f, std::uint16_t appendCount) {
    switch (f.MessageState) {
    case msAppending: return f.AppendRemaining > 0 ? f.AppendRemaining : 1u;
    case msCollecting: return 1u + appendCount;  // the end character, then the appended bytes
    default: return 2u + appendCount;            // start and end characters too
    }
}

}  // namespace kx
