// download --verify: what the module should hold after a download, read
// back through the window's own upload and compared byte for byte.
#pragma once

#include "app/MainForm.h"
#include "platform/HeadlessApplication.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kx::cli {

// What the download of one slot leaves in the module.
struct TSentSlot {
    std::vector<std::uint8_t> Image;  // the bytes stored, end byte included
    std::uint8_t Flags = 0;           // the slot's option bits
    bool Sent = true;                 // false: it begins past the memory's end, nothing of it went
};

struct TSentState {
    std::array<TSentSlot, kSlotCount> Slots;  // index 0 = slot 1 (A1)
    std::optional<std::array<int, 3>> Positions;  // switch control only
};

// Taken from the window just before its download: the slots' images as
// they go out (slot A1 carrying its servo bytes), their flags and, in
// switch control, the three switch positions.
TSentState CaptureSent(TMainForm& form);

// Index of the first byte where actual differs from expected; where one
// is a prefix of the other, the length of the shorter; nullopt when equal.
std::optional<std::size_t> FirstDifference(std::span<const std::uint8_t> expected,
                                           std::span<const std::uint8_t> actual);

// Uploads every slot and compares it with sent. nullopt when the module
// holds what was sent; else what went wrong: the upload's message, or the
// first difference (slot and byte offset).
std::optional<std::string> VerifyAgainstModule(TMainForm& form, THeadlessApplication& app, const TSentState& sent);

}  // namespace kx::cli
