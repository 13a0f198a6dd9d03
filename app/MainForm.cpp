/*
 * Builds the main window at run time and maps slot and index numbers to its controls. The
 * constructor fills in the program texts, then lays out the controls, runs the form's start-up and
 * wraps the editing handlers in undo steps; the destructor withdraws open questions before the
 * members go. The lookups share one bounds-checked table pick, so a number outside the range gives
 * null and callers have to check for it.
 */
#include "MainForm.h"
#include "MakeLoop.h"

#include "serial/Quorlan_Serial2.h"

namespace kx {

TMainForm::TMainForm(TApplication& app, TFormEnvironment env)
    : TForm("MainForm"), App(app), Environment(std::move(env)) {
    // These items are declared without a caption; each is looked up by its own name, not its
    // position, and one with no text gets an empty caption.
    for (int i = 0; i < PopupMenu1.Items.Count(); ++i) {
        TMenuItem& item = *PopupMenu1.Items.Items(i);
        item.SetCaption(std::string(FindProgramText(item.Name).value_or("")));
    }
    BuildLayout();
    FormCreate();
    // Comes after BuildLayout, which assigns the handlers that this wraps.
    InstallEditSteps();
}

TMainForm::~TMainForm() {
    // An unanswered question must not answer to a form that is gone.
    if (closeQuestion_ > 0) App.DropQuestion(closeQuestion_);
    if (saveQuestion_ > 0) App.DropQuestion(saveQuestion_);
    // A step still open refers back to this form, so it ends here, while the members declared
    // after sliderStep_ still exist.
    sliderStep_.reset();
}

namespace {
// Entry 0 is an unused null, so numbers count from 1: with N = 6, index 5 gives the last entry,
// while 0, -1 and 6 give null.
template <typename T, std::size_t N>
T* Pick(const std::array<T*, N>& items, int index) {
    return index >= 1 && index < int(N) ? items[std::size_t(index)] : nullptr;
}
}  // namespace

// Slot order is A1, A2, B1, B2, A3 in each slot table here: A3 is 5, not 3.
TGroupBox* TMainForm::SlotGroup(int slot) {
    return Pick(std::array<TGroupBox*, 6>{nullptr, &A1Group, &A2Group, &B1Group, &B2Group, &A3Group}, slot);
}

TPaintBox* TMainForm::SlotPaint(int slot) {
    return Pick(std::array<TPaintBox*, 6>{nullptr, &A1Paint, &A2Paint, &B1Paint, &B2Paint, &A3Paint}, slot);
}

TButton* TMainForm::TestButton(int slot) {
    return Pick(std::array<TButton*, 6>{nullptr, &A1Test, &A2Test, &B1Test, &B2Test, &A3Test}, slot);
}

TRadioGroup* TMainForm::ModeGroup(int slot) {
    return Pick(std::array<TRadioGroup*, 6>{nullptr, &RdGrpA1, &RdGrpA2, &RdGrpB1, &RdGrpB2, &RdGrpA3}, slot);
}

TLabel* TMainForm::TimeLabel(int slot) {
    return Pick(std::array<TLabel*, 6>{nullptr, &A1Time, &A2Time, &B1Time, &B2Time, &A3Time}, slot);
}

TLabel* TMainForm::SizeLabel(int slot) {
    return Pick(std::array<TLabel*, 6>{nullptr, &A1Size, &A2Size, &B1Size, &B2Size, &A3Size}, slot);
}

TPopupMenu* TMainForm::SlotPopup(int slot) {
    return Pick(std::array<TPopupMenu*, 6>{nullptr, &A1Popup, &A2PopUp, &B1PopUp, &B2PopUp, &A3PopUp}, slot);
}

// Rows count from 1 and Items from 0, so row 1 is Items(0). A row past the menu's end gives null,
// as ServoFromSound does for slots other than A1.
TMenuItem* TMainForm::SlotMenuItem(int slot, TSlotMenuRow row) {
    TPopupMenu* menu = SlotPopup(slot);
    const int n = int(row);
    if (!menu || n < 1 || n > menu->Items.Count()) return nullptr;
    return menu->Items.Items(n - 1);
}

TTrackBar* TMainForm::ServoSlider(int n) {
    return Pick(std::array<TTrackBar*, 20>{nullptr, &A1SrvTrkBr1, &A1SrvTrkBr2, &A1SrvTrkBr3, &A1SrvTrkBr4,
                                           &A1SrvTrkBr5, &A1SrvTrkBr6, &A1SrvTrkBr7, &A1SrvTrkBr8, &A1SrvTrkBr9,
                                           &A1SrvTrkBr10, &A1SrvTrkBr11, &A1SrvTrkBr12, &A1SrvTrkBr13,
                                           &A1SrvTrkBr14, &A1SrvTrkBr15, &A1SrvTrkBr16, &A1SrvTrkBr17,
                                           &A1SrvTrkBr18, &A1SrvTrkBr19},
                n);
}

// Keeps the order of ServoSlider, so one n names a slider and its label.
TLabel* TMainForm::ServoLabel(int n) {
    return Pick(std::array<TLabel*, 20>{nullptr, &A1SrvPrm1, &A1SrvPrm2, &A1SrvPrm3, &A1SrvPrm4, &A1SrvPrm5,
                                        &A1SrvPrm6, &A1SrvPrm7, &A1SrvPrm8, &A1SrvPrm9, &A1SrvPrm10, &A1SrvPrm11,
                                        &A1SrvPrm12, &A1SrvPrm13, &A1SrvPrm14, &A1SrvPrm15, &A1SrvPrm16,
                                        &A1SrvPrm17, &A1SrvPrm18, &A1SrvPrm19},
                n);
}

TTrackBar* TMainForm::SwitchSlider(int n) {
    return Pick(std::array<TTrackBar*, 4>{nullptr, &A3SrvTrkBr1, &A3SrvTrkBr2, &A3SrvTrkBr3}, n);
}

TLabel* TMainForm::SwitchLabel(int n) {
    return Pick(std::array<TLabel*, 4>{nullptr, &A3SrvPrm1, &A3SrvPrm2, &A3SrvPrm3}, n);
}

}  // namespace kx
