/*
 * Builds the fixed 44-byte WAV header and writes it, the samples and a possible pad byte through
 * one TFileWriter. The span overload only wraps its bytes in a body for the overload that does the
 * work. The header goes out first, so the data length must be known beforehand, and what the body
 * wrote is checked against it before the file is committed.
 */
#include "convert/ModuleWav.h"

#include <cstring>

namespace kx {
namespace {

void Put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void Put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

}  // namespace

std::array<std::uint8_t, kModuleWavHeaderSize> ModuleWavHeader(std::uint32_t dataLength, std::uint32_t rate) {
    std::array<std::uint8_t, kModuleWavHeaderSize> h{};
    const std::uint32_t pad = dataLength & 1u;
    std::memcpy(&h[0], "RIFF", 4);
    // Everything after this field: the other 36 header bytes, the data and its pad. Five samples
    // give 36 + 5 + 1 = 42, while the data chunk's own size stays 5.
    Put32(&h[4], 36u + dataLength + pad);
    std::memcpy(&h[8], "WAVE", 4);
    std::memcpy(&h[12], "fmt ", 4);
    Put32(&h[16], 16);
    Put16(&h[20], 1);     // PCM
    Put16(&h[22], 1);     // mono
    Put32(&h[24], rate);
    Put32(&h[28], rate);  // bytes per second: one byte a frame
    Put16(&h[32], 1);     // block align
    Put16(&h[34], 8);     // bits per sample
    std::memcpy(&h[36], "data", 4);
    Put32(&h[40], dataLength);
    return h;
}

std::string WriteModuleWav(const std::string& path, std::uint64_t dataLength, std::uint32_t rate,
                           const std::function<bool(TFileWriter&)>& body) {
    // Must come before the cast to 32 bits below, which would silently wrap a longer length.
    if (dataLength > kMaxModuleWavData) return "the sound is too long for a WAV file";
    TFileWriter out(path, WriteOptions{.StandardOutput = path == kStandardStream});
    const auto header = ModuleWavHeader(static_cast<std::uint32_t>(dataLength), rate);
    if (out.Write(header) == 0 && body(out) && out.Error() == 0) {
        if (out.Written() != kModuleWavHeaderSize + dataLength) return "cannot write " + path + ": the sound's length changed";
        // Added only after the length check, since Written would count it too.
        if (dataLength & 1u) out.Write(std::array<std::uint8_t, 1>{0});
    }
    if (out.Commit() == 0) return "";
    return "cannot write " + path + ": " + (out.Check().Ok() ? WriteRefusal(out.Error()) : WriteRefusal(out.Check()));
}

std::string WriteModuleWav(const std::string& path, std::span<const std::uint8_t> bytes, std::uint32_t rate) {
    return WriteModuleWav(path, bytes.size(), rate, [bytes](TFileWriter& out) { return out.Write(bytes) == 0; });
}

}  // namespace kx
