// The main window without a display: its start state, its settings on
// show and close, the Info box, hints and message dialogs.
#include "app/MainForm.h"

#include "support/FileContents.h"
#include "support/TempDir.h"
#include "platform/HeadlessApplication.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>

namespace kx {
namespace {

using test::ReadText;
using test::TempDir;
using test::WriteText;

// Calls fn for c itself before its children, depth first, so a walk that starts at the form visits
// the form too.
void ForEachControl(TControl& c, const std::function<void(TControl&)>& fn) {
    fn(c);
    for (TControl* child : c.Controls()) ForEachControl(*child, fn);
}

// Unlike ForEachControl, this leaves out the item it is given and visits only what lies below it.
// A menu's root item is therefore never passed to fn.
void ForEachMenuItem(TMenuItem& m, const std::function<void(TMenuItem&)>& fn) {
    for (int i = 0; i < m.Count(); ++i) {
        fn(*m.Items(i));
        ForEachMenuItem(*m.Items(i), fn);
    }
}

// Gives each test its own temporary directory and headless application. Each test makes its form
// as a local, so the form is destroyed before these two members, which it works with until the
// end.
class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("KXVAZE_PORTS", "", 1);  // no real port is ever tried
    }
    // The form takes its settings directory and the screen size from the environment passed here,
    // so a test can choose any screen without having one.
    std::unique_ptr<TMainForm> MakeForm(int screenW = 1920, int screenH = 1080) {
        return std::make_unique<TMainForm>(app, TFormEnvironment{dir.Path(), screenW, screenH});
    }
    // The file the form reads in FormShow and writes in Close. Tests that need settings must write
    // it before FormShow.
    std::string IniPath() const { return dir.File("KX+Vaze.Ini"); }

    THeadlessApplication app;
    TempDir dir;
};

// The two channels are laid out by one routine: each control where the
// layout table puts it, with its own caption, hint and Tag.
TEST_F(MainFormTest, TheChannelsStandWhereTheLayoutPutsThem) {
    auto form = MakeForm();
    struct Row {
        TControl* control;
        int left, top, width, height;
        const char* caption;
        const char* hint;
        int tag;
    };
    // Left and top count from the parent, which is why 16kHz stands at 15, 24 in both groups. The
    // Tag tells the channels apart: 1 on the controls of A, 3 on those of B, while the groups
    // themselves keep 0.
    const Row rows[] = {
        {&form->AGroup, 8, 1, 569, 385, "Channel A", "", 0},
        {&form->A16kHz, 15, 24, 57, 17, "16kHz", "15625Hz", 1},
        {&form->A8kHz, 79, 24, 57, 17, "8kHz", "7812Hz", 1},
        {&form->AMomentary, 143, 24, 145, 17, "Momentary function    ", "", 1},
        {&form->AUpload, 432, 17, 128, 25, "   Upload channel A     ", "", 1},
        {&form->BGroup, 8, 388, 569, 207, "Channel B", "", 0},
        {&form->B16kHz, 15, 24, 57, 17, "16kHz", "15625Hz", 3},
        {&form->B8kHz, 79, 24, 57, 17, "8kHz", "7812Hz", 3},
        {&form->BMomentary, 143, 24, 145, 17, "Momentary function    ", "", 3},
        {&form->BUpload, 432, 17, 128, 25, "   Upload  channel B    ", "", 3},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.control->Name);
        EXPECT_EQ(r.control->Left(), r.left);
        EXPECT_EQ(r.control->Top(), r.top);
        EXPECT_EQ(r.control->Width(), r.width);
        EXPECT_EQ(r.control->Height(), r.height);
        EXPECT_EQ(r.control->Caption(), r.caption);
        EXPECT_EQ(r.control->Hint(), r.hint);
        EXPECT_EQ(r.control->Tag, r.tag);
    }
    EXPECT_TRUE(form->A16kHz.Checked());
    EXPECT_TRUE(form->B16kHz.Checked());
    // The positions above mean something only inside the right group, so the parents are checked
    // as well.
    EXPECT_EQ(form->A16kHz.Parent(), &form->AGroup);
    EXPECT_EQ(form->BUpload.Parent(), &form->BGroup);
}

