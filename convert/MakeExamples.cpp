// kxvaze-make-examples DIR: writes the example sounds into DIR.
#include "convert/ExampleSounds.h"
#include "convert/ModuleWav.h"
#include "convert/Quantise.h"

#include <iostream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: kxvaze-make-examples DIR\n";
        return 1;
    }
    const std::string dir = argv[1];
    for (const auto& sound : kx::ExampleSounds()) {
        const std::string path = dir + "/" + sound.fileName;
        const auto bytes = kx::QuantiseToModuleBytes(sound.samples);
        if (const std::string e = kx::WriteModuleWav(path, bytes, kx::kModuleRate16k); !e.empty()) {
            std::cerr << e << "\n";
            return 2;
        }
        std::cout << path << ": " << bytes.size() << " bytes\n";
    }
    return 0;
}
