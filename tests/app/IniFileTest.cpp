/*
 * Checks the settings-file code from number parsing up to loading and saving on disk. Most tests
 * stay in memory: text goes in through FromText, ReadInteger or WriteInteger works on it, and Text
 * shows the result byte for byte. The last test goes through a real file with Load, WriteInteger
 * and Save, where a refused file must stay refused at every step.
 */
#include "app/IniFile.h"
#include "support/FileContents.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace kx {
namespace {

TEST(ParseIniIntegerTest, WholeNumbersOnly) {
    struct Case {
        const char* text;
        std::optional<int> value;
    };
    const Case cases[] = {
        {"2", 2},          {"-1", -1},         {" 7 ", 7},           {"+3", 3},
        {"", std::nullopt}, {"yes", std::nullopt}, {"1.5", std::nullopt}, {"2x", std::nullopt},
        {"99999999999", std::nullopt},  // beyond int
        {"-", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseIniInteger(c.text), c.value) << '"' << c.text << '"';
}

TEST(IniFileTest, ReadsKeysOfTheirOwnSectionOnlyWithoutRegardToCase) {
    auto ini = TIniFile::FromText(
        "; settings\r\n[OTHER]\r\nAUTO=5\r\n[global]\r\n auto = 2 \r\nLine=-1\r\nWORD=abc\r\n");
    // AUTO=5 in [OTHER] comes first, so a lookup that ignored sections would give 5 here. The
    // blanks around "auto = 2" must not count either.
    EXPECT_EQ(ini.ReadInteger("GLOBAL", "AUTO", 0), 2);
    EXPECT_EQ(ini.ReadInteger("GLOBAL", "LINE", 0), -1);
    EXPECT_EQ(ini.ReadInteger("GLOBAL", "WORD", 0), 0);
    EXPECT_EQ(ini.ReadInteger("GLOBAL", "MISSING", 9), 9);
    EXPECT_EQ(ini.ReadInteger("NONE", "AUTO", 0), 0);
}

TEST(IniFileTest, WritingKeepsEverythingElseAndTheLineEndings) {
    auto ini = TIniFile::FromText("; keep me\r\n[GLOBAL]\r\nAUTO=2\r\nCOLOR=blue\r\n\r\n[WINDOW]\r\nX=10\r\n");
    ini.WriteInteger("GLOBAL", "AUTO", 1);
    // LINE is new, so it goes after COLOR, the section's last filled line, and not after the blank
    // line before [WINDOW].
    ini.WriteInteger("GLOBAL", "LINE", 0);
    EXPECT_EQ(ini.Text(),
              "; keep me\r\n[GLOBAL]\r\nAUTO=1\r\nCOLOR=blue\r\nLINE=0\r\n\r\n[WINDOW]\r\nX=10\r\n");
}

TEST(IniFileTest, AMissingSectionIsAddedAtTheEnd) {
    auto empty = TIniFile::FromText("");
    empty.WriteInteger("GLOBAL", "AUTO", 0);
    EXPECT_EQ(empty.Text(), "[GLOBAL]\nAUTO=0\n");

    // The text already ends in a blank line, so the new section follows without a second one.
    auto other = TIniFile::FromText("[WINDOW]\nX=10\n\n");
    other.WriteInteger("GLOBAL", "LINE", 1);
    EXPECT_EQ(other.Text(), "[WINDOW]\nX=10\n\n[GLOBAL]\nLINE=1\n");
}

// A settings file no program of ours wrote (a line or a file far larger than
// any of ours) is neither read into memory nor replaced.
TEST(IniFileTest, AFileOrALineBeyondTheBoundsIsNeitherReadNorReplaced) {
    test::TempDir dir;
    const std::string head = "[GLOBAL]\nAUTO=1\n";
    const struct {
        const char* name;
        std::string text;
        // Whether Load accepts the text; Save must then give the same answer.
        bool read;
    } cases[] = {
        {"at the size bound", head + "X=" + std::string(TIniFile::kMaxIniLine - 2, 'a') + "\n" +
                                  std::string(TIniFile::kMaxIniBytes - head.size() - TIniFile::kMaxIniLine - 1, '\n'),
         true},
        {"one byte more", head + std::string(TIniFile::kMaxIniBytes - head.size() + 1, '\n'), false},
        {"a line at the line bound", head + "X=" + std::string(TIniFile::kMaxIniLine - 2, 'a'), true},
        {"a line one byte longer", head + "X=" + std::string(TIniFile::kMaxIniLine - 1, 'a') + "\n", false},
        {"a 100 MB line", head + std::string(100 << 20, 'b'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File("KX+Vaze.Ini");
        // The temporary stream closes at the end of this statement, so the whole text is on disk
        // before Load. Opening it also empties the file left by the previous case.
        std::ofstream(path, std::ios::binary) << c.text;
        TIniFile ini = TIniFile::Load(path);
        EXPECT_EQ(ini.Refused(), !c.read);
        EXPECT_EQ(ini.ReadInteger("GLOBAL", "AUTO", 0), c.read ? 1 : 0);
        ini.WriteInteger("GLOBAL", "LINE", 1);
        EXPECT_EQ(ini.Save(path), c.read);
        if (!c.read) {
            EXPECT_EQ(test::ReadText(path).size(), c.text.size());
        }
    }
}

}  // namespace
}  // namespace kx