TEST_F(MainFormTest, EveryButtonAndEveryTransferItemStartsDisabled) {
    auto form = MakeForm();
    int buttons = 0;
    ForEachControl(*form, [&](TControl& c) {
        // The cast picks the buttons out of the whole tree. Counting them keeps the test from
        // passing when the walk finds none.
        if (dynamic_cast<TButton*>(&c)) {
            ++buttons;
            EXPECT_FALSE(c.Enabled()) << c.Name;
        }
    });
    EXPECT_EQ(buttons, 10);  // 5 tests, 2 uploads, reset, download, and Stop (hidden until a transfer)
    EXPECT_FALSE(form->StopTransfer.Visible());
    EXPECT_FALSE(form->SteuerSchalt.Enabled());
    EXPECT_TRUE(form->SteuerMem.Checked());
    EXPECT_FALSE(form->MIUploadall.Enabled());
    EXPECT_FALSE(form->MIDownload.Enabled());
    EXPECT_FALSE(form->Autosuchen1.Checked());
}

TEST_F(MainFormTest, SlotPopupMenusOfferOnlyLoadPhase1AndLoadSample) {
    auto form = MakeForm();
    // Slots count from 1 to kSlotCount, here and in the form's per-slot accessors and arrays.
    for (int s = 1; s <= kSlotCount; ++s) {
        TPopupMenu* menu = form->SlotPopup(s);
        // The ten, a line, "Play on PC" and "Make loop…"; A1's then "Servo from sound…".
        ASSERT_EQ(menu->Items.Count(), s == 1 ? 14 : 13);
        std::vector<std::string> enabled;
        for (int i = 0; i < 10; ++i) {
            TMenuItem* item = menu->Items.Items(i);
            if (item->Enabled()) enabled.push_back(item->Caption());
            // An item carries its slot number in Tag, and a separator line carries 0.
            EXPECT_EQ(item->Tag, item->IsLine() ? 0 : s) << item->Name;
        }
        // Captions are compared with their trailing blanks, and the order of the items counts too.
        EXPECT_EQ(enabled, (std::vector<std::string>{"Load phase1 ", "Load sample "})) << "slot " << s;
        EXPECT_EQ(form->SlotGroup(s)->PopupMenu(), menu);
    }
    EXPECT_EQ(form->Sampleladen5.Caption(), "Load sample ");
    EXPECT_EQ(form->Speichern4.Hint(), "Saves all phases on harddisk        ");
}

TEST_F(MainFormTest, ComMenuHoldsOnlyItsThreeFixedItems) {
    auto form = MakeForm();
    // The menu is counted after FormShow, so an entry added while the window is shown would be
    // noticed.
    form->FormShow();
    ASSERT_EQ(form->MCOM.Count(), 3);
    EXPECT_EQ(form->MCOM.Items(0), &form->Autosuchen1);
    EXPECT_EQ(form->MCOM.Items(1), &form->Neusuchen1);
    EXPECT_TRUE(form->MCOM.Items(2)->IsLine());
}

