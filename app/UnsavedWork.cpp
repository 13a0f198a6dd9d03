// Asking before unsaved work is lost: closing the window, loading another
// project, an upload over slots that hold edits no file has.
#include "MainForm.h"

#include "files/FileNames.h"
#include "model/SlotNames.h"

namespace kx {

std::string TMainForm::UnsavedProjectName() const {
    return ProjectPath.empty() ? std::string("the untitled project") : FileNamePart(ProjectPath);
}

std::string TMainForm::SaveChangesQuestion() const { return "Save changes to " + UnsavedProjectName() + "?"; }

void TMainForm::RequestClose() {
    if (closed_) return;
    // Done before UnsavedChanges is asked, so that the answer covers the finished step.
    FinishSliderStep();
    if (TransferDepth > 0) {
        bool canClose = false;
        FormCloseQuery(canClose);
        return;
    }
    if (!UnsavedChanges()) {
        Close();  // after a wait for the module, when one runs
        return;
    }
    AskToSaveThen([this] { Close(); });
}

void TMainForm::RequestLoadProject(const std::string& path) {
    FinishSliderStep();
    if (!UnsavedChanges()) {
        LoadProject(path);
        return;
    }
    AskToSaveThen([this, path] { LoadProject(path); });
}

// Both arrays are indexed by slot number, leaving element 0 unused. The question comes up only if
// a slot to be replaced is itself unsaved; unsaved work elsewhere does not hold up go.
void TMainForm::RequestReplaceSlots(const std::array<bool, kSlotCount + 1>& replaced, std::function<void()> go) {
    FinishSliderStep();
    const std::array<bool, kSlotCount + 1> unsaved = History.SlotsUnsaved(ProjectPath);
    std::vector<std::string> lost;
    for (int k : {1, 2, 5, 3, 4})
        if (replaced[std::size_t(k)] && unsaved[std::size_t(k)]) lost.emplace_back(SlotName(k));
    if (!UnsavedChanges() || lost.empty()) {
        go();
        return;
    }
    std::string names;
    // Two names give "X and Y", three give "X, Y and Z".
    for (std::size_t i = 0; i < lost.size(); ++i)
        names += (i == 0 ? "" : i + 1 == lost.size() ? " and " : ", ") + lost[i];
    AskToSaveThen(std::move(go), "The upload replaces " + names + " with what the module holds.");
}

// saveQuestion_ is 0 with no question open, -1 while AskMessage is being called, and the
// question's id afterwards. A request made while one is open is dropped along with its go.
void TMainForm::AskToSaveThen(std::function<void()> go, const std::string& why) {
    if (saveQuestion_ != 0) return;  // asked already
    TMessageBox box;
    box.Text = SaveChangesQuestion() + (why.empty() ? "" : "\n" + why);
    box.Type = TMsgDlgType::mtConfirmation;
    box.Buttons = {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel};
    box.ButtonCaptions = {"Save", "Discard", "Cancel"};
    box.DefaultButton = 0;
    saveQuestion_ = -1;  // a modal realisation answers before returning
    const TApplication::TQuestionId id = App.AskMessage(box, [this, go = std::move(go)](int answer) {
        saveQuestion_ = 0;
        // The answer is the position in Buttons: 0 saves first, 1 goes on without saving.
        if (answer == 0) SaveThen(go);
        else if (answer == 1) WhenIdle(go);
        // Cancel, or the box closed otherwise: nothing happens.
    });
    // If the answer came inside AskMessage, the handler has already reset this to 0; storing the
    // id then would block every later question.
    if (saveQuestion_ == -1) saveQuestion_ = id;
}

// A save that does not succeed drops go, so the unsaved work is not replaced or closed away.
void TMainForm::SaveThen(std::function<void()> go) {
    WhenIdle([this, go = std::move(go)] {
        if (SaveProject()) go();
    });
}

// Queues fn and polls every 20 ms until no module exchange, window lock or edit is in the way. A
// timer already running picks up the new entry too.
void TMainForm::WhenIdle(std::function<void()> fn) {
    whenIdle_.push_back(std::move(fn));
    if (idleTimer_.Enabled()) return;
    idleTimer_.SetInterval(20);
    idleTimer_.OnTimer = [this](TObject*) {
        if (ModuleExchangeRunning() || WindowLocked || editDepth_ > 0) return;
        idleTimer_.SetEnabled(false);
        // Moved out first, so a function that queues another does not grow the vector being
        // walked. closed_ is tested before each call, so the rest are dropped once the window has
        // closed.
        auto due = std::move(whenIdle_);
        whenIdle_.clear();
        for (auto& f : due)
            if (!closed_) f();
    };
    idleTimer_.SetEnabled(true);
}

}  // namespace kx
