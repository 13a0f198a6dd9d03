// The three "Load phase" commands of the slot pop-up menus.
#include "FileCommands.h"
#include "files/FileNames.h"
#include "files/FileWrite.h"
#include "files/ImportBudget.h"
#include "files/PhaseExport.h"
#include "files/PhaseSplice.h"
#include "files/ServoCompanion.h"
#include "files/SoundImport.h"
#include "files/WaveCheck.h"
#include "model/SlotPlacement.h"

namespace kx {

using namespace filecmd;

namespace {

// Phase 1 may bring the servo curve from a companion beside it.
void LoadServoCompanion(TMainForm& f, int s, const std::string& soundPath) {
    const std::string name = CompanionName(soundPath);
    // A sound file without a companion is normal: no message, and ServoLoaded keeps its value.
    if (!FileExists(name)) return;
    TFileSource companion(name);
    int err = companion.OpenError();
    // LoadPhaseFrom has already stored the spliced header, so TotalLen is the length with the new
    // phase 1 in it.
    if (err == 0 && s == 1) err = ReadServoCompanion(companion, f.ServoCurve, f.Slots[1].Header.TotalLen);
    // A bad companion is reported but doesn't undo the phase import; only ServoLoaded is not set.
    if (err != 0) {
        ShowFileError(f, IoError(err));
        return;
    }
    f.Slots[std::size_t(s)].ServoLoaded = 1;
}

}  // namespace

// Settles the kind of sound from the path before opening anything, then leaves the work to
// LoadPhaseFrom. False means that the slot was not changed.
bool filecmd::LoadPhaseFile(TMainForm& f, int s, int phase, const std::string& path) {
    const SoundKind kind = SoundKindOf(path);
    if (kind == SoundKind::None) {
        ShowFileError(f, {FileMsg::Datei1});
        return false;
    }
    TFileSource file(path);
    if (file.OpenError() != 0) {
        ShowFileError(f, IoError(file.OpenError()));
        return false;
    }
    return LoadPhaseFrom(f, s, phase, file, kind, path);
}

// Reads, splices and checks placement on copies, and stores the result last, so each return of
// false leaves the slot as it was. The samples come from file; path only supplies the name to
// record and the place to look for a companion.
bool filecmd::LoadPhaseFrom(TMainForm& f, int s, int phase, const TByteSource& file, SoundKind kind,
                            const std::string& path) {
    SampleDesc_T& slot = f.Slots[std::size_t(s)];
    // The length of the phase about to be replaced goes in beside the total of all slots, because
    // that total still includes it.
    const ImportBudgetFigures budget{SumTotalLen(f), PhaseLength(slot.Header, phase), ImportMemory(f)};
    SoundRead read = ReadSoundFile(file, kind, budget);
    if (!read.Ok()) {
        ShowFileError(f, read.Error);
        return false;
    }
    // A sound without samples is turned down without a message.
    if (read.Samples.empty()) return false;

    // Everything is read: only now does the slot change, all at once, and
    // only if the download would still send every slot whole.
    SplicedSlot spliced = SplicePhase(slot.Header, f.SlotData[std::size_t(s)], phase, read.Samples);
    if (!PlacementTakes(SlotHeadersOf(f.Slots), s, spliced.Header, f.BlockSize, ImportMemory(f))) {
        ShowFileError(f, {FileMsg::Flash1, 0, 0});
        return false;
    }
    // Header and image must change together, since the header's lengths describe the image.
    slot.Header = spliced.Header;
    f.SlotData[std::size_t(s)] = std::move(spliced.Image);
    slot.Changed = 1;
    if (phase == 1) {
        // Must follow the header assignment, which would overwrite it. Only a wave file in phase 1
        // sets the rate; raw data and the later phases leave it alone.
        if (read.IsWave) slot.Header.Rate8k = Rate8kFromWave(read.Rate);
        slot.Phase1File = path;
    } else if (phase == 2) {
        slot.Phase2File = path;
    } else {
        slot.Phase3File = path;
    }

    if (phase == 1) {
        LoadServoCompanion(f, s, path);
        f.ShowSlotOptions(s);
    }
    f.ApplySlotOptions(s);
    if (s == 1) f.ShowServoCurve(1);
    return true;
}

namespace {

// Common body of the three menu commands. Tests stop even when the sender belongs to no slot or
// the dialog is cancelled.
void LoadPhase(TMainForm& f, TObject* Sender, int phase) {
    f.StopAllTests();
    const int s = SlotOf(Sender);
    if (s == 0) return;

    TMenuItem& title = phase == 1 ? f.Phase1 : phase == 2 ? f.Phase2 : f.Phase3;
    f.OpenDialog1.Title = title.Caption();
    f.OpenDialog1.Filter = f.Filt1.Caption() + kSoundPatterns;
    f.OpenDialog1.FileName.clear();
    if (!ExecuteFrom(f, f.OpenDialog1, f.SoundFolder, s)) return;
    // Phase 1 offers to convert what a drop would convert.
    if (phase == 1) LoadPhase1OrConvert(f, s, f.OpenDialog1.FileName, true);
    else LoadPhaseFile(f, s, phase, f.OpenDialog1.FileName);
}

}  // namespace

void TMainForm::POPhase1Click(TObject* Sender) { LoadPhase(*this, Sender, 1); }
void TMainForm::POPhase2Click(TObject* Sender) { LoadPhase(*this, Sender, 2); }
void TMainForm::POPhase3Click(TObject* Sender) { LoadPhase(*this, Sender, 3); }

}  // namespace kx
