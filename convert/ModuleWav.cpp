/*
 * Lays out a WAV header field by field and writes the whole file under a temporary name, renaming
 * it to the target at the end. Until that rename an existing target is untouched, and a failed
 * write or rename removes the temporary file. WriteModuleWav checks the length first, because
 * ModuleWavHeader counts in 32 bits and does not check for itself.
 */
#include "convert/ModuleWav.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>
#include <unistd.h>

namespace kx {
namespace {

// Lowest byte first, as RIFF wants, whatever the byte order of the host.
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
    // Five samples give 36 + 5 + 1 = 42, the 50-byte file less 8; the data length further down
    // stays 5.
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

std::string WriteModuleWav(const std::string& path, std::span<const std::uint8_t> bytes, std::uint32_t rate) {
    if (bytes.size() > kMaxModuleWavData)
        return "the sound is too long for a WAV file";
    const auto header = ModuleWavHeader(static_cast<std::uint32_t>(bytes.size()), rate);
    // The process id keeps two running programs off the same temporary file, and staying in the
    // target's folder keeps the rename within one file system.
    const std::string temp = path + ".part" + std::to_string(::getpid());
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return "cannot create " + temp + ": " + std::strerror(errno);
        out.write(reinterpret_cast<const char*>(header.data()), header.size());
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (bytes.size() & 1u) out.put('\0');
        out.flush();
        if (!out) {
            // Taken before close and remove, which can change errno.
            const std::string reason = std::strerror(errno);
            out.close();
            std::remove(temp.c_str());
            return "cannot write " + temp + ": " + reason;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::remove(temp.c_str());
        return "cannot write " + path + ": " + ec.message();
    }
    return "";
}

}  // namespace kx
