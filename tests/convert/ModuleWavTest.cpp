/*
 * Checks the wav files written for the module, first the 44-byte header alone, then whole files on
 * disk. ExpectModuleWav reads the bytes back and returns the samples. An empty string from
 * WriteModuleWav means success, any other is the error text.
 */
#include "convert/ModuleWav.h"

#include "convert/SoundFiles.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kx {
namespace {

using test::ReadBytes;
using test::ScratchDir;

TEST(ModuleWavHeader, HoldsEveryFieldOfAn8BitMonoPcmWav) {
    for (std::uint32_t n : {0u, 1u, 2u, 15625u}) {
        for (std::uint32_t rate : {15625u, 7812u}) {
            const auto h = ModuleWavHeader(n, rate);
            std::vector<std::uint8_t> file(h.begin(), h.end());
            // An odd number of samples is padded to an even one: n = 1 and n = 2 both make 46
            // bytes.
            file.resize(44 + n + (n & 1), 0x80);
            EXPECT_EQ(test::ExpectModuleWav(file, rate).size(), n) << "n = " << n;
            // The length at offset 40 counts the samples without the pad byte.
            EXPECT_EQ(test::Le32(file, 40), n);
        }
    }
}

TEST(WriteModuleWav, WritesHeaderBytesAndPadByte) {
    ScratchDir dir;
    const std::vector<std::uint8_t> odd{0x01, 0x80, 0xFE};
    ASSERT_EQ(WriteModuleWav(dir / "odd.wav", odd, 7812), "");
    const auto file = ReadBytes(dir / "odd.wav");
    EXPECT_EQ(test::ExpectModuleWav(file, 7812), odd);
    ASSERT_EQ(file.size(), 48u);
    EXPECT_EQ(file.back(), 0x00);  // the pad byte
}

TEST(WriteModuleWav, ReplacesAnExistingFileAndLeavesNoTemporary) {
    ScratchDir dir;
    test::WriteBytes(dir / "out.wav", std::vector<std::uint8_t>(1000, 0x55));
    ASSERT_EQ(WriteModuleWav(dir / "out.wav", std::vector<std::uint8_t>{0x10, 0x20}, 15625), "");
    // 44 + 2: nothing of the old 1000 bytes is left behind.
    EXPECT_EQ(ReadBytes(dir / "out.wav").size(), 46u);
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
    // A temporary left beside the wav would count as a second entry.
    EXPECT_EQ(entries, 1);
}

TEST(WriteModuleWav, ReportsAFolderThatDoesNotExist) {
    ScratchDir dir;
    const std::string err = WriteModuleWav(dir / "missing/out.wav", std::vector<std::uint8_t>{0x10}, 15625);
    EXPECT_NE(err.find("missing/out.wav"), std::string::npos) << err;
    // A failed write must not create the folder either.
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

}  // namespace
}  // namespace kx
