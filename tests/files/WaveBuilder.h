// Small WAV files made by the tests, field by field.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kx::test {

using Bytes = std::vector<std::uint8_t>;

inline void Put32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
}
inline void Put16(Bytes& b, std::uint16_t v) {
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
}
inline void PutId(Bytes& b, const std::string& id) { b.insert(b.end(), id.begin(), id.end()); }

struct WaveLayout {
    std::string riff = "RIFF", wave = "WAVE", fmt = "fmt ";
    std::uint32_t fmtSize = 16;
    std::uint16_t tag = 1, channels = 1, bits = 8;
    std::uint32_t rate = 15625;
    std::uint16_t extSize = 0;     // 18- and 40-byte chunks
    bool fact = false;             // a 4-byte fact chunk before data
    std::string otherChunk;        // e.g. "LIST": a 4-byte chunk before data
    std::string dataId = "data";
    Bytes samples{0x10, 0x80, 0xF0};
    std::int64_t announced = -1;   // data size written; -1: samples.size()
};

inline Bytes MakeWave(const WaveLayout& s) {
    Bytes b;
    PutId(b, s.riff);
    Put32(b, 0);  // RIFF size, not read
    PutId(b, s.wave);
    PutId(b, s.fmt);
    Put32(b, s.fmtSize);
    Put16(b, s.tag);
    Put16(b, s.channels);
    Put32(b, s.rate);
    Put32(b, s.rate * s.channels * (s.bits / 8));
    Put16(b, std::uint16_t(s.channels * (s.bits / 8)));
    Put16(b, s.bits);
    if (s.fmtSize == 18) Put16(b, s.extSize);
    if (s.fmtSize == 40) {
        Put16(b, 22);
        b.resize(b.size() + 22, 0);  // 40-byte chunk ends at 60
    }
    if (s.fact) {
        PutId(b, "fact");
        Put32(b, 4);
        Put32(b, std::uint32_t(s.samples.size()));
    }
    if (!s.otherChunk.empty()) {
        PutId(b, s.otherChunk);
        Put32(b, 4);
        PutId(b, "abcd");
    }
    PutId(b, s.dataId);
    Put32(b, s.announced < 0 ? std::uint32_t(s.samples.size()) : std::uint32_t(s.announced));
    b.insert(b.end(), s.samples.begin(), s.samples.end());
    return b;
}

}  // namespace kx::test
