// Creating, showing and closing the main window; Quit, Info, hints and the
// message dialog.
#include "InfoBox.h"
#include "MainForm.h"
#include "Settings.h"

#include "link/Commands.h"
#include "model/ServoCurve.h"
#include "serial/Quorlan_Serial2.h"

#include <chrono>
#include <thread>
#include <utility>

namespace kx {

void TMainForm::FormCreate() {
    int top = (Environment.ScreenHeight - Height()) / 2 - 20;
    int left = (Environment.ScreenWidth - Width()) / 2;
    SetBounds(left < 0 ? 0 : left, top < 0 ? 0 : top, Width(), Height());

    // No buffer is made for the module's whole memory: each slot's image is
    // sized by what it holds, whatever the module's size.
    ModuleMemorySize = ReportedMemorySize;

    for (int k = 1; k <= kSlotCount; ++k) {
        Slots[k] = SampleDesc_T{};
        SlotData[k].assign(3, 0);
        Slots[k].Available = 1;
        Slots[k].Changed = 1;
        Slots[k].WaveBitmap = TBitmap(A1Paint.Width(), A1Paint.Height());
        Slots[k].Header.Signature = {'K', 'X', 'S', '1'};
    }
    PaintRect = TRect{0, 0, A1Paint.Width(), A1Paint.Height()};
    ServoCurve.assign(std::size_t(kServoCurveLength), 127);
}

std::string TMainForm::SettingsPath() const { return SettingsWritePath(Environment.ProgramDir); }

void TMainForm::FormShow() {
    TSettings settings = ReadSettings(SettingsReadPath(Environment.ProgramDir));
    AutoScanSetting = settings.AutoScan;
    LinesSetting = settings.Lines;
    SoundFolder = settings.SoundFolder;
    SampleFolder = settings.SampleFolder;
    ProjectFolder = settings.ProjectFolder;

    Autosuchen1.SetChecked(AutoScanSetting);
    A1Hilf.SetChecked(LinesSetting);

    PortBindings = settings.PortBindings;
    PortBindingsRead = settings.PortBindings;
    Serial1 = std::make_unique<TSerial>(App);
    RxStoreMode = 0;
    ConfigureForModule(DefaultPort);
    SelectedPort = 0;
    ScanPorts();
    TMemoryNoticeOnce once(*this);
    for (int k : {1, 2, 5, 3, 4}) ApplySlotOptions(k);
    RecentProjects = settings.RecentProjects;
    ShowRecentProjects();
    historyLive_ = UndoKept;
}

void TMainForm::FormClose() {
    if (Serial1 && Serial1->Active()) {
        auto stop = StopAll();
        Serial1->WriteString(std::string(stop.begin(), stop.end()));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Serial1.reset();
    for (auto& data : SlotData) data = std::vector<std::uint8_t>();
    for (auto& summary : WaveSummaries) summary = WaveformSummary{};

    WriteSettings(SettingsPath(),
                  TSettings{Autosuchen1.Checked(), A1Hilf.Checked(), SoundFolder, SampleFolder, ProjectFolder,
                            RecentProjects, PortBindings},
                  &PortBindingsRead);
    if (OnTerminate) OnTerminate(exitCode_);
}

void TMainForm::FormCloseQuery(bool& CanClose) {
    FinishSliderStep();
    CanClose = !ModuleExchangeRunning() && !UnsavedChanges();
    if (CanClose || StopRequested) return;
    if (TransferDepth == 0) {
        // Nothing is cut by waiting: the exchange ends by its time-out at
        // the latest. Unsaved changes are asked about first.
        RequestClose();
        return;
    }
    if (closeQuestion_ != 0) return;  // asked already
    // With unsaved changes too, one question: the transfer stops first and
    // the project is saved once it has, so that the file holds what the
    // transfer left.
    const bool unsaved = UnsavedChanges();
    TMessageBox box;
    box.Type = TMsgDlgType::mtConfirmation;
    if (unsaved) {
        box.Text = "A transfer with the module is running, and the changes to " + UnsavedProjectName() +
                   " are not saved.\rSave: stop the transfer after the block under way, save, then close the window."
                   "\rDiscard: stop it and close without saving.";
        box.Buttons = {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel};
        box.ButtonCaptions = {"Save", "Discard", "Cancel"};
        box.DefaultButton = 2;  // a hasty Enter keeps the transfer
    } else {
        box.Text = "A transfer with the module is running.\rStop it after the block under way and close the window?";
        box.Buttons = {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo};
        box.ButtonCaptions = {DlgForm.Ja1.Caption(), DlgForm.Nein1.Caption()};
        box.DefaultButton = 1;  // a hasty Enter keeps the transfer
    }
    // The transfer goes on while the user thinks: the module gives up an
    // exchange left alone for long, and a wait held for the answer would
    // end by its time-out.
    closeQuestion_ = -1;  // a modal realisation answers before returning
    const TApplication::TQuestionId id = App.AskMessage(box, [this, unsaved](int answer) {
        closeQuestion_ = 0;
        const bool save = unsaved && answer == 0;
        const bool discard = unsaved ? answer == 1 : answer == 0;
        if (!save && !discard) return;
        if (TransferDepth == 0) {
            // It ended meanwhile: nothing is cut.
            if (save) SaveThen([this] { Close(); });
            else Close();
            return;
        }
        StopRequested = true;
        CloseWhenStopped = true;
        saveBeforeClose_ = save;
    });
    if (closeQuestion_ == -1) closeQuestion_ = id;
}

void TMainForm::CloseOnSignal(int sig) {
    if (exitCode_ == 0) exitCode_ = 128 + sig;
    // A box shown inside a detection or a transfer would hold the ending up
    // until someone answers it.
    App.EndModalMessages();
    if (TransferDepth > 0) {
        // The close question's own way to stop, without the question.
        StopRequested = true;
        CloseWhenStopped = true;
        saveBeforeClose_ = false;
        return;
    }
    Close();
}

void TMainForm::TransferEnded() {
    if (TransferDepth > 0) return;
    StopRequested = false;
    if (!CloseWhenStopped) return;
    CloseWhenStopped = false;
    if (std::exchange(saveBeforeClose_, false) && UnsavedChanges()) {
        // After the step of the transfer is recorded: the save marks it.
        SaveThen([this] { Close(); });
        return;
    }
    Close();
}

void TMainForm::Close() {
    if (closed_) return;
    if (ModuleExchangeRunning()) {
        CloseWhenIdle();
        return;
    }
    closeTimer_.SetEnabled(false);
    closed_ = true;
    FormClose();
}

void TMainForm::CloseWhenIdle() {
    if (closeTimer_.Enabled()) return;
    // Timers also run inside a wait's loop: each tick looks whether the
    // exchanges are over, and keeps saying why the window is still there.
    const std::string closing = "Closing once the module has answered...";
    Status.SetPanelText(0, closing);
    closeTimer_.SetInterval(50);
    closeTimer_.OnTimer = [this, closing](TObject*) {
        if (!ModuleExchangeRunning()) Close();
        else if (Status.PanelText(0) != closing) Status.SetPanelText(0, closing);
    };
    closeTimer_.SetEnabled(true);
}

void TMainForm::MIQuitClick(TObject*) { RequestClose(); }

std::string TMainForm::InfoText() const { return InfoBoxText(Local1.Caption(), FirmwareText); }

void TMainForm::MIInfoClick(TObject*) {
    TMessageBox box;
    box.Text = InfoText();
    box.Type = TMsgDlgType::mtInformation;
    box.Buttons = {TMsgDlgBtn::mbOK};
    App.ShowMessage(box);
}

void TMainForm::SetApplicationHint(const std::string& hint) {
    if (hint == applicationHint_) return;
    applicationHint_ = hint;
    ShowHintInStatus(this);
}

void TMainForm::ShowHintInStatus(TObject*) {
    if (Busy()) return;
    const bool hintStillShown = !hintShown_.empty() && Status.PanelText(0) == hintShown_;
    if (applicationHint_.empty()) {
        // The pointer left: the status text comes back (an error stays readable).
        if (hintStillShown) Status.SetPanelText(0, statusBeforeHint_);
        hintShown_.clear();
        return;
    }
    if (!hintStillShown) statusBeforeHint_ = Status.PanelText(0);
    hintShown_ = applicationHint_;
    Status.SetPanelText(0, applicationHint_);
}

void TMainForm::NoteError(const std::string& text) { errorTexts_.push_back(text); }

void TMainForm::ShowCommandOutcome(std::size_t errorsBefore) {
    if (errorTexts_.size() > errorsBefore) Status.SetPanelText(0, errorTexts_[errorsBefore]);
    else Status.SetPanelText(0, StopRequested ? kTransferStoppedText : Ok1.Caption());
}

void TMainForm::ShowMessageDialog(const std::string& Msg, TMsgDlgType DlgType, const std::vector<TMsgDlgBtn>& Buttons,
                                  const std::string& Caption) {
    if (DlgType == TMsgDlgType::mtError) NoteError(Msg);
    kx::ShowMessageDialog(App, DlgForm, Msg, DlgType, Buttons, Caption);
}

}  // namespace kx
