// The control layer: events fire when the program sets a value, exactly
// once per change, and handlers can be taken off and put back.
#include "app/controls/Button.h"
#include "app/controls/FileDialog.h"
#include "app/controls/Label.h"
#include "app/controls/Menu.h"
#include "app/controls/PageControl.h"
#include "app/controls/RadioGroup.h"
#include "app/controls/StatusBar.h"
#include "app/controls/Timer.h"
#include "app/controls/TrackBar.h"
#include "platform/HeadlessApplication.h"

#include <gtest/gtest.h>

#include <memory>

namespace kx {
namespace {

// Counts the events of a control and remembers the last sender.
struct EventLog {
    int count = 0;
    TObject* sender = nullptr;
    // The handler keeps a pointer to this log, so the log must neither move nor go away while the
    // control can still fire.
    TNotifyEvent Handler() {
        return [this](TObject* s) {
            ++count;
            sender = s;
        };
    }
};

TEST(TrackBarTest, OnChangeFiresOncePerPositionChangeAndPositionsStayInRange) {
    TTrackBar t("t", nullptr);
    t.SetRange(-125, 125);
    EventLog log;
    t.OnChange = log.Handler();

    struct Step {
        int set;
        int expectPosition;
        int expectEvents;
    };
    // The steps build on each other and expectEvents is a running total, so their order matters.
    // -300 is held at -125, where the bar already stands, and the total stays 2; 300 is held at
    // 125, a real move, and makes it 3.
    const Step steps[] = {
        {10, 10, 1},     // a change fires
        {10, 10, 1},     // the same value does not
        {-125, -125, 2}, // the lower end
        {-300, -125, 2}, // beyond the end: held at it, no change, no event
        {300, 125, 3},   // beyond the other end: held, one change
        {0, 0, 4},
    };
    for (const Step& s : steps) {
        t.SetPosition(s.set);
        EXPECT_EQ(t.Position(), s.expectPosition) << "set " << s.set;
        EXPECT_EQ(log.count, s.expectEvents) << "set " << s.set;
    }
    EXPECT_EQ(log.sender, &t);
}

TEST(TrackBarTest, ValueIsTheNumberItsLabelShowsSignIncluded) {
    TTrackBar t("t", nullptr);
    t.SetRange(-125, 125);
    EXPECT_EQ(t.ValueText(25), "25");
    // This label turns the sign round: position 25 reads "-25%". The number is taken from the
    // text, so ValueOf(25) is -25, and PositionFor goes the other way: 50 is shown at position
    // -50.
    t.PositionText = [](int p) { return std::to_string(-p) + "%"; };
    EXPECT_EQ(t.ValueText(25), "-25%");
    EXPECT_EQ(t.ValueOf(25), -25);
    // With the sign turned, the smallest shown number belongs to the highest position, 125.
    // ShownMin must still be the smaller of the two ends.
    EXPECT_EQ(t.ShownMin(), -125);
    EXPECT_EQ(t.ShownMax(), 125);
    EXPECT_EQ(t.PositionFor(50), -50);
    // No position shows 500. The nearest is the end that shows 125, which is position -125.
    EXPECT_EQ(t.PositionFor(500), -125);  // beyond the end: the end
}

TEST(ControlTest, AccessibleNameIsGivenOrTheCaptionUnpaddedOrTheParents) {
    TGroupBox box("box", nullptr);
    box.SetCaption("     Memory usage: 0kB");
    // The gauge gets neither a name nor a caption, so it has to fall back on the box's caption,
    // without its leading spaces.
    TGauge gauge("gauge", &box);
    TButton button("button", &box);
    button.SetCaption("    Test       ");
    TTrackBar slider("slider", &box);
    slider.SetAccessibleName("Servo point 7 of 19");
    EXPECT_EQ(box.AccessibleName(), "Memory usage: 0kB");
    EXPECT_EQ(gauge.AccessibleName(), "Memory usage: 0kB");
    EXPECT_EQ(button.AccessibleName(), "Test");
    EXPECT_EQ(slider.AccessibleName(), "Servo point 7 of 19");
    EXPECT_EQ(button.Caption(), "    Test       ");  // the screen keeps the padding
    EXPECT_EQ(gauge.AccessibleRole(), TAccessibleRole::ProgressBar);
    EXPECT_EQ(TPaintBox("p", nullptr).AccessibleRole(), TAccessibleRole::Image);
    // A text of nothing but spaces has no first or last character to trim to, and must come out
    // empty.
    EXPECT_EQ(Unpadded("   "), "");
}

TEST(TrackBarTest, HandlerTakenOffAndPutBack) {
    TTrackBar t("t", nullptr);
    t.SetRange(-125, 125);
    EventLog log;
    t.OnChange = log.Handler();

    auto saved = t.OnChange;
    t.OnChange = nullptr;
    t.SetPosition(50);
    EXPECT_EQ(log.count, 0);
    // Taking the handler off silences the event only; the bar still moves. The count of 1 further
    // down shows that the silent move to 50 is not reported later.
    EXPECT_EQ(t.Position(), 50);
    t.OnChange = saved;
    t.SetPosition(60);
    EXPECT_EQ(log.count, 1);
}

TEST(TrackBarTest, KeyHandlerSeesTheKeyFirstAndMaySwallowIt) {
    TTrackBar t("t", nullptr);
    EXPECT_EQ(t.KeyDown(0x26, {}), 0x26);  // no handler: the key goes on
    // The key comes by reference: a handler that sets it to 0 swallows it, and KeyDown returns
    // whatever is left for further handling.
    t.OnKeyDown = [](TObject*, unsigned short& key, TShiftState) {
        if (key == 0x30) key = 0;
    };
    EXPECT_EQ(t.KeyDown(0x30, {}), 0);
    EXPECT_EQ(t.KeyDown(0x26, {}), 0x26);
}

TEST(CheckBoxTest, OnClickFiresWhenCheckedChanges) {
    TCheckBox c("c", nullptr);
    EventLog log;
    c.OnClick = log.Handler();
    // A new box is unchecked, so this sets the value it already has.
    c.SetChecked(false);
    EXPECT_EQ(log.count, 0);
    c.SetChecked(true);
    EXPECT_EQ(log.count, 1);
    c.SetChecked(true);
    EXPECT_EQ(log.count, 1);
    c.Click();  // the user's click toggles
    EXPECT_FALSE(c.Checked());
    EXPECT_EQ(log.count, 2);
}

TEST(RadioButtonTest, CheckingOneUnchecksItsSiblingsAndOnlyTheCheckedOneClicks) {
    TGroupBox group("g", nullptr), other("o", nullptr);
    TRadioButton a("a", &group), b("b", &group), c("c", &other);
    EventLog la, lb, lc;
    a.OnClick = la.Handler();
    b.OnClick = lb.Handler();
    c.OnClick = lc.Handler();

    a.SetChecked(true);
    c.SetChecked(true);
    // Checking b has to uncheck a, which has the same parent, while c under the other box stays
    // checked. a's count of 1 comes from its own check at the start.
    b.SetChecked(true);
    EXPECT_FALSE(a.Checked());
    EXPECT_TRUE(b.Checked());
    EXPECT_TRUE(c.Checked());  // another parent, another group
    EXPECT_EQ(la.count, 1);    // unchecking fired nothing
    EXPECT_EQ(lb.count, 1);
    EXPECT_EQ(lc.count, 1);

    // Unlike a check box, a checked radio button does not toggle when clicked.
    b.Click();  // already checked: nothing changes
    EXPECT_EQ(lb.count, 1);
    b.SetChecked(false);
    EXPECT_EQ(lb.count, 1);
}

TEST(RadioGroupTest, OnClickFiresWhenItemIndexChangesToAnItem) {
    TRadioGroup g("g", nullptr);
    g.SetItems({"No loop", "1 phase loop", "3 phases loop"});
    EventLog log;
    g.OnClick = log.Handler();

    // This counts as a change, so a new group cannot start out with item 0 selected.
    g.SetItemIndex(0);
    EXPECT_EQ(log.count, 1);
    g.SetItemIndex(0);
    EXPECT_EQ(log.count, 1);
    g.SetItemIndex(2);
    EXPECT_EQ(log.count, 2);
    // The index does change, from 2 to -1, but the event is tied to arriving at an item, so the
    // count stays 2.
    g.SetItemIndex(7);  // no such item: none is selected, no click
    EXPECT_EQ(g.ItemIndex(), -1);
    EXPECT_EQ(log.count, 2);
}

TEST(ControlTest, ViewIsToldOfEveryChangeAndOnlyOfChanges) {
    TGroupBox parent("p", nullptr);
    TLabel label("l", &parent);
    int changes = 0;
    label.OnViewChange = [&](TComponent& c, TChange) {
        EXPECT_EQ(&c, &label);
        ++changes;
    };
    label.SetCaption("Time:");
    label.SetCaption("Time:");
    label.SetEnabled(false);
    label.SetBounds(2, 8, 125, 13);
    label.SetBounds(2, 8, 125, 13);
    // Five calls make three changes: the caption, the enabled flag and the bounds. The two
    // repeated calls must stay silent.
    EXPECT_EQ(changes, 3);
}

TEST(ControlTest, ParentKnowsItsChildrenAndDisablingItReachesThem) {
    auto parent = std::make_unique<TGroupBox>("p", nullptr);
    TButton inner("b", parent.get());
    {
        // Here the child goes first and must take itself off the parent's list. The end of the
        // test tries the other order.
        TLabel passing("l", parent.get());
        EXPECT_EQ(parent->Controls().size(), 2u);
    }
    EXPECT_EQ(parent->Controls().size(), 1u);  // a destroyed child leaves the list

    parent->SetEnabled(false);
    EXPECT_TRUE(inner.Enabled());  // its own flag is kept...
    EXPECT_FALSE(inner.EffectivelyEnabled());  // ...but the user cannot reach it
    // The parent goes while inner still lives. Its pointer must be cleared, or inner's later
    // destruction would reach into a freed parent.
    parent.reset();
    EXPECT_EQ(inner.Parent(), nullptr);
}

TEST(MenuItemTest, RadioItemsOfOneGroupExcludeEachOther) {
    TMenuItem menu("menu");
    TMenuItem mem("mem", &menu), sw("sw", &menu), plain("plain", &menu);
    for (TMenuItem* m : {&mem, &sw}) {
        m->SetRadioItem(true);
        m->SetGroupIndex(1);
    }
    // Checked before the other two, so that an exclusion reaching beyond the radio group would
    // uncheck it and show up below.
    plain.SetChecked(true);
    mem.SetChecked(true);
    sw.SetChecked(true);
    EXPECT_FALSE(mem.Checked());
    EXPECT_TRUE(sw.Checked());
    EXPECT_TRUE(plain.Checked());  // not a radio item: untouched
}

TEST(MenuItemTest, ItemsAddedAtRunTimeAreOwnedAndCanBeRemovedFromTheBack) {
    TMenuItem menu("MCOM");
    TMenuItem fixed1("a", &menu), fixed2("b", &menu), sep("N2", &menu, "-");
    int childChanges = 0;
    // Set after the three fixed items are in place, so only later changes count: two items added
    // and two deleted make the 4 expected below. The comparison adds 1 or 0.
    menu.OnViewChange = [&](TComponent&, TChange what) { childChanges += what == TChange::Children; };

    for (int port : {3, 7}) {
        auto item = std::make_unique<TMenuItem>("COM" + std::to_string(port), nullptr, "COM" + std::to_string(port));
        // The count before Add is the index the item is about to get: 3 for COM3 and 4 for COM7.
        item->Tag = menu.Count();
        menu.Add(std::move(item));
    }
    ASSERT_EQ(menu.Count(), 5);
    EXPECT_EQ(menu.Items(3)->Caption(), "COM3");
    EXPECT_EQ(menu.Items(4)->Tag, 4);
    EXPECT_EQ(menu.Items(4)->MenuIndex(), 4);
    EXPECT_TRUE(sep.IsLine());

    while (menu.Count() > 3) menu.Delete(menu.Count() - 1);
    EXPECT_EQ(menu.Count(), 3);
    EXPECT_EQ(menu.Items(2), &sep);
    EXPECT_EQ(childChanges, 4);
    menu.Delete(9);  // out of range: nothing
    EXPECT_EQ(menu.Count(), 3);
}

TEST(MenuItemTest, AnItemRemovedByItsOwnHandlerLastsUntilTheHandlerEnds) {
    TMenuItem menu("MCOM");
    std::string seenAfter;
    int handled = 0;
    auto item = std::make_unique<TMenuItem>("COM3", nullptr, "COM3");
    item->OnClick = [&menu, &seenAfter, &handled](TObject* sender) {
        // The item being deleted owns the handler that is running. Freed at once, it would take
        // the lambda's captures with it, and the lines after this call would read freed memory;
        // the menu has to keep it until the handler has returned.
        menu.Delete(0);  // as a new scan does
        // The sender and this handler's own captures are still there.
        seenAfter = static_cast<TMenuItem*>(sender)->Caption();
        ++handled;
    };
    // ref is good for this one click only. The handler takes the item out of the menu, so it must
    // not be used afterwards.
    TMenuItem& ref = menu.Add(std::move(item));
    ref.Click();
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(seenAfter, "COM3");
    EXPECT_EQ(menu.Count(), 0);
    menu.Add(std::make_unique<TMenuItem>("COM4"));  // frees what was kept
    EXPECT_EQ(menu.Count(), 1);
}

TEST(MenuItemTest, ClickRunsTheHandlerAndADisabledMenuDisablesItsItems) {
    TMenuItem menu("m"), item("i", &menu);
    EventLog log;
    item.OnClick = log.Handler();
    item.Click();
    EXPECT_EQ(log.count, 1);
    EXPECT_EQ(log.sender, &item);
    menu.SetEnabled(false);
    // Disabling the menu leaves the item's own flag alone; only the effective state takes the menu
    // into account.
    EXPECT_TRUE(item.Enabled());
    EXPECT_FALSE(item.EffectivelyEnabled());
}

TEST(StatusBarTest, PanelsHoldTheirTextsAndIgnoreMissingPanels) {
    TStatusBar s("Status", nullptr);
    s.AddPanel(460);
    s.AddPanel(200, " ");
    s.SetPanelText(0, "Ok.     ");
    // There are two panels, so a text for panel 5 is dropped and no panel is made for it. Reading
    // panel 5 gives an empty text.
    s.SetPanelText(5, "lost");
    EXPECT_EQ(s.PanelText(0), "Ok.     ");
    EXPECT_EQ(s.PanelText(1), " ");
    EXPECT_EQ(s.PanelText(5), "");
}

TEST(GaugeTest, ProgressStaysInRangeAndGivesThePercentage) {
    TGauge g("Gauge", nullptr);
    struct Case {
        int min, max, progress, expectProgress, expectPercent;
    };
    // 2 of 3 is 66.67 percent and gives 66. For 2000000000 the product with 100 does not fit 32
    // bits, so a plain int calculation would fail. With min and max both 5 the divisor would be 0,
    // and 0 percent is expected instead.
    const Case cases[] = {
        {0, 100, 42, 42, 42},
        {0, 100, 150, 100, 100},
        {0, 100, -5, 0, 0},
        {0, 3, 2, 2, 66},        // rounded down
        {0, 2000000000, 2000000000, 2000000000, 100},  // no overflow
        {5, 5, 5, 5, 0},         // an empty range
    };
    for (const Case& c : cases) {
        g.SetMinValue(c.min);
        g.SetMaxValue(c.max);
        g.SetProgress(c.progress);
        EXPECT_EQ(g.Progress(), c.expectProgress) << c.max << " " << c.progress;
        EXPECT_EQ(g.PercentDone(), c.expectPercent) << c.max << " " << c.progress;
        // Each case starts again from 0 to 100, so its limits do not meet those left by the case
        // before.
        g.SetMinValue(0);
        g.SetMaxValue(100);
    }
}

TEST(PageControlTest, ProgramChoosesPagesSilentlyTheUserAsksFirst) {
    TPageControl pc("pc", nullptr);
    TTabSheet mem("MemSheet", pc), sw("SchaltSheet", pc);
    int changing = 0, changed = 0;
    bool allow = false;
    pc.OnChanging = [&](TObject*, bool& a) {
        ++changing;
        a = allow;
    };
    pc.OnChange = [&](TObject*) { ++changed; };

    // A page set by the program asks nobody and tells nobody: both counts stay 0. SelectPage
    // stands for the user and goes through OnChanging first.
    pc.SetActivePage(&sw);
    EXPECT_EQ(pc.ActivePage(), &sw);
    EXPECT_EQ(changing + changed, 0);

    EXPECT_FALSE(pc.SelectPage(&mem));  // refused
    EXPECT_EQ(pc.ActivePage(), &sw);
    allow = true;
    EXPECT_TRUE(pc.SelectPage(&mem));
    EXPECT_EQ(pc.ActivePage(), &mem);
    // The refused attempt asked as well, so there are two questions but only one change.
    EXPECT_EQ(changing, 2);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(pc.Pages().size(), 2u);
}

TEST(TimerTest, FiresOnlyWhileEnabledAndMayStopItselfInItsHandler) {
    THeadlessApplication app;
    TTimer timer("Timer1", app);
    int fired = 0;
    timer.OnTimer = [&](TObject* s) {
        EXPECT_EQ(s, &timer);
        if (++fired == 2) timer.SetEnabled(false);
    };
    timer.SetInterval(5);
    // The wait is well beyond the interval of 5, so a timer that started enabled would have fired.
    app.RunFor(30);
    EXPECT_EQ(fired, 0);  // starts disabled

    timer.SetEnabled(true);
    // Waits for the condition, with 2000 as the limit, so a slow machine does not fail the test.
    // The run after it leaves time for a third firing, which must not come.
    EXPECT_TRUE(app.RunUntil([&] { return fired == 2; }, 2000));
    app.RunFor(30);
    EXPECT_EQ(fired, 2);
    EXPECT_FALSE(timer.Running());
}

TEST(FileDialogTest, ExecuteTakesTheAnswerAndAddsTheDefaultExtension) {
    THeadlessApplication app;
    TOpenDialog dlg("OpenDialog1", app);
    dlg.Title = "Select phase 1        ";
    dlg.DefaultExt = "sam";
    dlg.FileName = "before";

    // Each Execute takes one answer from this queue, and nullopt stands for a cancelled dialog,
    // which must leave FileName as it was.
    app.FileAnswers.push_back(std::nullopt);  // cancelled
    EXPECT_FALSE(dlg.Execute());
    EXPECT_EQ(dlg.FileName, "before");

    app.FileAnswers.push_back("/tmp/dir.v2/horn");
    EXPECT_TRUE(dlg.Execute());
    EXPECT_EQ(dlg.FileName, "/tmp/dir.v2/horn.sam");  // a dot in the folder is not an extension

    // A name that already has an extension keeps it, even though it differs from the default one.
    app.FileAnswers.push_back("/tmp/horn.wav");
    EXPECT_TRUE(dlg.Execute());
    EXPECT_EQ(dlg.FileName, "/tmp/horn.wav");
    // The cancelled dialog is recorded too, which makes three. The title must arrive with its
    // trailing spaces.
    ASSERT_EQ(app.FileDialogs.size(), 3u);
    EXPECT_EQ(app.FileDialogs[0].Title, "Select phase 1        ");
}

}  // namespace
}  // namespace kx