TEST_F(MainFormTest, ControlsStartWithTheirLayout) {
    auto form = MakeForm();
    EXPECT_EQ(form->Caption(), "KX+Vaze - Download tool for KX+");
    EXPECT_EQ(form->ClientWidth(), 585);
    EXPECT_EQ(form->ClientHeight(), 676);

    for (int s = 1; s <= kSlotCount; ++s) {
        EXPECT_EQ(form->ModeGroup(s)->ItemIndex(), 0);
        EXPECT_EQ(form->ModeGroup(s)->Tag, s);
        EXPECT_EQ(form->TestButton(s)->Caption(), "    Test       ");
        // The mode group carries its slot number in Tag, but the test button does not: its Tag is
        // 0 for every slot, so it cannot be used to find the slot.
        EXPECT_EQ(form->TestButton(s)->Tag, 0);
        EXPECT_TRUE(form->TestButton(s)->OnMouseUp) << "release handler attached";
        EXPECT_EQ(form->SlotPaint(s)->Width(), 256);
        EXPECT_EQ(form->SlotPaint(s)->Height(), 64);
        EXPECT_EQ(form->TimeLabel(s)->Tag, 2);
        EXPECT_EQ(form->SizeLabel(s)->Caption(), "Size: ");
    }
    EXPECT_EQ(form->A3Group.Caption(), "Sample    A3    (Neutral)");
    EXPECT_EQ(form->A3Group.Tag, 2);
    EXPECT_EQ(form->A3Group.Parent(), &form->SchaltSheet);

    for (int n = 1; n <= ServoPointCount; ++n) {
        TTrackBar& t = *form->ServoSlider(n);
        // The sliders stand 28 pixels apart, starting at 6: number 3 is at 6 + 28 * 2 = 62.
        EXPECT_EQ(t.Left(), 6 + 28 * (n - 1));
        EXPECT_EQ(t.Min(), -125);
        EXPECT_EQ(t.Max(), 125);
        EXPECT_EQ(t.Position(), 0);
        EXPECT_EQ(t.Orientation(), TTrackBarOrientation::trVertical);
        EXPECT_EQ(form->ServoLabel(n)->Caption(), "0%");
    }
    // The Tag cannot be worked out from the number in the name by one fixed offset: 10 has Tag 1,
    // a difference of 9, but 19 has Tag 9, a difference of 10. Code that needs the point must read
    // the Tag.
    EXPECT_EQ(form->A1SrvTrkBr10.Tag, 1);
    EXPECT_EQ(form->A1SrvTrkBr19.Tag, 9);
    EXPECT_EQ(form->A1SrvPrm11.Tag, 2);
    EXPECT_EQ(form->A3SrvPrm2.Tag, 2);
    EXPECT_EQ(form->A3SrvTrkBr3.Tag, 3);

    EXPECT_TRUE(form->A16kHz.Checked());
    EXPECT_TRUE(form->B16kHz.Checked());
    EXPECT_TRUE(form->A1Servo.Checked());
    EXPECT_FALSE(form->A1Schalt.Checked());
    EXPECT_EQ(form->PageControl1.ActivePage(), &form->MemSheet);
    EXPECT_EQ(form->ProgGroup.Caption(), "    Memory usage: 0kB");
    EXPECT_EQ(form->Gauge.ForeColor(), clGreen);
    // Panel 2 keeps the module in view; all three fit the window's width.
    ASSERT_EQ(form->Status.Panels().size(), 3u);
    EXPECT_EQ(form->Status.PanelText(1), " ");
    EXPECT_EQ(form->Status.PanelText(2), "no module");
    int widths = 0;
    for (const auto& p : form->Status.Panels()) widths += p.Width;
    EXPECT_LE(widths, form->Status.Width());
    EXPECT_GE(form->Status.Panels()[0].Width, 250);
    // Both timers are off until something starts them, though Timer2 already has its interval.
    EXPECT_FALSE(form->Timer1.Enabled());
    EXPECT_FALSE(form->Timer2.Enabled());
    EXPECT_EQ(form->Timer2.Interval(), 750u);
    EXPECT_EQ(form->OpenDialog1.DefaultExt, "sam");
    EXPECT_EQ(form->MIQuit.ShortCut(), "Ctrl+Q");
    EXPECT_EQ(form->PopupMenu1.Items.Count(), 66);
    EXPECT_EQ(form->Zeit2.Caption(), "        Timeout!         ");
    EXPECT_EQ(form->Fehler2.Caption(),
              "               Unkkown or not supported sample format!              ");
}

TEST_F(MainFormTest, NamesAreUniqueSoTheViewCanFindEveryControl) {
    auto form = MakeForm();
    std::set<std::string> names;
    int count = 0;
    ForEachControl(*form, [&](TControl& c) {
        ++count;
        // insert reports false for a name already in the set. Controls without a name would
        // collide in the same way, so at most one could have an empty name.
        EXPECT_TRUE(names.insert(c.Name).second) << c.Name;
    });
    // Menu items are not part of the control tree and need their own walk. They go into the same
    // set, so an item may not share its name with a control either. Separator lines are visited
    // too and need names of their own.
    for (TMenuItem* root : {&form->MainMenu1.Items, &form->PopupMenu1.Items, &form->A1Popup.Items,
                            &form->A2PopUp.Items, &form->B1PopUp.Items, &form->B2PopUp.Items,
                            &form->A3PopUp.Items})
        ForEachMenuItem(*root, [&](TMenuItem& m) { EXPECT_TRUE(names.insert(m.Name).second) << m.Name; });
    // Guards against a walk that stops early and finds too few names to collide.
    EXPECT_GT(count, 100);
}

