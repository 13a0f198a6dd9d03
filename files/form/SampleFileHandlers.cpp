// "Save sample" and "Load sample": one slot to and from a ".KXS" file with
// its servo companion.
#include "FileCommands.h"
#include "files/DialogSuggestions.h"
#include "files/FileNames.h"
#include "files/FileWrite.h"
#include "files/SampleFile.h"
#include "files/ServoCompanion.h"
#include "model/SlotNames.h"

namespace kx {

using namespace filecmd;

namespace {
// Appended to the translated Filt2 caption: the part before the bar is shown in the dialog's list,
// the part after it is the mask.
const char* const kSamplePatterns = " (*.KXS) |*.KXS";
}

// Saves the slot the menu belongs to as two files, first the sample and then its servo companion.
// Without a slot, without phase 1 data or on cancel, nothing is written and only the captions and
// the outcome are refreshed.
void TMainForm::POSampleClick(TObject* Sender) {
    StopAllTests();
    const std::size_t errors = ErrorCount();
    Status.SetPanelText(0, Speicher5.Caption() + "...");
    const int s = SlotOf(Sender);
    SaveDialog1.Title = Speicher5.Caption();
    SaveDialog1.Filter = Filt2.Caption() + kSamplePatterns;
    SaveDialog1.FileName = s != 0 ? SuggestedSampleName(Slots[std::size_t(s)].Phase1File, SlotName(s)) : "";
    // The dialog adds it before it asks about overwriting: the question is
    // about the file that will be written.
    SaveDialog1.DefaultExt = "KXS";
    // The servo file beside it is replaced too: the question names both.
    SaveDialog1.ConfirmOverwrite = false;
    // The order of the tests matters: s is checked before it indexes Slots, and the dialog opens
    // only for a slot that has phase 1 data.
    const bool chosen =
        s != 0 && Slots[std::size_t(s)].Header.Phase1Len > 0 && ExecuteFrom(*this, SaveDialog1, SampleFolder, s);
    // SaveDialog1 is shared with SaveProject, which doesn't set this property and relies on the
    // dialog's own question.
    SaveDialog1.ConfirmOverwrite = true;
    const std::string name = chosen ? SaveName(SaveDialog1.FileName, ".KXS") : std::string();
    if (chosen && MayReplace(*this, name, CompanionName(name))) {
        const auto content = EncodeSampleFile(Slots[std::size_t(s)].Header, SlotData[std::size_t(s)]);
        // Holds the name of the file being written, so that a failure message names the sample or
        // the companion, whichever failed.
        std::string written = name;
        WriteResult w = WriteWholeFile(name, content);
        if (w.Error == 0) {
            written = CompanionName(name);
            // The curve belongs to slot 1, so its length comes from slot 1 whichever slot is
            // saved.
            w = WriteWholeFile(written, SampleCompanionContent(s, ServoCurve, Slots[1].Header.TotalLen));
        }
        if (w.Error != 0) ShowFileError(*this, SaveFailure(written, w));
    }
    ShowSlotCaptions();
    ShowCommandOutcome(errors);
}

void TMainForm::POLoadClick(TObject* Sender) {
    const int s = SlotOf(Sender);
    if (s == 0) {
        StopAllTests();
        return;
    }
    LoadSample(s, {});
}

// Loads a sample into slot s from givenPath, or asks for a file when that is empty. After a cancel
// or an ordinary read error the slot keeps its content, and its options are still shown and
// applied again.
void TMainForm::LoadSample(int s, const std::string& givenPath) {
    StopAllTests();
    const std::size_t errors = ErrorCount();
    if (s < 1 || s > kSlotCount) return;
    Status.SetPanelText(0, Load1.Caption() + "...");
    std::string path = givenPath;
    if (path.empty()) {
        OpenDialog1.Title = Load1.Caption();
        OpenDialog1.Filter = Filt2.Caption() + kSamplePatterns;
        OpenDialog1.FileName.clear();
        if (ExecuteFrom(*this, OpenDialog1, SampleFolder, s)) path = OpenDialog1.FileName;
    }

    if (!path.empty()) {
        int err = 0;
        TFileSource file(path);
        err = file.OpenError();
        FileError failure = IoError(err);  // with what is wrong with the file, once read
        if (err == 0) {
            // The whole file is read and checked before the slot changes.
            LoadedSample loaded = ReadSampleFile(file, s, ImageLimit(*this));
            if (EndedAsForeign(*this, loaded.Error)) {
                // A foreign file: no refresh; the status names the failure.
                ShowCommandOutcome(errors);
                return;
            }
            if (loaded.Error.Msg == FileMsg::Gross1) ShowFileError(*this, loaded.Error);
            err = loaded.Error.ErrorNumber;
            if (loaded.Error.Msg == FileMsg::Fehler1) failure = loaded.Error;
            if (loaded.Ok()) {
                SampleDesc_T& slot = Slots[std::size_t(s)];
                slot.Header = loaded.Header;
                SlotData[std::size_t(s)] = std::move(loaded.Image);
                slot.Phase1File = path;
                // The one file now supplies all phases, so names left from single phase imports no
                // longer apply.
                slot.Phase2File.clear();
                slot.Phase3File.clear();

                const std::string companionName = CompanionName(path);
                // A missing companion is no error; ServoLoaded then stays as it was.
                if (FileExists(companionName)) {
                    TFileSource companion(companionName);
                    err = companion.OpenError();
                    // Only slot 1 takes the curve from the file; for other slots it is enough that
                    // the companion opens. The length is that of the sample just stored, so the
                    // header must be set first.
                    if (err == 0 && s == 1) err = ReadServoCompanion(companion, ServoCurve, slot.Header.TotalLen);
                    if (err == 0) {
                        slot.ServoLoaded = 1;
                        if (s == 1) ShowServoCurve(1);
                    }
                }
            }
        }
        // The detailed failure is shown only if it carries the current error number. If the sample
        // read well but its companion fails with 5, failure still holds 0 and IoError(5) is shown.
        if (err != 0) ShowFileError(*this, failure.ErrorNumber == err ? failure : IoError(err));
    }
    ShowSlotOptions(s);
    ApplySlotOptions(s);
    if (s == 1) ShowServoCurve(1);
    ShowCommandOutcome(errors);
}

}  // namespace kx
