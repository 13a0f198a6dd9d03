// The program's texts live in one table: the window's hidden menu and its
// mode groups show exactly what the table holds, item for item.
#include "app/MainForm.h"
#include "app/ProgramTexts.h"
#include "platform/HeadlessApplication.h"

#include <gtest/gtest.h>

#include <set>

namespace kx {
namespace {

TEST(ProgramTexts, TheHiddenMenuShowsTheTableItemForItem) {
    THeadlessApplication app;
    TMainForm form(app, TFormEnvironment{});
    const TMenuItem& menu = form.PopupMenu1.Items;
    ASSERT_EQ(std::size_t(menu.Count()), std::size(kProgramTexts));
    std::set<std::string_view> names;
    for (int i = 0; i < menu.Count(); ++i) {
        const TProgramText& t = kProgramTexts[std::size_t(i)];
        SCOPED_TRACE(std::string(t.Name));
        EXPECT_TRUE(names.insert(t.Name).second) << "named twice";
        EXPECT_EQ(menu.Items(i)->Name, t.Name);
        EXPECT_EQ(menu.Items(i)->Caption(), t.Text);
        EXPECT_EQ(FindProgramText(t.Name), t.Text);
    }
    EXPECT_EQ(FindProgramText("Fehler3"), std::nullopt);
    // Found while compiling, padding and the old spelling kept.
    static_assert(ProgramText("Fehler2") == "               Unkkown or not supported sample format!              ");
    static_assert(ProgramText("Ok1") == "Ok.     ");

    for (int s = 1; s <= kSlotCount; ++s) {
        const TRadioGroup& modes = *form.ModeGroup(s);
        ASSERT_EQ(std::size_t(modes.Items().size()), kModeNames.size()) << s;
        for (std::size_t i = 0; i < kModeNames.size(); ++i) EXPECT_EQ(modes.Items()[i], kModeNames[i]) << s;
    }
}

}  // namespace
}  // namespace kx
