// Where the file dialogs start, and the question before a save replaces
// files the dialog did not name.
#include "FileCommands.h"
#include "files/DialogSuggestions.h"
#include "files/FileWrite.h"

#include <cstdlib>
#include <sys/stat.h>

namespace kx::filecmd {

std::string DialogStart(const TMainForm& f, const std::string& kindFolder, int s) {
    std::vector<std::string> candidates{kindFolder};
    if (s >= 1 && s <= kSlotCount) candidates.push_back(FolderPart(f.Slots[std::size_t(s)].Phase1File));
    candidates.push_back(FolderPart(f.ProjectInUse));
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
    auto exists = [](const std::string& path) {
        struct stat st {};
        return !path.empty() && ::lstat(path.c_str(), &st) == 0;
    };
    const std::string question = ReplaceQuestion(target, exists(target), companion, exists(companion));
    if (question.empty()) return true;
    TMessageBox box;
    box.Text = question;
    box.Type = TMsgDlgType::mtConfirmation;
    box.Buttons = {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo};
    box.DefaultButton = 1;
    return f.App.ShowMessage(box) == 0;
}

}  // namespace kx::filecmd
