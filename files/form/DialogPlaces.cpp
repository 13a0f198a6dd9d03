// Where the file dialogs start, and the question before a save replaces
// files the dialog did not name.
#include "FileCommands.h"
#include "files/DialogSuggestions.h"
#include "files/FileWrite.h"

#include <cstdlib>

namespace kx::filecmd {

std::string DialogStart(const TMainForm& f, const std::string& kindFolder, int s) {
    std::vector<std::string> candidates{kindFolder};
    if (s >= 1 && s <= kSlotCount) candidates.push_back(FolderPart(f.Slots[std::size_t(s)].Phase1File));
    candidates.push_back(FolderPart(f.ProjectPath));
    for (const std::string* other : {&f.ProjectFolder, &f.SampleFolder, &f.SoundFolder}) candidates.push_back(*other);
    if (const char* home = std::getenv("HOME")) candidates.emplace_back(home);
    return FirstExistingFolder(candidates);
}

bool ExecuteFrom(TMainForm& f, TFileDialogBase& dlg, std::string& kindFolder, int s) {
    std::string folder = DialogStart(f, kindFolder, s);
    if (!dlg.ExecuteIn(folder)) return false;
    kindFolder = folder;
    return true;
}

bool MayReplace(TMainForm& f, const std::string& target, const std::string& companion) {
    // Only a file the save would really replace is asked about: one it will
    // refuse (a folder, a device, a read-only file) is said so by the write.
    auto replaced = [](const std::string& path) {
        if (path.empty()) return false;
        const WriteCheck c = CheckWrite(path);
        return c.Ok() && c.Kind == FileKind::Regular;
    };
    const std::string question = ReplaceQuestion(target, replaced(target), companion, replaced(companion));
    if (question.empty()) return true;
    TMessageBox box;
    box.Text = question;
    box.Type = TMsgDlgType::mtConfirmation;
    box.Buttons = {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo};
    box.DefaultButton = 1;
    return f.App.ShowMessage(box) == 0;
}

}  // namespace kx::filecmd
