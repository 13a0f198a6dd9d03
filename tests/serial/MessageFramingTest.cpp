/*
 * Checks the state machine that cuts a byte stream into messages. A start character opens a
 * message, the end character begins a count of appended bytes, and the text, start and end
 * included, is delivered when the count is used up. The state lives in the caller's
 * TMessageFraming, so a message may be spread over several calls. The same cases go through the
 * single-byte and the block function, which must agree on the messages and on the state left
 * behind. The single-byte function then serves as the measure for the estimate of bytes still
 * needed.
 */
#include "serial/MessageFraming.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

namespace kx {
namespace {

// Built byte by byte because the frames contain 0x00, at which a string made from a plain literal
// would end.
std::string Bytes(std::initializer_list<int> v) {
    std::string s;
    for (int b : v) s.push_back(static_cast<char>(b));
    return s;
}

std::string Repeat(int b, int n) { return std::string(static_cast<std::size_t>(n), static_cast<char>(b)); }

// append is the number of bytes that follow the end character; messages holds the deliveries in
// order, with their start, end and appended bytes.
struct FramingCase {
    const char* name;
    int start, end, append;
    std::string input;
    std::vector<std::string> messages;
};

// Feeds the whole input, collecting every delivered message.
std::vector<std::string> Feed(TMessageFraming& f, const FramingCase& c) {
    // The text is copied at each delivery, as the next start character overwrites it in f.
    std::vector<std::string> out;
    for (char ch : c.input)
        if (FrameMessageByte(f, static_cast<std::uint8_t>(c.start), static_cast<std::uint8_t>(c.end),
                             static_cast<std::uint16_t>(c.append), static_cast<std::uint8_t>(ch)))
            out.push_back(f.MessageText);
    return out;
}

TEST(MessageFraming, CasesFromTheModuleSettingsAndTheEdges) {
    const std::string block = Bytes({0xFF, 0x00}) + Repeat(0x55, 256);
    // Data bytes that look like start and end characters.
    std::string tricky = Bytes({0xFF, 0x00});
    // The bytes alternate 0x00, 0xFF, so the first appended byte already equals the end character
    // and the next one the start. A machine that still tested for them would restart or finish
    // early.
    for (int i = 0; i < 256; ++i) tricky.push_back(static_cast<char>(i % 2 ? 0xFF : 0x00));

    // In "two messages in a row" the append count is 1: 0x99 completes the first message, 0x77
    // falls between messages and is dropped, and the closing 0x03 equals the end character but
    // counts as the appended byte. The last case stops at 255 of 256 appended bytes, one short of
    // delivery.
    const std::vector<FramingCase> cases = {
        {"leading byte dropped, one 258-byte block", 0xFF, 0x00, 256, Bytes({0x41}) + block, {block}},
        {"bytes after the block dropped until the next start", 0xFF, 0x00, 256, block + Bytes({0x12, 0x00, 0x34}),
         {block}},
        {"start and end characters among the appended bytes are data", 0xFF, 0x00, 256, tricky, {tricky}},
        {"end character before any start is dropped", 2, 3, 0, Bytes({3, 0x41, 2, 0x42, 3}), {Bytes({2, 0x42, 3})}},
        {"append count 0 delivers at the end character", 2, 3, 0, Bytes({2, 0x41, 0x42, 3}),
         {Bytes({2, 0x41, 0x42, 3})}},
        {"a new start restarts a message being collected", 2, 3, 0, Bytes({2, 0x41, 2, 0x42, 3}),
         {Bytes({2, 0x42, 3})}},
        {"end character after a delivered message is dropped", 2, 3, 0, Bytes({2, 3, 3, 0x41}), {Bytes({2, 3})}},
        {"two messages in a row", 2, 3, 1, Bytes({2, 0x41, 3, 0x99, 0x77, 2, 3, 0x03}),
         {Bytes({2, 0x41, 3, 0x99}), Bytes({2, 3, 0x03})}},
        {"start equal to end: the start test wins", 0x7E, 0x7E, 0, Bytes({0x7E, 0x41, 0x7E}), {}},
        {"unfinished message is not delivered", 0xFF, 0x00, 256, Bytes({0xFF, 0x00}) + Repeat(1, 255), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMessageFraming f;
        // f keeps the state after the whole input and is the reference for every chunk size below.
        EXPECT_EQ(Feed(f, c), c.messages);
        // Chunks of every size, as reads return them, frame the same
        // messages and leave the same state.
        for (std::size_t chunk = 1; chunk <= c.input.size(); ++chunk) {
            SCOPED_TRACE("chunks of " + std::to_string(chunk));
            TMessageFraming g;
            std::vector<std::string> got;
            const auto* data = reinterpret_cast<const std::uint8_t*>(c.input.data());
            for (std::size_t at = 0; at < c.input.size(); at += chunk) {
                std::span<const std::uint8_t> bytes(data + at, std::min(chunk, c.input.size() - at));
                // One call stops at a completed message and returns the bytes it used, so a chunk
                // holding two messages takes more than one round.
                while (!bytes.empty()) {
                    bool complete = false;
                    const std::size_t n = FrameMessageBytes(g, static_cast<std::uint8_t>(c.start),
                                                            static_cast<std::uint8_t>(c.end),
                                                            static_cast<std::uint16_t>(c.append), bytes, complete);
                    // A call that used nothing would leave the span as it was and the loop would
                    // never end.
                    ASSERT_GT(n, 0u);
                    if (complete) got.push_back(g.MessageText);
                    bytes = bytes.subspan(n);
                }
            }
            EXPECT_EQ(got, c.messages);
            // The state is compared too, since the unfinished case delivers nothing and would
            // otherwise hide a wrong count.
            EXPECT_EQ(g.MessageState, f.MessageState);
            EXPECT_EQ(g.AppendRemaining, f.AppendRemaining);
            EXPECT_EQ(g.MessageText, f.MessageText);
        }
    }
}

TEST(MessageFraming, TextStaysAfterDeliveryUntilTheNextStart) {
    TMessageFraming f;
    for (std::uint8_t b : {2, 0x41, 3}) FrameMessageByte(f, 2, 3, 0, b);
    EXPECT_EQ(f.MessageState, msComplete);
    // A byte outside a message is dropped without touching the delivered text; only the start
    // character below replaces it.
    FrameMessageByte(f, 2, 3, 0, 0x42);
    EXPECT_EQ(f.MessageText, Bytes({2, 0x41, 3}));
    FrameMessageByte(f, 2, 3, 0, 2);
    EXPECT_EQ(f.MessageText, Bytes({2}));
    EXPECT_EQ(f.MessageState, msCollecting);
}

// What the event thread waits for before handing bytes over: exact for the
// module's block frame, and never more than a message really needs.
TEST(MessageFraming, BytesStillNeededForAMessage) {
    TMessageFraming f;
    // Before any start: 1 start + 1 end + 256 appended. After the end character and ten data
    // bytes, 256 - 10 = 246 remain.
    EXPECT_EQ(MessageBytesStillNeeded(f, 256), 258u);
    FrameMessageByte(f, 0xFF, 0x00, 256, 0xFF);
    EXPECT_EQ(MessageBytesStillNeeded(f, 256), 257u);
    FrameMessageByte(f, 0xFF, 0x00, 256, 0x00);
    for (int i = 0; i < 10; ++i) FrameMessageByte(f, 0xFF, 0x00, 256, 0x55);
    EXPECT_EQ(MessageBytesStillNeeded(f, 256), 246u);

    // The fixed seed makes the stream the same on every run, so a failure can be repeated from the
    // append count and position it prints.
    std::uint32_t seed = 7;
    for (std::uint16_t append : {0, 1, 3, 256}) {
        TMessageFraming g;
        std::vector<std::uint8_t> stream(20000);
        for (auto& b : stream) {
            seed = seed * 1664525u + 1013904223u;
            b = std::uint8_t((seed >> 24) % 5);  // start 1 and end 2 often
        }
        for (std::size_t at = 0; at < stream.size(); ++at) {
            const std::uint32_t needed = MessageBytesStillNeeded(g, append);
            // The copy runs ahead to the next delivery while g advances one byte per round, so the
            // estimate is tested from every state the stream reaches.
            TMessageFraming probe = g;
            std::size_t fed = 0;
            for (std::size_t k = at; k < stream.size(); ++k) {
                ++fed;
                if (FrameMessageByte(probe, 1, 2, append, stream[k])) {
                    // The estimate is a lower bound: bytes before a start, or data before the end
                    // character, can make the real count larger, never smaller.
                    ASSERT_GE(fed, needed) << "append " << append << " at " << at;
                    break;
                }
            }
            FrameMessageByte(g, 1, 2, append, stream[at]);
        }
    }
}

}  // namespace
}  // namespace kx
