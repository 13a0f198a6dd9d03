// kxvaze-make-examples DIR: writes the example sounds into DIR, and a
// project (demo.KXP) that holds them in its slots.
#include "convert/ExampleSounds.h"
#include "convert/ModuleWav.h"
#include "convert/Quantise.h"
#include "files/FileWrite.h"
#include "files/ProjectFile.h"

#include <array>
#include <iostream>
#include <vector>

// Writes the example sounds as WAV files and then one project holding the same bytes. Each sound
// is quantised once, and the result goes both to its file and to the list of slot images. The
// first failure ends the run with 1 for wrong arguments or 2 for a failed write, and files written
// before it stay in place.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: kxvaze-make-examples DIR\n";
        return 1;
    }
    const std::string dir = argv[1];
    std::vector<std::vector<std::uint8_t>> images;
    for (const auto& sound : kx::ExampleSounds()) {
        const std::string path = dir + "/" + sound.fileName;
        const auto bytes = kx::QuantiseToModuleBytes(sound.samples);
        if (const std::string e = kx::WriteModuleWav(path, bytes, kx::kRate16k); !e.empty()) {
            std::cerr << e << "\n";
            return 2;
        }
        std::cout << path << ": " << bytes.size() << " bytes\n";
        // The end byte goes onto the copy only, so the WAV file and the printed count leave it
        // out.
        images.push_back(bytes);
        images.back().push_back(0x00);  // the end byte
    }

    // The sounds in turn in A1, A2, B1 and B2, one phase each.
    std::array<kx::ProjectSlot, kx::kSlotCount> slots{};
    std::array<kx::SampleHeader, kx::kSlotCount> headers{};
    // The remainder reuses sounds when there are fewer than four: with three, the fourth slot gets
    // the first again.
    for (std::size_t k = 0; k < 4 && !images.empty(); ++k) {
        const auto& image = images[k % images.size()];
        kx::SampleHeader& h = headers[k];
        h.Signature = {'K', 'X', 'S', '1'};
        // Phase1Len leaves out the end byte that TotalLen counts: 1000 samples give 1000 and 1001.
        h.Phase1Len = std::int32_t(image.size()) - 1;
        h.TotalLen = std::int32_t(image.size());
        slots[k] = {h, image};
    }
    for (std::size_t k = 4; k < kx::kSlotCount; ++k) {
        headers[k].Signature = {'K', 'X', 'S', '1'};
        slots[k] = {headers[k], {}};
    }
    const std::vector<std::uint8_t> curve(4096, 127);
    const std::string project = dir + "/demo.KXP";
    const kx::WriteResult w = kx::WriteWholeFile(project, kx::EncodeProjectFile(slots, curve));
    if (w.Error != 0) {
        std::cerr << project << ": cannot write (" << w.Error << ")\n";
        return 2;
    }
    std::cout << project << "\n";
    return 0;
}
