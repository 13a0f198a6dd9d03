// "Save phases": each phase of a slot to a WAV or raw file, and the servo
// companion beside the first.
#include "FileCommands.h"
#include "files/DialogSuggestions.h"
#include "files/FileNames.h"
#include "files/FileWrite.h"
#include "files/PhaseExport.h"
#include "files/SampleFile.h"
#include "model/SlotNames.h"

namespace kx {

using namespace filecmd;

namespace {

// Offers the dialog for one phase and writes it. Returns the name written
// to (with the extension the filter gives, if one was appended), or "" when
// the dialog was not shown or cancelled.
std::string SavePhase(TMainForm& f, int s, int phase, TMenuItem& title) {
    SampleDesc_T& slot = f.Slots[std::size_t(s)];
    f.SaveDialog1.Title = title.Caption();
    f.SaveDialog1.Filter = f.Filt1.Caption() + kSoundPatterns;
    std::string& field = phase == 1 ? slot.Phase1File : phase == 2 ? slot.Phase2File : slot.Phase3File;
    f.SaveDialog1.FileName = SuggestedPhaseName(field, slot.Phase1File, SlotName(s), phase);
    f.SaveDialog1.DefaultExt.clear();  // the phase keeps the name as chosen
    // The name gets its extension after the dialog, and phase 1 its servo
    // file: the question about replacing is asked here, about those.
    f.SaveDialog1.ConfirmOverwrite = false;
    const bool ok = PhaseLength(slot.Header, phase) > 0 && ExecuteFrom(f, f.SaveDialog1, f.SoundFolder, s);
    f.SaveDialog1.ConfirmOverwrite = true;
    if (!ok) return {};

    const std::string chosen = f.SaveDialog1.FileName;
    const std::string name = SaveName(chosen, DefaultExtensionFromFilter(f.SaveDialog1.Filter));
    if (!MayReplace(f, name, phase == 1 ? CompanionName(name) : std::string())) return {};
    const auto content = PhaseFileContent(name, slot.Header, f.SlotData[std::size_t(s)], phase);
    // Every failure is shown, the file that could not be created too: a save
    // that wrote nothing must not end with "Ok.". The other phases are still
    // offered.
    const WriteResult w = WriteWholeFile(name, content);
    if (w.Error != 0) ShowFileError(f, SaveFailure(name, w));
    else field = chosen;
    return name;
}

}  // namespace

void TMainForm::POSaveClick(TObject* Sender) {
    StopAllTests();
    const std::size_t errors = ErrorCount();
    Status.SetPanelText(0, Speicher1.Caption());
    const int s = SlotOf(Sender);
    if (s != 0) {
        const std::string first = SavePhase(*this, s, 1, Speicher2);
        if (!first.empty()) {
            // Written also when the phase file failed, and shown when it fails.
            const std::string companion = CompanionName(first);
            const WriteResult w = WriteWholeFile(companion, SampleCompanionContent(s, ServoCurve, Slots[1].Header.TotalLen));
            if (w.Error != 0) ShowFileError(*this, SaveFailure(companion, w));
        }
        if (Slots[std::size_t(s)].Header.ThreePhases == 1) {
            SavePhase(*this, s, 2, Speicher3);
            SavePhase(*this, s, 3, Speicher4);
        }
    }
    ShowSlotCaptions();
    ShowCommandOutcome(errors);
}

bool TMainForm::WriteWaveHeader(std::FILE* File, int s, std::int32_t n) {
    if (!File || s < 1 || s > kSlotCount || n < 0) return false;
    std::vector<std::uint8_t> header;
    kx::WriteWaveHeader(header, Slots[std::size_t(s)].Header, std::uint32_t(n));
    return std::fwrite(header.data(), 1, header.size(), File) == header.size();
}

}  // namespace kx
