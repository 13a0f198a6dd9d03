// Files dropped from the file manager: onto a slot panel a sound becomes
// the slot's phase 1 (converted first when the module cannot take it as it
// is) and a sample the slot's sample; a project loads anywhere.
#include "FileCommands.h"
#include "convert/ConvertToModuleWav.h"
#include "convert/ModuleWav.h"
#include "files/ImportBudget.h"
#include "files/FileNames.h"
#include "files/PhaseExport.h"
#include "files/PhaseSplice.h"
#include "files/SoundImport.h"
#include "files/WaveCheck.h"
#include "model/SlotNames.h"

#include <algorithm>
#include <functional>

namespace kx {

using namespace filecmd;

namespace {

// A WAV the module takes as it is, checked without a message.
bool IsModuleWave(const std::string& path) {
    TFileSource file(path);
    return file.OpenError() == 0 && CheckWaveFile(file).Ok();
}

// Converts the sound to the module's format at the slot's rate and loads
// it as phase 1 through the module WAV's own checks, once agree() (when
// given) says so. False, with nothing shown, when the file is no sound that
// can be converted (why is in reason) or the user said no (reason empty).
bool LoadConverted(TMainForm& f, int s, const std::string& path, std::string& reason,
                   const std::function<bool()>& agree = {}) {
    ConvertOptions options;
    const SampleHeader& slot = f.Slots[std::size_t(s)].Header;
    options.rate = SlotRate(slot);
    options.maxFrames =
        std::max<std::int64_t>(ImportBudgetRoom(SumTotalLen(f), PhaseLength(slot, 1), ImportMemory(f)), 0);
    std::vector<std::uint8_t> samples;
    f.Status.SetPanelText(0, f.Daten1.Caption());
    f.App.SetCursor(TCursor::crHourGlass);
    const ConvertResult r = ConvertToModuleBytes(path, options, samples);
    f.App.SetCursor(TCursor::crDefault);
    f.Status.SetPanelText(0, "");
    if (r.tooLong) {
        // What the module's own files get when they do not fit.
        ShowFileError(f, {FileMsg::Flash1, 0, 0});
        return true;
    }
    if (!r.ok) {
        reason = r.message;
        return false;
    }
    if (agree && !agree()) return false;
    const auto header = ModuleWavHeader(std::uint32_t(samples.size()), std::uint32_t(options.rate));
    std::vector<std::uint8_t> wave(header.begin(), header.end());
    wave.insert(wave.end(), samples.begin(), samples.end());
    if (LoadPhaseFrom(f, s, 1, TMemorySource(wave), SoundKind::Wave, path))
        f.Status.SetPanelText(0, FileNamePart(path) + " converted to 8-bit mono at " + std::to_string(options.rate) +
                                     " Hz (was " + std::to_string(r.inputRate) + " Hz, " +
                                     std::to_string(r.inputChannels) +
                                     (r.inputChannels == 1 ? " channel)" : " channels)"));
    return true;
}

// A sound chosen in "Load phase1" that the module cannot take as it is:
// the user says whether it is converted (a drop converts without asking).
bool AgreesToConvert(TMainForm& f, int s, const std::string& path) {
    TMessageBox box;
    box.Type = TMsgDlgType::mtConfirmation;
    box.Text = FileNamePart(path) + " is not an 8-bit mono WAV, as the module takes it.\rConvert it to 8-bit mono at " +
               std::to_string(SlotRate(f.Slots[std::size_t(s)].Header)) + " Hz?";
    box.Buttons = {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo};
    box.ButtonCaptions = {"Convert", "Cancel"};
    box.DefaultButton = 0;
    return f.App.ShowMessage(box) == 0;  // a closed box is no yes
}

}  // namespace


void TMainForm::SlotFileDropped(int s, const std::string& path) {
    if (s < 1 || s > kSlotCount || Busy()) return;
    StopAllTests();
    const std::string ext = LowerAscii(FileExtension(path));
    if (ext == ".kxp") {
        RequestLoadProject(path);
        return;
    }
    TEditStep step(*this, "Drop " + FileNamePart(path) + " onto " + SlotName(s));
    if (ext == ".kxs") {
        LoadSample(s, path);
        return;
    }
    LoadPhase1OrConvert(*this, s, path, false);
}

void filecmd::LoadPhase1OrConvert(TMainForm& f, int s, const std::string& path, bool ask) {
    const SoundKind kind = SoundKindOf(path);
    // The module's own files take the way of "Load phase1", its checks and
    // messages included; headerless bytes cannot be anything else.
    if (kind == SoundKind::Raw || (kind == SoundKind::Wave && IsModuleWave(path))) {
        LoadPhaseFile(f, s, 1, path);
        return;
    }
    std::string reason;
    std::function<bool()> agree;
    if (ask) agree = [&f, s, &path] { return AgreesToConvert(f, s, path); };
    if (LoadConverted(f, s, path, reason, agree)) return;
    // A ".wav" that cannot be converted (or that the user would not have
    // converted), and anything "Load phase1" chose, gets the module check's
    // own message; a drop of anything else the converter's reason.
    if (kind == SoundKind::Wave || ask) LoadPhaseFile(f, s, 1, path);
    else f.ShowMessageDialog(reason, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, "");
}

void TMainForm::FormFileDropped(const std::string& path) {
    if (Busy()) return;
    if (LowerAscii(FileExtension(path)) == ".kxp") {
        StopAllTests();
        RequestLoadProject(path);
        return;
    }
    Status.SetPanelText(0, "Drop sounds and samples onto a slot, a project anywhere");
}

}  // namespace kx
