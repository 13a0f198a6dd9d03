// The slot menus' rows: the one list of them matches every menu and the
// glossary, and the rows that work on a slot's sound follow its record
// wherever it changes, never the painting of its picture.
#include "FileFormFixture.h"
#include "support/FileContents.h"
#include "support/ProjectWriter.h"

#include <map>
#include <regex>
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
    static const std::regex rowLine(R"(^\| (\d+) \| ([^|]*)\| ([^|]*)\|)");
    static const std::regex name("`([A-Za-z0-9_]+)`");
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (!std::regex_search(line, m, rowLine)) continue;
        std::vector<std::string>& names = listed[std::stoi(m[1])];
        const std::string items = m[2].str() + m[3].str();
        for (std::sregex_iterator it(items.begin(), items.end(), name), end; it != end; ++it) names.push_back((*it)[1]);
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
