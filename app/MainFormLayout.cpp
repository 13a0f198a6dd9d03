// The window's layout: places, sizes, captions, Tags, hints, initial states
// and handlers of every control. States are set before the handlers are
// attached, so that building the window fires no handler.
#include "MainForm.h"
#include "link/ModuleGlance.h"
#include "model/ServoCurve.h"

#include <iterator>

namespace kx {

namespace {

// Every call overwrites the caption and the Tag too, so leaving them out clears them to an empty
// caption and 0. Set either one separately only after the control has been placed.
void Place(TControl& c, int left, int top, int width, int height, const std::string& caption = {}, int tag = 0) {
    c.SetBounds(left, top, width, height);
    c.SetCaption(caption);
    c.Tag = tag;
}

// A hint that goes to the status bar only, not into a tool tip.
void StatusHint(TControl& c, const std::string& hint) {
    // The hint text is still stored on the control; only its display as a tool tip is switched off
    // for this one control, while BuildLayout switches tool tips on for the window as a whole.
    c.SetHint(hint);
    c.SetShowHint(false);
}

// One channel's frame and the controls of its first row; the two channels
// differ only in their place, names and captions, and in the Tag their
// controls carry (the channel's first slot).
struct ChannelControls {
    // The members are filled by position from a braced list, so their order here must match both
    // PlaceChannel calls. References are held, so the controls must already exist and are changed
    // in place.
    TGroupBox& group;
    TRadioButton& rate16k;
    TRadioButton& rate8k;
    TCheckBox& momentary;
    TButton& upload;
    int top, height;
    const char* caption;
    const char* uploadCaption;
    int tag;
};

// Coordinates inside the frame are the same for both channels because they count from the frame's
// own corner; only the frame's top and height differ. The Tag is 1 for channel A and 3 for channel
// B, which lets one handler serve both.
void PlaceChannel(const ChannelControls& c) {
    Place(c.group, 8, c.top, 569, c.height, c.caption);
    Place(c.rate16k, 15, 24, 57, 17, "16kHz", c.tag);
    // The caption is rounded and the hint gives the real rate: 15625 Hz here, and half of it,
    // 7812.5, shown without its fraction on the other button.
    c.rate16k.SetHint("15625Hz");
    c.rate16k.SetChecked(true);
    Place(c.rate8k, 79, 24, 57, 17, "8kHz", c.tag);
    c.rate8k.SetHint("7812Hz");
    Place(c.momentary, 143, 24, 145, 17, "Momentary function    ", c.tag);
    Place(c.upload, 432, 17, 128, 25, c.uploadCaption, c.tag);
}

// A label that sizes itself shrinks to its text, and centring would then have no effect. With the
// size fixed, the text stays centred in the width given to Place.
void Centred(TLabel& l) {
    l.SetAlignment(TAlignment::taCenter);
    l.SetAutoSize(false);
}

// Gives servo and switch sliders the same scale. Zero lies in the middle of -125 to 125, and a
// tick every 25 divides the 250 units into ten steps, so paging moves exactly one tick.
void Slider(TTrackBar& t, TTrackBarOrientation orientation) {
    t.SetRange(-125, 125);
    t.SetPosition(0);
    t.SetPageSize(25);
    t.SetFrequency(25);
    t.SetOrientation(orientation);
    t.SetTickMarks(TTickMark::tmBottomRight);
    t.SetTickStyle(TTickStyle::tsAuto);
}

struct SlotPanelText {
    const char* caption;
    const char* hint;
};

// Every slot pop-up menu's rows: caption, hint, enabled at the start.
struct PopupRow {
    TSlotMenuRow row;
    const char* caption;
    const char* hint;
    bool enabled;
};
// At the start only loading phase 1, loading a whole sample, playing on the PC and making a loop
// are enabled. BuildLayout finds each item by its row value, so the order here does not decide
// which item gets which text.
constexpr PopupRow kPopupRows[] = {
    {TSlotMenuRow::LoadPhase1, "Load phase1 ", "Loads sound data from harddisk ", true},
    {TSlotMenuRow::LoadPhase2, "Load phase2 ", "Loads sound data from harddisk ", false},
    {TSlotMenuRow::LoadPhase3, "Load phase3 ", "Loads sound data from harddisk ", false},
    {TSlotMenuRow::LoadSample, "Load sample ", "Loads complete sample from harddisk  ", true},
    {TSlotMenuRow::LineAfterLoad, "-", "", false},
    {TSlotMenuRow::Clear, "Clear sample  ", "Clears sample memory  ", false},
    {TSlotMenuRow::Upload, "Upload sample  ", "Uploads sample        ", false},
    {TSlotMenuRow::LineAfterUpload, "-", "", false},
    {TSlotMenuRow::SavePhases, "Save phases     ", "Saves all phases on harddisk        ", false},
    {TSlotMenuRow::SaveSample, "Save sample     ", "Saves complete sample memory on harddisk           ", false},
    {TSlotMenuRow::LineBeforePlay, "-", "", false},
    {TSlotMenuRow::PlayOnPc, "Play on PC", "Plays the sample on this PC as the module will", true},
    {TSlotMenuRow::MakeLoop, "Make loop\u2026", "Cuts a sound into start, loop and end that join without a click", true},
};
// This checks the number of rows only. A row listed twice in place of another would still compile,
// and the omitted menu item would get no caption, hint or Tag.
static_assert(std::size(kPopupRows) == kSlotMenuRows);

}  // namespace

// Expects all controls to exist and to have their parents, since the results of the lookup
// functions are used without a null test. It is meant to run once: a second run would add three
// more status bar panels and would set states with the handlers already attached.
void TMainForm::BuildLayout() {
    // The window
    SetCaption("KX+Vaze - Download tool for KX+");
    SetBounds(0, 0, 585, 676);
    BorderStyle = TFormBorderStyle::bsSingle;
    MaximizeButton = false;
    SetFont(TFont{"MS Sans Serif", 12});
    SetShowHint(true);
    Menu = &MainMenu1;

    // Channel A, then the servo pages that sit in it
    PlaceChannel({AGroup, A16kHz, A8kHz, AMomentary, AUpload, 1, 385, "Channel A", "   Upload channel A     ", 1});

    Place(PageControl1, 5, 200, 559, 177);
    MemSheet.SetCaption("  Memory   ");
    SchaltSheet.SetCaption("   Switch   ");
    // A sheet fills the page control below its tabs.
    MemSheet.SetBounds(4, 24, 551, 149);
    // Both sheets get the same bounds, because only the active one is seen at a time.
    SchaltSheet.SetBounds(4, 24, 551, 149);
    PageControl1.SetActivePage(&MemSheet);

    Place(A1Hilf, 9, 9, 97, 17, "Lines          ", 1);
    Place(A1SetToZero, 212, 3, 128, 25, "    Reset sliders to 0       ", 1);
    // Beside the reset button rather than under it, so that both can be
    // seen and reached.
    Place(A1Schalt, 352, 7, 118, 17, "Switch. function  ");
    Place(A1Servo, 473, 7, 65, 17, "Servo");
    // In the gap between "Lines" and the reset button.
    Place(A1ServoArm, 112, 1, 44, 27);
    // The row is tightly packed: the lines box ends at 106, the arm spans 112 to 156, this label
    // spans 158 to 206, and the reset button starts at 212. Widening one of them means moving its
    // neighbours.
    Place(A1ServoNow, 158, 9, 48, 13, "");
    A1ServoArm.SetHint("The servo as the module moves it while A1 plays on the PC");
    A1ServoArm.SetVisible(false);
    A1ServoArm.SetAccessibleName("Servo arm");
    A1Servo.SetChecked(true);
    // Points are numbered from 1, while their places count from 0, hence the n - 1. Sliders are 30
    // wide but stand 28 apart, so that neighbours overlap by 2 pixels.
    for (int n = 1; n <= ServoPointCount; ++n) {
        TTrackBar& t = *ServoSlider(n);
        // The Tags run from 1 to 9 and then start again: point 9 gets 9, point 10 gets 1, point 18
        // gets 9, and anything above 18 also gets 9. A Tag therefore does not identify a slider on
        // its own.
        int tag = n <= 9 ? n : (n <= 18 ? n - 9 : 9);
        Place(t, 6 + 28 * (n - 1), 30, 30, 107, {}, tag);
        Slider(t, TTrackBarOrientation::trVertical);
        t.SetAccessibleName("Servo point " + std::to_string(n) + " of " + std::to_string(ServoPointCount));
        t.PositionText = ServoSliderText;
        TLabel& l = *ServoLabel(n);
        Place(l, 4 + 28 * (n - 1), 135, 29, 13, "0%", (n == 2 || n == 11) ? 2 : 0);
        Centred(l);
    }

    const SlotPanelText switchGroups[3] = {{" Positive  (A1)  ", "Servo position A1  "},
                                           {" Negative  (A2)  ", "Servo position A2     "},
                                           {"  Neutral  (A3)  ", "Servo position A3        "}};
    // The boxes, their texts and the label Tags are parallel arrays, all read at n - 1, so a
    // change of order must be made in all three.
    TGroupBox* switchBoxes[3] = {&GroupBox2, &GroupBox3, &GroupBox4};
    const int switchLabelTags[3] = {0, 2, 0};
    for (int n = 1; n <= 3; ++n) {
        TGroupBox& g = *switchBoxes[n - 1];
        // Boxes 49 high at tops 0, 50 and 100 end at 149, which is exactly the height of the
        // sheet.
        Place(g, 0, 50 * (n - 1), 272, 49, switchGroups[n - 1].caption, n);
        StatusHint(g, switchGroups[n - 1].hint);
        Place(*SwitchLabel(n), 4, 20, 29, 13, "0%", switchLabelTags[n - 1]);
        Centred(*SwitchLabel(n));
        Place(*SwitchSlider(n), 32, 16, 233, 30, {}, n);
        Slider(*SwitchSlider(n), TTrackBarOrientation::trHorizontal);
        SwitchSlider(n)->SetAccessibleName("Switch position " + std::to_string(n));
        SwitchSlider(n)->PositionText = SwitchPositionText;
    }

    // Channel B
    PlaceChannel({BGroup, B16kHz, B8kHz, BMomentary, BUpload, 388, 207, "Channel B", "   Upload  channel B    ", 3});

    // Slot panels
    struct PanelPlace {
        int left, top, height, tag;
        const char* caption;
        const char* hint;
    };
    // Entry 0 is a blank filler so that a slot number from 1 indexes the table directly. A further
    // slot needs its own entry: a missing one would be filled with null pointers, and a caption
    // string cannot be built from null.
    const PanelPlace panels[kSlotCount + 1] = {
        {},
        {8, 48, 151, 1, "Sample A1", "Sample memory A1              "},
        {288, 48, 151, 2, "Sample A2", "Sample memory A2              "},
        {8, 48, 151, 3, "Sample B1", "Sample memory B1              "},
        {288, 48, 151, 4, "Sample B2", "Sample memory B2              "},
        {279, 0, 149, 2, "Sample    A3    (Neutral)", "Sample memory A3              "},
    };
    for (int s = 1; s <= kSlotCount; ++s) {
        const PanelPlace& p = panels[s];
        TGroupBox& g = *SlotGroup(s);
        // The panel's Tag comes from the table and is not always the slot number: A3 is slot 5 but
        // carries 2. The mode group and the menu items below carry the slot number itself.
        Place(g, p.left, p.top, 273, p.height, p.caption, p.tag);
        StatusHint(g, p.hint);
        g.SetPopupMenu(SlotPopup(s));
        Place(*SlotPaint(s), 8, 16, 256, 64);
        Place(*TestButton(s), 136, 124, 129, 19, "    Test       ", 0);
        TRadioGroup& mode = *ModeGroup(s);
        Place(mode, 8, 84, 121, 60, "  Mode   ", s);
        // The items go in before the selection, because index 0 needs an item to point to.
        mode.SetItems({kModeNames.begin(), kModeNames.end()});
        mode.SetItemIndex(0);
        // The frame around the time and size labels is reached through the label's parent, so the
        // label must already sit in it. Both labels are then placed relative to that frame.
        TControl& timeGroup = *TimeLabel(s)->Parent();
        Place(timeGroup, 136, 84, 129, 37);
        Place(*TimeLabel(s), 2, 8, 125, 13, "Time:", 2);
        Place(*SizeLabel(s), 2, 21, 125, 13, "Size: ", 1);
        Centred(*TimeLabel(s));
        Centred(*SizeLabel(s));

        for (const PopupRow& r : kPopupRows) {
            TMenuItem& item = *SlotMenuItem(s, r.row);
            item.SetCaption(r.caption);
            item.SetHint(r.hint);
            item.SetEnabled(r.enabled);
            // The five slots share their menu handlers, so the Tag is what tells the slots apart.
            // The caption is set before IsLine is asked, since in VCL menus the caption "-" is
            // what makes an item a separator.
            item.Tag = item.IsLine() ? 0 : s;
        }
    }
    POServoFromSound.SetCaption("Servo from sound\u2026");
    POServoFromSound.SetHint("Makes the servo curve from the loudness of A1's sound");
    // Set by hand because this item is not in the row table; it concerns slot A1 alone.
    POServoFromSound.Tag = 1;

    // Memory display, download, status bar
    Place(ProgGroup, 8, 595, 569, 41, "    Memory usage: 0kB");
    StatusHint(ProgGroup, "Filling level        ");
    Place(Gauge, 8, 14, 553, 17);
    Gauge.SetKind(TGaugeKind::gkHorizontalBar);
    Gauge.SetMinValue(0);
    // With a range of 0 to 100, progress is given as a percentage, not in kilobytes as in the
    // group's caption.
    Gauge.SetMaxValue(100);
    Gauge.SetProgress(0);
    Gauge.SetForeColor(clGreen);
    Gauge.SetBackColor(clBtnText);
    Place(DownLoad, 224, 636, 137, 25, "     Download samples     ");
    // Only while a transfer runs, in the room right of Download.
    Place(StopTransfer, 369, 636, 75, 25, "Stop");
    StopTransfer.SetHint("Stops the transfer after the block under way (Esc)");
    StopTransfer.SetVisible(false);
    Place(TimeLeft, 450, 642, 127, 13, "");
    TimeLeft.SetVisible(false);
    Place(Status, 0, 660, 585, 16);
    Status.SetSizeGrip(false);
    // Panel 2 keeps the module found in view; the first two give it room
    // within the window's width.
    Status.AddPanel(285, "");
    Status.AddPanel(120, " ");
    // The three widths, 285, 120 and 180, add up to 585, the full width of the window, so widening
    // one panel must be paid for by another.
    Status.AddPanel(180, kNoModuleText);

    // Every button starts disabled.
    for (TButton* b : {&AUpload, &BUpload, &A1SetToZero, &DownLoad, &StopTransfer})
        b->SetEnabled(false);
    for (int s = 1; s <= kSlotCount; ++s) TestButton(s)->SetEnabled(false);

    // Main menu
    // Ctrl+O beside Ctrl+L, as desktop programs open files.
    Projektladen1.SetShortCut("Ctrl+L;Ctrl+O");
    Projektspeichern1.SetShortCut("Ctrl+S");
    MISaveAs.SetShortCut("Ctrl+Shift+S");
    MIUploadall.SetShortCut("Ctrl+A");
    MIUploadall.SetEnabled(false);
    MIDownload.SetShortCut("Ctrl+D");
    // The menu item and the download button share a handler, and both start disabled; a later
    // change of state has to reach both.
    MIDownload.SetEnabled(false);
    MIQuit.SetShortCut("Ctrl+Q");
    // The port items' captions are read back as they stand.
    MCOM.SetChildKeys(false);
    // Sharing a group index makes the two items exclude each other when one is checked. The group
    // is set up before SteuerMem is checked below.
    for (TMenuItem* m : {&SteuerMem, &SteuerSchalt}) {
        m->SetRadioItem(true);
        m->SetGroupIndex(1);
    }
    SteuerMem.SetChecked(true);
    SteuerSchalt.SetEnabled(false);

    // Components without a place
    OpenDialog1.DefaultExt = "sam";
    OpenDialog1.Options = {TOpenOption::ofHideReadOnly};
    SaveDialog1.Options = {TOpenOption::ofHideReadOnly};
    // Both timers are held until something starts them, so no tick falls due while the window is
    // being built.
    Timer1.SetEnabled(false);
    Timer2.SetEnabled(false);
    Timer2.SetInterval(750);

    // Handlers
    auto notify = [this](void (TMainForm::*h)(TObject*)) { return [this, h](TObject* s) { (this->*h)(s); }; };
    // Each of these helpers turns a member function into a closure for an event. The closure
    // copies the form pointer and the member pointer, so it stays valid after BuildLayout returns,
    // but the form must outlive any event that calls it.
    auto mouse = [this](void (TMainForm::*h)(TObject*, TMouseButton, TShiftState, int, int)) {
        return [this, h](TObject* s, TMouseButton b, TShiftState sh, int x, int y) { (this->*h)(s, b, sh, x, y); };
    };
    auto key = [this](void (TMainForm::*h)(TObject*, unsigned short&, TShiftState)) {
        // The key is passed on by reference, so a change the handler makes to it reaches the
        // control that raised the event.
        return [this, h](TObject* s, unsigned short& k, TShiftState sh) { (this->*h)(s, k, sh); };
    };

    A16kHz.OnClick = A8kHz.OnClick = B16kHz.OnClick = B8kHz.OnClick = notify(&TMainForm::A16kHzClick);
    AMomentary.OnClick = BMomentary.OnClick = notify(&TMainForm::AMomentaryClick);
    AUpload.OnClick = BUpload.OnClick = notify(&TMainForm::AUploadClick);
    // Written out because the event has a signature of its own; allow is a reference, so the
    // handler's answer gets back to the page control.
    PageControl1.OnChanging = [this](TObject* s, bool& allow) { PageControl1Changing(s, allow); };
    A1Hilf.OnClick = notify(&TMainForm::A1HilfClick);
    A1SetToZero.OnClick = notify(&TMainForm::A1SetToZeroClick);
    A1Schalt.OnClick = notify(&TMainForm::A1SchaltClick);
    A1Servo.OnClick = notify(&TMainForm::A1ServoClick);
    // Attached only now, after the layout loop has set every position to 0, so those first moves
    // do not count as changes by the user.
    for (int n = 1; n <= ServoPointCount; ++n) {
        ServoSlider(n)->OnChange = notify(&TMainForm::A1SrvTrkBr1Change);
        ServoSlider(n)->OnKeyDown = key(&TMainForm::A1SrvTrkBr1KeyDown);
    }
    for (int n = 1; n <= 3; ++n) {
        SwitchSlider(n)->OnChange = notify(&TMainForm::A3SrvTrkBr1Change);
        SwitchSlider(n)->OnKeyDown = key(&TMainForm::A3SrvTrkBr1KeyDown);
    }

    // Press and release are wired separately, so the two ends of a held button can be told apart.
    // Each slot has its own pair of handlers, and the test buttons all carry Tag 0.
    A1Test.OnMouseDown = mouse(&TMainForm::A1TestMouseDown);
    A1Test.OnMouseUp = mouse(&TMainForm::A1TestMouseUp);
    A2Test.OnMouseDown = mouse(&TMainForm::A2TestMouseDown);
    A2Test.OnMouseUp = mouse(&TMainForm::A2TestMouseUp);
    B1Test.OnMouseDown = mouse(&TMainForm::B1TestMouseDown);
    B1Test.OnMouseUp = mouse(&TMainForm::B1TestMouseUp);
    B2Test.OnMouseDown = mouse(&TMainForm::B2TestMouseDown);
    B2Test.OnMouseUp = mouse(&TMainForm::B2TestMouseUp);
    A3Test.OnMouseDown = mouse(&TMainForm::A3TestMouseDown);
    A3Test.OnMouseUp = mouse(&TMainForm::A3TestMouseUp);

    for (int s = 1; s <= kSlotCount; ++s) {
        ModeGroup(s)->OnClick = notify(&TMainForm::RdGrpA1Click);
        // Slot 5 is A3 in the panel table, and it alone has its own paint handler; the other four
        // share one.
        SlotPaint(s)->OnPaint = notify(s == 5 ? &TMainForm::A3PaintPaint : &TMainForm::A1PaintPaint);
        using Row = TSlotMenuRow;
        // The separator rows get no handler. A new row in the pop-up table needs a line here as
        // well, or its item will show but do nothing.
        SlotMenuItem(s, Row::LoadPhase1)->OnClick = notify(&TMainForm::POPhase1Click);
        SlotMenuItem(s, Row::LoadPhase2)->OnClick = notify(&TMainForm::POPhase2Click);
        SlotMenuItem(s, Row::LoadPhase3)->OnClick = notify(&TMainForm::POPhase3Click);
        SlotMenuItem(s, Row::LoadSample)->OnClick = notify(&TMainForm::POLoadClick);
        SlotMenuItem(s, Row::Clear)->OnClick = notify(&TMainForm::POClearClick);
        SlotMenuItem(s, Row::Upload)->OnClick = notify(&TMainForm::POUploadClick);
        SlotMenuItem(s, Row::SavePhases)->OnClick = notify(&TMainForm::POSaveClick);
        SlotMenuItem(s, Row::SaveSample)->OnClick = notify(&TMainForm::POSampleClick);
        SlotMenuItem(s, Row::PlayOnPc)->OnClick = notify(&TMainForm::POPlayClick);
        SlotMenuItem(s, Row::MakeLoop)->OnClick = notify(&TMainForm::POMakeLoopClick);
    }
    POServoFromSound.OnClick = notify(&TMainForm::POServoFromSoundClick);
    A1ServoArm.OnPaint = notify(&TMainForm::A1ServoArmPaint);
    DownLoad.OnClick = notify(&TMainForm::DownLoadClick);
    StopTransfer.OnClick = notify(&TMainForm::StopTransferClick);

    Projektladen1.OnClick = notify(&TMainForm::Projektladen1Click);
    Projektspeichern1.OnClick = notify(&TMainForm::Projektspeichern1Click);
    MISaveAs.OnClick = notify(&TMainForm::MISaveAsClick);
    MIUploadall.OnClick = notify(&TMainForm::MIUploadallClick);
    // The menu twin of the download button does what the button does.
    MIDownload.OnClick = notify(&TMainForm::DownLoadClick);
    MIQuit.OnClick = notify(&TMainForm::MIQuitClick);
    Autosuchen1.OnClick = notify(&TMainForm::Autosuchen1Click);
    Neusuchen1.OnClick = notify(&TMainForm::Neusuchen1Click);
    SteuerMem.OnClick = notify(&TMainForm::SteuerMemClick);
    SteuerSchalt.OnClick = notify(&TMainForm::SteuerSchaltClick);
    MIInfo.OnClick = notify(&TMainForm::MIInfoClick);

    Timer1.OnTimer = notify(&TMainForm::Timer1Timer);
    Timer2.OnTimer = notify(&TMainForm::Timer2Timer);
    // Often enough for the playback cursor to move smoothly.
    PlayTimer.SetInterval(30);
    PlayTimer.OnTimer = notify(&TMainForm::PlayTimerTimer);
}

}  // namespace kx
