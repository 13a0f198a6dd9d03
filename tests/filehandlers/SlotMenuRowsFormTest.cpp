// The slot menus' rows: the one list of them matches every menu and the
// glossary, and the rows that work on a slot's sound follow its record
// wherever it changes, never the painting of its picture.
#include "FileFormFixture.h"
#include "support/FileContents.h"
#include "support/ProjectWriter.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>

namespace kx::test {
namespace {

class SlotMenuRowsTest : public FileFormTest {
protected:
    // Per slot (1..5), whether each of its rows on the sound is enabled.
    std::string RowsOnTheSound() const {
        std::string s;
        for (int k = 1; k <= kSlotCount; ++k) {
            for (TSlotMenuRow row : kRowsOnTheSound) s += form->SlotMenuItem(k, row)->Enabled() ? '+' : '-';
            s += k < kSlotCount ? " " : "";
        }
        return s;
    }
    void Load(const std::string& path) {
        Answer(path);
        app.MessageAnswers = {1};  // the question about unsaved work, if any: discard
        form->Projektladen1Click(&form->Projektladen1);
    }
};

TEST_F(SlotMenuRowsTest, EveryMenuHoldsTheListedRowsAndTheGlossaryNamesThem) {
    for (int s = 1; s <= kSlotCount; ++s)
        EXPECT_EQ(form->SlotPopup(s)->Items.Count(), s == 1 ? kA1MenuRows : kSlotMenuRows) << s;
    EXPECT_EQ(form->SlotMenuItem(1, TSlotMenuRow::ServoFromSound), &form->POServoFromSound);
    EXPECT_EQ(form->SlotMenuItem(2, TSlotMenuRow::ServoFromSound), nullptr);
    EXPECT_EQ(form->SlotMenuItem(3, LoadPhaseRow(3)), &form->MenuItem7);

    // The glossary's table: "| row | `A1's` | `A2's`, `B1's`, `B2's`, `A3's` | ...".
    const std::string doc = ReadText(std::string(KX_SOURCE_DIR) + "/docs/GLOSSARY.md");
    const auto from = doc.find("## Slot pop-up menus");
    ASSERT_NE(from, std::string::npos);
    const std::string section = doc.substr(from, doc.find("\n## ", from + 1) - from);
    std::map<int, std::vector<std::string>> listed;
    std::istringstream lines(section);
    // Read by hand: GCC 12 warns inside <regex> in a sanitized build.
    const auto isName = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> cells;  // between the bars
        std::istringstream row(line);
        for (std::string cell; std::getline(row, cell, '|');) cells.push_back(cell);
        if (line.rfind("| ", 0) != 0 || std::count(line.begin(), line.end(), '|') < 4) continue;
        const std::string number = cells[1].substr(1, cells[1].size() > 2 ? cells[1].size() - 2 : 0);
        if (number.empty() || cells[1] != " " + number + " " ||
            !std::all_of(number.begin(), number.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
            continue;
        std::vector<std::string>& names = listed[std::stoi(number)];
        const std::string items = cells[2] + cells[3];
        for (std::size_t at = items.find('`'); at != std::string::npos; at = items.find('`', at + 1)) {
            const std::size_t end = items.find('`', at + 1);
            if (end == std::string::npos) break;
            const std::string word = items.substr(at + 1, end - at - 1);
            if (!word.empty() && std::all_of(word.begin(), word.end(), isName)) {
                names.push_back(word);
                at = end;
            }
        }
    }
    ASSERT_EQ(int(listed.size()), kA1MenuRows) << "the glossary lists another number of rows";
    for (const auto& [row, names] : listed) {
        SCOPED_TRACE("glossary row " + std::to_string(row));
        std::vector<std::string> inCode;
        for (int s = 1; s <= kSlotCount; ++s)
            if (TMenuItem* item = form->SlotMenuItem(s, TSlotMenuRow(row))) inCode.push_back(item->Name);
        EXPECT_EQ(names, inCode);
    }
}

TEST_F(SlotMenuRowsTest, RowsOnTheSoundFollowTheRecordsNotThePictures) {
    EXPECT_EQ(RowsOnTheSound(), "--- --- --- --- ---");
    Load(B2Project("b2.KXP", Bytes(4096, 127)));
    EXPECT_EQ(RowsOnTheSound(), "--- --- --- +++ ---");

    form->SlotMenuItem(4, TSlotMenuRow::Clear)->Click();
    EXPECT_EQ(RowsOnTheSound(), "--- --- --- --- ---");
    form->MIUndo.Click();
    EXPECT_EQ(RowsOnTheSound(), "--- --- --- +++ ---");
    form->MIRedo.Click();
    EXPECT_EQ(RowsOnTheSound(), "--- --- --- --- ---");
    form->MIUndo.Click();

    // A project that leaves B2 empty takes its rows away.
    TestProject a1Only;
    a1Only.Slots[0] = OnePhase(500, 1);
    WriteProject(dir.File("a1.KXP"), a1Only);
    Load(dir.File("a1.KXP"));
    EXPECT_EQ(RowsOnTheSound(), "+++ --- --- --- ---");

    // Painting decides nothing: a picture drawn over a record that did
    // not go through the form's rules leaves the rows as they were.
    Fill(3, 300);
    form->DrawWaveform(3);
    EXPECT_EQ(RowsOnTheSound(), "+++ --- --- --- ---");
    form->ApplySlotOptions(3);
    EXPECT_EQ(RowsOnTheSound(), "+++ --- +++ --- ---");
}

}  // namespace
}  // namespace kx::test