TEST_F(MainFormTest, CreationFillsTheSlotsBuffersAndCurve) {
    auto form = MakeForm();
    EXPECT_EQ(form->ModuleMemorySize, 1048576);
    EXPECT_EQ(form->ServoCurve.size(), 4096u);
    for (int k = 1; k <= kSlotCount; ++k) {
        // An empty slot still holds three zero bytes, so the size of its buffer does not show that
        // it is empty.
        EXPECT_EQ(form->SlotData[k], std::vector<std::uint8_t>(3, 0));
        // Both flags start at 1 although TotalLen is 0, so Available alone does not say that a
        // slot holds sound.
        EXPECT_EQ(form->Slots[k].Available, 1);
        EXPECT_EQ(form->Slots[k].Changed, 1);
        EXPECT_EQ(form->Slots[k].Header.Signature, (std::array<char, 4>{'K', 'X', 'S', '1'}));
        EXPECT_EQ(form->Slots[k].Header.TotalLen, 0);
        EXPECT_EQ(form->Slots[k].WaveBitmap.Width, 256);
        EXPECT_EQ(form->Slots[k].WaveBitmap.Height, 64);
    }
    EXPECT_EQ(form->PaintRect.Right, 256);
    EXPECT_EQ(form->PaintRect.Bottom, 64);
    // The curve starts flat, with the same value 127 in all 4096 places.
    EXPECT_EQ(form->ServoCurve, std::vector<std::uint8_t>(4096, 127));
    // The text is one NUL character and not empty, so a test with empty() would take it for a
    // firmware name. InfoText shows nothing for a text of one character.
    EXPECT_EQ(form->FirmwareText, std::string(1, '\0'));
}

TEST_F(MainFormTest, WindowIsCentredAndNeverPlacedOffTheScreen) {
    struct Case {
        int screenW, screenH, left, top;
    };
    // Half the spare room goes to the left, and the top is then raised by 20. On 1920x1080 that
    // gives 667 and 202 - 20 = 182. On 640x480 the left is 55 / 2 = 27, but the top would be -98 -
    // 20 = -118 and is held at 0. On 500x400 both would be negative, so both become 0.
    const Case cases[] = {
        {1920, 1080, (1920 - 585) / 2, (1080 - 676) / 2 - 20},
        {640, 480, 27, 0},  // too low a screen: top 0
        {500, 400, 0, 0},   // smaller than the window
    };
    for (const Case& c : cases) {
        auto form = MakeForm(c.screenW, c.screenH);
        EXPECT_EQ(form->Left(), c.left) << c.screenW << "x" << c.screenH;
        EXPECT_EQ(form->Top(), c.top) << c.screenW << "x" << c.screenH;
    }
}

TEST_F(MainFormTest, SettingsTwoAndMinusOneStartWithScanOnAndLinesOffAndAreRewrittenAsOneAndZero) {
    // KEEP and [OTHER] mean nothing to these checks except that closing must carry them over
    // unchanged.
    WriteText(IniPath(), "[GLOBAL]\nAUTO=2\nLINE=-1\nKEEP=yes\n[OTHER]\nX=1\n");
    auto form = MakeForm();
    form->FormShow();
    EXPECT_TRUE(form->Autosuchen1.Checked());
    EXPECT_TRUE(form->Neusuchen1.Enabled()) << "a scan by hand stays possible";
    EXPECT_FALSE(form->A1Hilf.Checked());
    EXPECT_TRUE(form->Serial1 != nullptr);

    // Starts at -1 so that the 0 below proves the handler ran.
    int exitCode = -1;
    form->OnTerminate = [&](int code) { exitCode = code; };
    form->Close();
    EXPECT_EQ(exitCode, 0);
    // The serial object made by FormShow is gone after Close, while the form itself can still be
    // examined.
    EXPECT_EQ(form->Serial1, nullptr);
    // What is written is the state of the two boxes and not the numbers read: 2 had checked the
    // scan, so it comes back as 1, and -1 had left the lines off, so it comes back as 0.
    EXPECT_EQ(ReadText(IniPath()), "[GLOBAL]\nAUTO=1\nLINE=0\nKEEP=yes\n[OTHER]\nX=1\n");
}

