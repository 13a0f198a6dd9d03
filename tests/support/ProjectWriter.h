// Project files for tests, written with the program's own encoder: slots
// of varied audio bytes in one or three phases, and a servo curve.
#pragma once

#include "files/ProjectFile.h"
#include "support/FileContents.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kx::test {

// Audio bytes 1..254 that change from byte to byte, so a shifted or lost
// byte shows; never a phase mark (FF) or the end byte (00).
inline std::vector<std::uint8_t> Audio(int n, int seed) {
    std::vector<std::uint8_t> b(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) b[std::size_t(i)] = std::uint8_t(1 + (i * 7 + seed) % 254);
    return b;
}

struct TestSlot {
    SampleHeader Header;               // the default: an empty slot
    std::vector<std::uint8_t> Image;   // TotalLen bytes
};

// n audio bytes and the end byte.
inline TestSlot OnePhase(int n, int seed, bool loop = false) {
    TestSlot s;
    s.Image = Audio(n, seed);
    s.Image.push_back(0x00);
    s.Header.Phase1Len = n;
    s.Header.TotalLen = n + 1;
    s.Header.Loop = loop ? 1 : 0;
    return s;
}

// Three phases of p1, p2 and p3 audio bytes between their marks, looping.
inline TestSlot ThreePhases(int p1, int p2, int p3, int seed = 0) {
    TestSlot s;
    for (auto [n, phase] : {std::pair{p1, 1}, std::pair{p2, 2}, std::pair{p3, 3}}) {
        if (!s.Image.empty()) s.Image.push_back(0xFF);
        const auto a = Audio(n, seed + phase);
        s.Image.insert(s.Image.end(), a.begin(), a.end());
    }
    s.Image.push_back(0x00);
    s.Header.Phase1Len = p1;
    s.Header.Phase2Len = p2;
    s.Header.Phase3Len = p3;
    s.Header.TotalLen = p1 + p2 + p3 + 3;
    s.Header.Loop = 1;
    s.Header.ThreePhases = 1;
    return s;
}

struct TestProject {
    std::array<TestSlot, kSlotCount> Slots;  // A1, A2, B1, B2, A3
    std::vector<std::uint8_t> Curve = std::vector<std::uint8_t>(kProjectServoBytes, 127);
};

inline std::vector<std::uint8_t> EncodeTestProject(const TestProject& p) {
    std::array<ProjectSlot, kSlotCount> slots;
    for (std::size_t i = 0; i < slots.size(); ++i) slots[i] = {p.Slots[i].Header, p.Slots[i].Image};
    return EncodeProjectFile(slots, p.Curve);
}

inline void WriteProject(const std::string& path, const TestProject& p) { WriteBytes(path, EncodeTestProject(p)); }

}  // namespace kx::test
