// Synthesised sounds for the examples/ folder, at the module's 15625 Hz.
#pragma once

#include <string>
#include <vector>

namespace kx {

struct ExampleSound {
    std::string fileName;        // e.g. "engine-hum.wav"
    std::vector<float> samples;  // mono, full scale -1..1
};

// One second of a low engine hum: 40 whole cycles, so it loops without a
// click as a loop phase.
std::vector<float> EngineHum();
// A two-tone horn: two notes, each with a soft attack and release.
std::vector<float> HornTwoTone();
// A click followed by a short beep.
std::vector<float> ClickBeep();

std::vector<ExampleSound> ExampleSounds();

}  // namespace kx
