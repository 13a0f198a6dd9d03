// "Save Project" and "Load Project": the five slots and the servo curve in
// one ".KXP" file.
#include "FileCommands.h"
#include "files/DialogSuggestions.h"
#include "files/FileNames.h"
#include "files/FileWrite.h"
#include "files/ProjectFile.h"

#include <algorithm>

namespace kx {

using namespace filecmd;

namespace {
const char* const kProjectPatterns = " (*.KXP) |*.KXP";
}

void TMainForm::Projektspeichern1Click(TObject*) { SaveProject(); }

void TMainForm::MISaveAsClick(TObject*) { SaveProject(true); }

bool TMainForm::SaveProject(bool askName) {
    FinishSliderStep();
    bool written = false;
    StopAllTests();
    const std::size_t errors = ErrorCount();
    Status.SetPanelText(0, Speicher6.Caption() + "...");
    // A project that has its file is saved there, as editors do.
    std::string name = askName ? std::string() : ProjectPath;
    if (name.empty()) {
        SaveDialog1.Title = Speicher5.Caption();
        SaveDialog1.Filter = Filt3.Caption() + kProjectPatterns;
        SaveDialog1.FileName = FileNamePart(ProjectPath);
        // The dialog adds it before it asks about overwriting: the question
        // is about the file that will be written.
        SaveDialog1.DefaultExt = "KXP";
        // The project's own folder, where the name suggested lives; an undo
        // may have gone back to a project in another folder than the last
        // dialog's.
        std::string folder = ProjectPath.empty() ? ProjectFolder : FolderPart(ProjectPath);
        if (ExecuteFrom(*this, SaveDialog1, folder)) {
            ProjectFolder = folder;
            name = SaveName(SaveDialog1.FileName, ".KXP");
        }
    }
    if (!name.empty()) {
        std::array<ProjectSlot, kSlotCount> slots;
        for (int s = 1; s <= kSlotCount; ++s)
            slots[std::size_t(s - 1)] = {Slots[std::size_t(s)].Header, SlotData[std::size_t(s)]};
        WriteResult w = WriteWholeFile(name, EncodeProjectFile(slots, ServoCurve));
        if (w.Error != 0) ShowFileError(*this, SaveFailure(name, w));
        written = w.Error == 0;
        if (written) {
            ProjectPath = name;
            History.MarkSaved(name);
            NoteRecentProject(name);
            ShowEditState();
        }
    }
    ShowSlotCaptions();
    ShowCommandOutcome(errors);
    return written;
}

void TMainForm::Projektladen1Click(TObject*) { RequestLoadProject({}); }

void TMainForm::LoadProject(const std::string& givenPath) {
    TEditStep step(*this, "Load project");
    TMemoryNoticeOnce once(*this);
    StopAllTests();
    const std::size_t errors = ErrorCount();
    Status.SetPanelText(0, Load2.Caption() + "...");
    std::string path = givenPath;
    if (path.empty()) {
        OpenDialog1.Title = Load2.Caption();
        OpenDialog1.Filter = Filt3.Caption() + kProjectPatterns;
        OpenDialog1.FileName.clear();
        if (ExecuteFrom(*this, OpenDialog1, ProjectFolder)) path = OpenDialog1.FileName;
    }
    if (!path.empty()) {
        step.Rename("Load project " + FileNamePart(path));
        TFileSource file(path);
        int err = file.OpenError();
        FileError failure = IoError(err);  // with what is wrong with the file, once read
        if (err == 0) {
            // All five slots and the curve are read and checked first: a
            // broken project changes nothing.
            LoadedProject project = ReadProjectFile(file, ImageLimit(*this));
            if (EndedAsForeign(*this, project.Error)) {
                ShowCommandOutcome(errors);
                return;
            }
            if (project.Error.Msg == FileMsg::Gross1) ShowFileError(*this, project.Error);
            err = project.Error.ErrorNumber;
            if (project.Error.Msg == FileMsg::Fehler1) failure = project.Error;
            if (project.Ok()) {
                for (int s = 1; s <= kSlotCount; ++s) {
                    SampleDesc_T& slot = Slots[std::size_t(s)];
                    slot.Header = project.Headers[std::size_t(s - 1)];
                    SlotData[std::size_t(s)] = std::move(project.Images[std::size_t(s - 1)]);
                    slot.Phase1File = ProjectSlotName(path, s);
                    slot.Phase2File.clear();
                    slot.Phase3File.clear();
                }
                ExtendServoCurve(ServoCurve, project.ServoCurve.size());
                std::copy(project.ServoCurve.begin(), project.ServoCurve.end(), ServoCurve.begin());
                ShowServoCurve(1);
                // What is shown is the file's now: nothing to save.
                step.MarkSaved();
                ProjectPath = path;
                NoteRecentProject(path);
            }
        }
        if (err != 0) ShowFileError(*this, failure.ErrorNumber == err ? failure : IoError(err));
    }
    for (int s = 1; s <= kSlotCount; ++s) ShowSlotOptions(s);
    for (int s = 1; s <= kSlotCount; ++s) ApplySlotOptions(s);
    ShowCommandOutcome(errors);
}

}  // namespace kx