TEST_F(MainFormTest, LinesSettingChecksTheBoxAndRunsItsHandler) {
    WriteText(IniPath(), "[GLOBAL]\nLINE=1\n");
    auto form = MakeForm();
    std::vector<bool> seen;  // the box's state at each run of its handler
    // This takes the place of the form's own handler and must be set before FormShow, which
    // applies the setting.
    form->A1Hilf.OnClick = [&](TObject*) { seen.push_back(form->A1Hilf.Checked()); };
    form->FormShow();
    // Checked from the file, with its handler run; the slot rules may
    // uncheck it again afterwards (slot A1 is empty).
    ASSERT_FALSE(seen.empty());
    // Only the first run shows what the file asked for, so the first entry is checked and not the
    // box's final state.
    EXPECT_TRUE(seen.front());
    EXPECT_FALSE(form->Autosuchen1.Checked());
    EXPECT_TRUE(form->Neusuchen1.Enabled());
}

TEST_F(MainFormTest, WithoutSettingsFileBothAreOffAndTheFileIsMadeOnClosing) {
    auto form = MakeForm();
    form->FormShow();
    EXPECT_FALSE(form->Autosuchen1.Checked());
    EXPECT_TRUE(form->Neusuchen1.Enabled());
    EXPECT_FALSE(form->A1Hilf.Checked());
    // Showing the window only reads settings; it must not create the file.
    EXPECT_FALSE(std::filesystem::exists(IniPath()));

    form->Autosuchen1.SetChecked(true);
    form->Close();
    // Both keys are written, also LINE, which nobody touched.
    EXPECT_EQ(ReadText(IniPath()), "[GLOBAL]\nAUTO=1\nLINE=0\n");
    form->Close();  // a second close does nothing more
    EXPECT_TRUE(form->Closed());
}

TEST_F(MainFormTest, ReadOnlySettingsFileIsReadButNeverWritten) {
    const std::string text = "[GLOBAL]\nAUTO=1\nLINE=1\n";
    WriteText(IniPath(), text);
    std::filesystem::permissions(IniPath(), std::filesystem::perms::owner_read);
    auto form = MakeForm();
    form->FormShow();
    EXPECT_TRUE(form->Autosuchen1.Checked());
    // Makes the state differ from the file: had Close written it, AUTO would now read 0.
    form->Autosuchen1.SetChecked(false);
    form->Close();
    EXPECT_EQ(ReadText(IniPath()), text);
}

TEST_F(MainFormTest, ClosingFreesTheBuffers) {
    auto form = MakeForm();
    form->FormShow();
    form->Close();
    // Even the three placeholder bytes of an empty slot are released.
    for (int k = 1; k <= kSlotCount; ++k) EXPECT_TRUE(form->SlotData[k].empty());
}

TEST_F(MainFormTest, InfoBoxNamesTheFirmwareOnlyWhenThereIsOne) {
    auto form = MakeForm();
    const std::string head = "        KX+Vaze (2.01.gb)\r";
    struct Case {
        std::string firmware;
        std::string lastLine;
    };
    const Case cases[] = {
        {std::string(1, '\0'), "Firmware: "},  // before any detection
        {"X", "Firmware: "},                    // one character is not shown
        {"Nicht erkannt! (Erst ab V1.11)", "Firmware: Nicht erkannt! (Erst ab V1.11)"},
        {"KX+ V1.20", "Firmware: KX+ V1.20"},
    };
    for (const Case& c : cases) {
        form->FirmwareText = c.firmware;
        std::string text = form->InfoText();
        // rfind with start 0 can match only at the beginning, so this asks whether the text starts
        // with head.
        EXPECT_EQ(text.rfind(head, 0), 0u) << text;
        EXPECT_EQ(text.find('\n'), std::string::npos);  // carriage returns only
        auto lastCr = text.rfind('\r');
        EXPECT_EQ(text.substr(lastCr + 1), c.lastLine);
        // The character before the last carriage return must be another one, which makes the line
        // above the firmware line empty.
        EXPECT_EQ(text.substr(lastCr - 1, 2), "\r\r");  // an empty line before it
    }
    // The maker line ends with the date, the address line is indented.
    std::string text = form->InfoText();
    // The ends of the first three lines: title, maker and address. The maker line lies between l1
    // and l2, and the address line starts after l2.
    auto l1 = text.find('\r'), l2 = text.find('\r', l1 + 1), l3 = text.find('\r', l2 + 1);
    std::string maker = text.substr(l1 + 1, l2 - l1 - 1);
    EXPECT_EQ(maker.rfind("    ", 0), 0u);
    EXPECT_EQ(maker.substr(maker.size() - 6), " 02/13");
    EXPECT_EQ(text.substr(l2 + 1, 8), "        ");
    // A third line end that was not found would be npos, which is larger than any size, so this
    // also proves that it exists.
    EXPECT_LT(l3, text.size());

    // The click goes through the menu item's own handler. The headless application records the
    // dialog in Messages and shows nothing.
    form->MIInfo.Click();
    ASSERT_EQ(app.Messages.size(), 1u);
    EXPECT_EQ(app.Messages[0].Text, form->InfoText());
    EXPECT_EQ(app.Messages[0].Type, TMsgDlgType::mtInformation);
    EXPECT_EQ(app.Messages[0].Buttons, std::vector<TMsgDlgBtn>{TMsgDlgBtn::mbOK});
    EXPECT_TRUE(app.Messages[0].Caption.empty());  // the toolkit's own dialog
}

