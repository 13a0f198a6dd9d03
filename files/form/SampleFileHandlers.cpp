// "Save sample" and "Load sample": one slot to and from a ".KXS" file with
// its servo companion.
#include "FileCommands.h"
#include "files/FileNames.h"
#include "files/FileWrite.h"
#include "files/SampleFile.h"
#include "files/ServoCompanion.h"

namespace kx {

using namespace filecmd;

namespace {
const char* const kSamplePatterns = " (*.KXS) |*.KXS";
}

void TMainForm::POSampleClick(TObject* Sender) {
    StopAllTests();
    Status.SetPanelText(0, Speicher5.Caption() + "...");
    const int s = SlotOf(Sender);
    SaveDialog1.Title = Speicher5.Caption();
    SaveDialog1.Filter = Filt2.Caption() + kSamplePatterns;
    SaveDialog1.FileName.clear();

    if (s != 0 && Slots[std::size_t(s)].Header.Phase1Len > 0 && SaveDialog1.Execute()) {
        const std::string name = WithDefaultExtension(SaveDialog1.FileName, ".KXS");
        const auto content = EncodeSampleFile(Slots[std::size_t(s)].Header, SlotData[std::size_t(s)]);
        WriteResult w = WriteWholeFile(name, content);
        if (w.Error == 0) w = WriteWholeFile(CompanionName(name), SampleCompanionContent(s, ServoCurve));
        if (w.Error != 0) ShowFileError(*this, IoError(w.Error));
    }
    ShowSlotCaptions();
    Status.SetPanelText(0, Ok1.Caption());
}

void TMainForm::POLoadClick(TObject* Sender) {
    StopAllTests();
    const int s = SlotOf(Sender);
    if (s == 0) return;
    Status.SetPanelText(0, Load1.Caption() + "...");
    OpenDialog1.Title = Load1.Caption();
    OpenDialog1.Filter = Filt2.Caption() + kSamplePatterns;
    OpenDialog1.FileName.clear();
    if (OpenDialog1.Execute()) {
        LoadSampleFile(*this, s, OpenDialog1.FileName);
        return;
    }
    ShowSlotOptions(s);
    ApplySlotOptions(s);
    if (s == 1) ShowServoCurve(1);
    Status.SetPanelText(0, Ok1.Caption());
}

void filecmd::LoadSampleFile(TMainForm& f, int s, const std::string& path) {
    f.Status.SetPanelText(0, f.Load1.Caption() + "...");
    TFileSource file(path);
    int err = file.OpenError();
    if (err == 0) {
        // The whole file is read and checked before the slot changes.
        LoadedSample loaded = ReadSampleFile(file, s, ImageLimit(f));
        if (loaded.Error.Msg == FileMsg::Fehler2) {
            // As for a foreign file: no refresh, the status keeps its text.
            ShowFileError(f, loaded.Error);
            return;
        }
        if (loaded.Error.Msg == FileMsg::Gross1) ShowFileError(f, loaded.Error);
        err = loaded.Error.ErrorNumber;
        if (loaded.Ok()) {
            SampleDesc_T& slot = f.Slots[std::size_t(s)];
            slot.Header = loaded.Header;
            f.SlotData[std::size_t(s)] = std::move(loaded.Image);
            slot.Phase1File = path;
            slot.Phase2File.clear();
            slot.Phase3File.clear();

            const std::string companionName = CompanionName(path);
            if (FileExists(companionName)) {
                TFileSource companion(companionName);
                err = companion.OpenError();
                if (err == 0 && s == 1) err = ReadServoCompanion(companion, f.ServoCurve);
                if (err == 0) {
                    slot.ServoLoaded = 1;
                    if (s == 1) f.ShowServoCurve(1);
                }
            }
        }
    }
    if (err != 0) ShowFileError(f, IoError(err));
    f.ShowSlotOptions(s);
    f.ApplySlotOptions(s);
    if (s == 1) f.ShowServoCurve(1);
    f.Status.SetPanelText(0, f.Ok1.Caption());
}

}  // namespace kx
