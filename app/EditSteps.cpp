// Undo and redo: the steps user actions make, and putting a step back.
#include "MainForm.h"

#include "WindowTitle.h"

#include "model/SlotNames.h"

#include <sstream>

namespace kx {

namespace {

// A caption as a step's name: its words, without the layout's padding.
std::string Words(const std::string& caption) {
    std::istringstream in(caption);
    std::string word, out;
    while (in >> word) out += (out.empty() ? "" : " ") + word;
    return out;
}

SlotRecordState RecordOf(const SampleDesc_T& slot) {
    return {slot.Available, slot.Changed, slot.ServoLoaded, slot.Header, slot.Phase1File, slot.Phase2File, slot.Phase3File};
}

void PutRecord(const SlotRecordState& r, SampleDesc_T& slot) {
    slot.Available = r.Available;
    slot.Changed = r.Changed;
    slot.ServoLoaded = r.ServoLoaded;
    slot.Header = r.Header;
    slot.Phase1File = r.Phase1File;
    slot.Phase2File = r.Phase2File;
    slot.Phase3File = r.Phase3File;
}

}  // namespace

TMainForm::TEditStep::TEditStep(TMainForm& f, std::string name) : f_(f) {
    // A slider move still open ends before anything else starts.
    if (f_.sliderStep_ && f_.editDepth_ == 1 && !f_.restoring_) f_.FinishSliderStep();
    outer_ = f_.editDepth_++ == 0;
    if (!outer_) return;
    f_.editName_ = std::move(name);
    f_.editMarkSaved_ = false;
    if (f_.historyLive_) f_.editBefore_ = f_.CaptureEditState();
}

TMainForm::TEditStep::~TEditStep() {
    --f_.editDepth_;
    if (!outer_) return;
    if (f_.editBefore_) {
        EditStep step = MakeEditStep(f_.editName_, *f_.editBefore_, f_.CaptureEditState());
        f_.editBefore_.reset();
        if (step.Changes) f_.History.Push(std::move(step));
    }
    if (f_.editMarkSaved_) f_.History.MarkSaved(f_.ProjectPath);
    f_.editMarkSaved_ = false;
    f_.ShowEditState();
}

EditState TMainForm::CaptureEditState() {
    EditState s;
    for (int k = 1; k <= kSlotCount; ++k) {
        const std::size_t i = std::size_t(k);
        s.Records[i] = RecordOf(Slots[i]);
        // The image last captured is shared again while the slot has not
        // changed since: an edit costs what it changes.
        SharedImage& held = capturedImages_[i];
        if (!held || capturedVersions_[i] != SlotData[i].Version()) {
            held = std::make_shared<const std::vector<std::uint8_t>>(SlotData[i].Bytes());
            capturedVersions_[i] = SlotData[i].Version();
        }
        s.Images[i] = held;
    }
    s.ServoCurve = SharedBytes(ServoCurve, &capturedCurve_);
    capturedCurve_ = *s.ServoCurve;
    s.SwitchControl = SteuerSchalt.Checked();
    s.ProjectPath = ProjectPath;
    return s;
}

void TMainForm::RestoreEditState(const EditState& s) {
    restoring_ = true;
    StopAllTests();
    // Records the state does not hold stay as they are: the option rules
    // below would mark those slots changed.
    std::array<SampleDesc_T, kSlotCount + 1> untouched = Slots;
    auto put = [&] {
        for (int k = 1; k <= kSlotCount; ++k) {
            const std::size_t i = std::size_t(k);
            if (s.Records[i]) PutRecord(*s.Records[i], Slots[i]);
            const bool holds = s.Images[i] == capturedImages_[i] && capturedVersions_[i] == SlotData[i].Version();
            if (s.Images[i] && !holds) {
                SlotData[i] = *s.Images[i];
                capturedImages_[i] = s.Images[i];
                capturedVersions_[i] = SlotData[i].Version();
            }
        }
        if (s.ServoCurve) s.ServoCurve->CopyTo(ServoCurve);
    };
    put();
    if (s.SwitchControl) {
        SteuerSchalt.SetChecked(*s.SwitchControl);
        SteuerMem.SetChecked(!*s.SwitchControl);
    }
    if (s.ProjectPath) ProjectPath = *s.ProjectPath;
    {
        // The controls follow the records as after a load.
        TMemoryNoticeOnce once(*this);
        for (int k : {1, 2, 5, 3, 4}) ShowSlotOptions(k);
        for (int k : {1, 2, 5, 3, 4}) ApplySlotOptions(k);
    }
    ShowServoCurve(1);
    // The option rules mark slots as changed and may touch the curve's
    // tail: what the step held is put back exactly.
    put();
    for (int k = 1; k <= kSlotCount; ++k) {
        const std::size_t i = std::size_t(k);
        if (s.Records[i]) continue;
        untouched[i].WaveBitmap = std::move(Slots[i].WaveBitmap);
        Slots[i] = std::move(untouched[i]);
    }
    DrawWaveform(1);  // also ends a curve rebuild the sliders asked for
    ShowSlotCaptions();
    restoring_ = false;
}

void TMainForm::UndoClick(TObject*) {
    if (Busy()) return;
    FinishSliderStep();
    const EditState shown = CaptureEditState();
    const EditStep* step = History.Undo(&shown);
    if (!step) return;
    RestoreEditState(step->Before);
    Status.SetPanelText(0, "Undone: " + step->Name);
    ShowEditState();
}

void TMainForm::RedoClick(TObject*) {
    if (Busy()) return;
    FinishSliderStep();
    const EditState shown = CaptureEditState();
    const EditStep* step = History.Redo(&shown);
    if (!step) return;
    RestoreEditState(step->After);
    Status.SetPanelText(0, "Redone: " + step->Name);
    ShowEditState();
}

namespace {
bool IsServoSlider(TMainForm& f, const TTrackBar& slider) {
    for (int n = 1; n <= ServoPointCount; ++n)
        if (f.ServoSlider(n) == &slider) return true;
    return false;
}
}  // namespace

void TMainForm::ServoSliderPressed(TTrackBar& slider) {
    if (!IsServoSlider(*this, slider)) return;
    OpenSliderStep();
    if (sliderStep_) sliderDragged_ = true;
}

void TMainForm::OpenSliderStep() {
    if (!historyLive_ || restoring_) return;
    if (!sliderStep_ && editDepth_ == 0) {
        sliderStep_ = std::make_unique<TEditStep>(*this, "Move servo slider");
        ShowEditState();
    }
    if (sliderStep_ && !sliderDragged_) {
        sliderStepEnd_.SetEnabled(false);
        sliderStepEnd_.SetEnabled(true);
    }
}

void TMainForm::ServoSliderReleased(TTrackBar& slider) {
    if (!IsServoSlider(*this, slider)) return;
    sliderDragged_ = false;
    FinishSliderStep();
}

void TMainForm::FinishSliderStep() {
    sliderStepEnd_.SetEnabled(false);
    if (!sliderStep_) return;
    // The curve the sliders ask for is built now, not after the timer's
    // delay: the step holds the curve the move made. The timer runs on as
    // it would and builds the same curve again.
    if (Timer2.Enabled()) Timer2Timer(&Timer2);
    sliderDragged_ = false;
    sliderStep_.reset();
}

void TMainForm::InstallEditSteps() {
    // Each handler below runs as one step named after what was clicked.
    auto wrap = [this](TNotifyEvent& event, std::function<std::string(TObject*)> name) {
        if (!event) return;
        event = [this, inner = std::move(event), name = std::move(name)](TObject* sender) {
            TEditStep step(*this, name(sender));
            inner(sender);
        };
    };
    auto captionOf = [](const std::string& caption) {
        return [text = Words(caption)](TObject*) { return text; };
    };
    for (int s = 1; s <= kSlotCount; ++s)
        for (TSlotMenuRow row : {TSlotMenuRow::LoadPhase1, TSlotMenuRow::LoadPhase2, TSlotMenuRow::LoadPhase3,
                                 TSlotMenuRow::LoadSample, TSlotMenuRow::Clear, TSlotMenuRow::Upload}) {
            TMenuItem& item = *SlotMenuItem(s, row);
            wrap(item.OnClick, [text = Words(item.Caption()), s](TObject*) { return text + " " + SlotName(s); });
        }
    for (int s = 1; s <= kSlotCount; ++s)
        wrap(ModeGroup(s)->OnClick, [s](TObject*) { return std::string("Mode of ") + SlotName(s); });
    for (TRadioButton* r : {&A16kHz, &A8kHz}) wrap(r->OnClick, captionOf(r->Caption() + " channel A"));
    for (TRadioButton* r : {&B16kHz, &B8kHz}) wrap(r->OnClick, captionOf(r->Caption() + " channel B"));
    wrap(AMomentary.OnClick, captionOf(AMomentary.Caption() + " channel A"));
    wrap(BMomentary.OnClick, captionOf(BMomentary.Caption() + " channel B"));
    for (TRadioButton* r : {&A1Servo, &A1Schalt}) wrap(r->OnClick, captionOf(r->Caption() + " A1"));
    wrap(A1SetToZero.OnClick, captionOf(A1SetToZero.Caption()));
    wrap(AUpload.OnClick, captionOf("Upload channel A"));
    wrap(BUpload.OnClick, captionOf("Upload channel B"));
    for (TMenuItem* m : {&SteuerMem, &SteuerSchalt}) wrap(m->OnClick, captionOf(m->Caption()));
    // A download that cuts or clears slots for want of memory takes work
    // the project file still holds: a step, so the title says so and Undo
    // brings it back. Sent whole, it writes only start pages and marks.
    for (TNotifyEvent* download : {&DownLoad.OnClick, &MIDownload.OnClick}) {
        if (!*download) continue;
        *download = [this, inner = std::move(*download)](TObject* sender) {
            std::array<std::uint64_t, kSlotCount + 1> versions{};
            for (int k = 1; k <= kSlotCount; ++k) versions[std::size_t(k)] = SlotData[std::size_t(k)].Version();
            TEditStep step(*this, "Download samples");
            inner(sender);
            bool cut = false;
            for (int k = 1; k <= kSlotCount; ++k) cut = cut || SlotData[std::size_t(k)].Version() != versions[std::size_t(k)];
            if (!cut && editDepth_ == 1) editBefore_.reset();
        };
    }

    // The uploads replace slots with the module's: unsaved work in them is
    // asked about first (the module is not a file).
    auto guard = [this](TNotifyEvent& event, std::function<std::array<bool, kSlotCount + 1>(TObject*)> slots) {
        if (!event) return;
        event = [this, inner = std::move(event), slots = std::move(slots)](TObject* sender) {
            RequestReplaceSlots(slots(sender), [inner, sender] { inner(sender); });
        };
    };
    auto only = [](std::initializer_list<int> list) {
        std::array<bool, kSlotCount + 1> a{};
        for (int k : list) a[std::size_t(k)] = true;
        return a;
    };
    // Upload all reads A3 too when A1 or A2 turn switch control on.
    guard(MIUploadall.OnClick, [only](TObject*) { return only({1, 2, 3, 4, 5}); });
    guard(AUpload.OnClick, [only](TObject*) { return only({1, 2, 5}); });
    guard(BUpload.OnClick, [only](TObject*) { return only({3, 4}); });
    for (int s = 1; s <= kSlotCount; ++s) guard(SlotMenuItem(s, TSlotMenuRow::Upload)->OnClick, [only, s](TObject*) { return only({s}); });

    MIUndo.SetShortCut("Ctrl+Z");
    // Both keys desktops use for redo.
    MIRedo.SetShortCut("Ctrl+Shift+Z;Ctrl+Y");
    MIUndo.SetHint("Takes back the last change of the slots");
    MIRedo.SetHint("Makes the change taken back again");
    MIUndo.OnClick = [this](TObject* s) { UndoClick(s); };
    MIRedo.OnClick = [this](TObject* s) { RedoClick(s); };
    sliderStepEnd_.SetInterval(10);
    sliderStepEnd_.OnTimer = [this](TObject*) {
        if (!sliderDragged_) FinishSliderStep();
    };
    ShowEditState();
}

void TMainForm::ShowEditState() {
    const std::string undo = History.UndoName(), redo = History.RedoName();
    MIUndo.SetCaption(undo.empty() ? "Undo" : "Undo " + undo);
    MIRedo.SetCaption(redo.empty() ? "Redo" : "Redo " + redo);
    MIUndo.SetEnabled(History.CanUndo() || sliderStep_ != nullptr);
    MIRedo.SetEnabled(History.CanRedo());
    if (titleBase_.empty()) titleBase_ = Caption();
    SetCaption(WindowTitle(titleBase_, ProjectPath, UnsavedChanges()));
}

}  // namespace kx