TEST_F(MainFormTest, ErrorDialogShowsTheTextExactlyWithErrorCaptionAndOk) {
    auto form = MakeForm();
    // For an error the form supplies the caption and the button text itself, blanks included,
    // whereas the Info box leaves its caption empty.
    form->ShowMessageDialog(form->Modul1.Caption(), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, "");
    ASSERT_EQ(app.Messages.size(), 1u);
    EXPECT_EQ(app.Messages[0].Text, "Module not found!        ");
    EXPECT_EQ(app.Messages[0].Caption, "Error       ");
    EXPECT_EQ(app.Messages[0].ButtonCaptions, std::vector<std::string>{"   OK   "});
}

TEST_F(MainFormTest, HintsGoToStatusPanelZero) {
    auto form = MakeForm();
    form->SetApplicationHint(form->A1Group.Hint());
    EXPECT_EQ(form->Status.PanelText(0), "Sample memory A1              ");
    form->SetApplicationHint(form->POPhase1.Hint());
    EXPECT_EQ(form->Status.PanelText(0), "Loads sound data from harddisk ");
    EXPECT_EQ(form->Status.PanelText(1), " ");
}

TEST_F(MainFormTest, HintsLeaveABusyWindowsStatusAloneAndGiveTheStatusBack) {
    auto form = MakeForm();
    // An error text stands in the panel first, so that there is something for the hint to cover
    // and then give back.
    form->Status.SetPanelText(0, form->Zeit2.Caption());
    form->SetApplicationHint(form->A1Group.Hint());
    EXPECT_EQ(form->Status.PanelText(0), form->A1Group.Hint());
    form->SetApplicationHint("");  // the pointer left: the error is readable again
    EXPECT_EQ(form->Status.PanelText(0), form->Zeit2.Caption());

    // Locked for a transfer, or in a detection: the status text stays.
    form->LockWindow();
    form->Status.SetPanelText(0, form->SchreibeA1.Caption());
    // While the window is locked both calls must do nothing: the first may not cover the status,
    // and the empty hint may not bring back an older text.
    form->SetApplicationHint(form->A2Group.Hint());
    form->SetApplicationHint("");
    EXPECT_EQ(form->Status.PanelText(0), form->SchreibeA1.Caption());
    form->UnlockWindow();
    // WaitDepth is a count, and above 0 it blocks hints just as the lock does. Each increment
    // needs its decrement, or hints would stay off for good.
    ++form->WaitDepth;
    form->Status.SetPanelText(0, form->Suche1.Caption());
    form->SetApplicationHint(form->B1Group.Hint());
    EXPECT_EQ(form->Status.PanelText(0), form->Suche1.Caption());
    --form->WaitDepth;
    // With the lock released and the count back at 0, hints reach the panel again.
    form->SetApplicationHint(form->B2Group.Hint());
    EXPECT_EQ(form->Status.PanelText(0), form->B2Group.Hint());
}

TEST_F(MainFormTest, QuitClosesTheWindow) {
    auto form = MakeForm();
    form->FormShow();
    bool ended = false;
    // Set before the click, because closing calls it at once.
    form->OnTerminate = [&](int) { ended = true; };
    form->MIQuit.Click();
    EXPECT_TRUE(ended);
    EXPECT_TRUE(form->Closed());
}

}  // namespace
}  // namespace kx
