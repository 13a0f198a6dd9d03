// The slot record and its persisted 48-byte header.
#pragma once

#include "Bitmap.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kx {

constexpr int kSlotCount = 5;           // slots 1..5 = A1, A2, B1, B2, A3
constexpr int kSampleHeaderSize = 48;   // "KXS1"
constexpr int kSampleHeaderV0Size = 32; // "KXS0", older files
constexpr int kWaveWidth = 256;
constexpr int kWaveHeight = 64;
// The most module memory the commands can address: a 16-bit start page of
// 256 bytes (and a 24-bit slot length). A module reporting more is not
// believed, and no file may bring a slot larger than this.
constexpr std::int32_t kMaxModuleMemory = 16 * 1024 * 1024;

// The module's two sample rates.
constexpr int kRate16k = 15625;
constexpr int kRate8k = 7812;

struct SampleHeader {
    std::array<char, 4> Signature{'K', 'X', 'S', '1'};
    std::int32_t Phase1Len = 0;
    std::int32_t Phase2Len = 0;
    std::int32_t Phase3Len = 0;
    std::int32_t StartPage = 0;
    std::int32_t TotalLen = 0;
    std::uint8_t Loop = 0;
    std::uint8_t ThreePhases = 0;
    std::uint8_t Rate8k = 0;
    std::uint8_t Momentary = 0;
    std::uint8_t SwitchFunction = 0;
    std::uint8_t SwitchControl = 0;
    std::array<std::uint8_t, 18> Reserved{};

    bool operator==(const SampleHeader&) const = default;
};

// Little-endian, exact offsets (0 Signature, 4..20 the lengths, 24..29 the
// flags, 30..47 Reserved).
std::array<std::uint8_t, kSampleHeaderSize> EncodeSampleHeader(const SampleHeader& h);

// Reads the first 48 (or, for a "KXS0" header, 32) bytes. The signature is
// returned as found; callers decide what to accept. Too few bytes: nullopt.
std::optional<SampleHeader> DecodeSampleHeader(std::span<const std::uint8_t> bytes, int headerSize);

// The rate a slot plays at: 7812 Hz when Rate8k is 1, else 15625 Hz.
int SlotRate(const SampleHeader& h);

// TotalLen as the image layout defines it: Phase1Len + 1, plus
// Phase2Len + Phase3Len + 2 with three phases. 64-bit so that hostile
// lengths cannot overflow.
std::int64_t ImageLength(const SampleHeader& h);

struct SampleDesc_T {
    std::uint8_t Available = 1;
    std::uint8_t Changed = 1;
    std::uint8_t ServoLoaded = 0;
    SampleHeader Header;  // `SampleHeader` of the record
    std::string Phase1File;
    std::string Phase2File;
    std::string Phase3File;
    TBitmap WaveBitmap{kWaveWidth, kWaveHeight};
};

}  // namespace kx
