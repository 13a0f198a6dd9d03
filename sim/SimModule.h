// The module's side of every exchange: bytes in, replies out. No I/O here;
// the terminal, pacing and trace live in PtyLink.
#pragma once

#include "sim/SimOptions.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace kx {

struct SimReply {
    std::vector<std::uint8_t> Bytes;
    int DelayMs = 0;  // sent this long after the reply before it
};

struct SimOutput {
    std::vector<SimReply> Replies;
    bool HangUp = false;
    int HangUpAfterMs = -1;  // hang up this long from now
};

class TSimModule {
public:
    explicit TSimModule(const SimOptions& options);

    // One byte from the PC; replies and events are appended to out.
    void Receive(std::uint8_t b, SimOutput& out);

    // The PC closed the port or the line stayed quiet after a stop: any
    // exchange under way is abandoned. A stopped module answers again.
    void Reset();

    bool Muted() const { return muted_; }
    // An exchange is under way (a frame, a slot's data, a read).
    bool Busy() const { return state_ != State::Idle || reading_; }
    // The slot's data has reached the last byte of memory: the PC cuts the
    // slot there and may show its message before it closes the slot.
    bool AtMemoryEnd() const;
    std::span<const std::uint8_t> Memory() const { return memory_; }

    struct SlotInfo {
        int StartPage = 0;
        std::int32_t Length = 0;
        std::uint16_t Flags = 0;
        // Bytes the last download stored, its closing 00 included: a slot
        // whose data stopped early ends there, whatever its header said.
        std::int64_t Stored = 0;
    };
    const SlotInfo& Slot(int code) const { return slots_[code]; }
    std::array<std::uint8_t, 3> StoredPositions() const { return stored_; }

private:
    enum class State { Idle, Header, Data, ReadCode, Position };

    void Command(std::uint8_t b, SimOutput& out);
    void HeaderByte(std::uint8_t b, SimOutput& out);
    void DataByte(std::uint8_t b, SimOutput& out);
    void BlockRequested(SimOutput& out);
    // Counts a block; false when a fault takes over (hang-up or stop).
    bool CountBlock(SimOutput& out);
    void Store(std::int64_t address, std::uint8_t b);

    SimOptions opt_;
    std::vector<std::uint8_t> memory_;
    std::array<SlotInfo, 5> slots_{};
    std::array<std::uint8_t, 3> current_{127, 127, 127};
    std::array<std::uint8_t, 3> stored_{127, 127, 127};

    State state_ = State::Idle;
    std::vector<std::uint8_t> frame_;
    int positionIndex_ = 0;

    // the slot being written
    int writeCode_ = 0;
    std::int64_t writeCount_ = 0;
    // A slot whose data ended at the memory's end or at the longest length
    // a header holds: a header for it right after is the PC's cut, which
    // gives the slot its new length and brings no data.
    int cutCode_ = -1;
    std::uint8_t sum_ = 0;

    // the slot being read
    bool reading_ = false;
    int readCode_ = 0;
    std::int64_t readBlock_ = 0;

    long blocks_ = 0;
    bool muted_ = false;
    bool stopFired_ = false;
};

}  // namespace kx
