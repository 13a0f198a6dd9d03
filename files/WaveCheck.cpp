#include "WaveCheck.h"

#include <array>
#include <cstring>

namespace kx {

namespace {
std::uint32_t LE32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
std::uint16_t LE16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }
bool Is(const std::uint8_t* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

WaveCheck Fail(FileMsg msg, std::int64_t rate = 0) {
    WaveCheck r;
    r.Error = {msg, 0, rate};
    return r;
}
WaveCheck ReadFail(int err) {
    WaveCheck r;
    r.Error = IoError(err);
    return r;
}
}  // namespace

WaveCheck CheckWaveFile(const TByteSource& file) {
    std::array<std::uint8_t, 36> h{};
    if (int e = file.Read(0, std::span(h).first(20))) return ReadFail(e);
    if (!Is(&h[0], "RIFF") || !Is(&h[8], "WAVE") || !Is(&h[12], "fmt ")) return Fail(FileMsg::Wave1);

    std::uint32_t fmtSize = LE32(&h[16]);
    if (fmtSize != 1 && fmtSize != 16 && fmtSize != 18 && fmtSize != 40) return Fail(FileMsg::PCM1);

    // The fields are read one by one so that a short file still gets the
    // message of the first field it does hold.
    auto field = [&](std::size_t at, std::size_t width) { return file.Read(at, std::span(h).subspan(at, width)); };
    if (int e = field(20, 2)) return ReadFail(e);
    if (LE16(&h[20]) != 1) return Fail(FileMsg::PCM1);
    if (int e = field(22, 2)) return ReadFail(e);
    if (LE16(&h[22]) != 1) return Fail(FileMsg::Mono1);
    if (int e = field(24, 4)) return ReadFail(e);
    std::uint32_t rate = LE32(&h[24]);
    if (rate != 16000 && rate != 15625 && rate != 8000 && rate != 7812) return Fail(FileMsg::Rate1, rate);
    if (int e = field(34, 2)) return ReadFail(e);
    if (LE16(&h[34]) != 8) return Fail(FileMsg::Bit1);

    // Two non-zero bytes at 36 start a chunk ID right behind a 16-byte
    // format chunk; otherwise they are an 18-byte chunk's extension size.
    std::array<std::uint8_t, 8> chunk{};
    if (int e = file.Read(36, std::span(chunk).first(2))) return ReadFail(e);
    std::uint64_t pos = (chunk[0] != 0 && chunk[1] != 0) ? 36 : 38;

    auto readChunk = [&](std::uint64_t at) {
        pos = at + 8;
        return file.Read(at, chunk);
    };
    if (int e = readChunk(pos)) return ReadFail(e);
    if (Is(&chunk[0], "fact")) {
        if (int e = readChunk(pos + LE32(&chunk[4]))) return ReadFail(e);
    }
    // A 40-byte format chunk and a 4-byte fact chunk put "data" at 72.
    if (fmtSize == 40) {
        if (int e = readChunk(72)) return ReadFail(e);
    }
    if (!Is(&chunk[0], "data")) return Fail(FileMsg::Format);

    WaveCheck ok;
    ok.DataLen = LE32(&chunk[4]);
    ok.DataOffset = pos;
    ok.Rate = (rate == 16000) ? 15625 : (rate == 8000) ? 7812 : std::int32_t(rate);
    return ok;
}

}  // namespace kx
