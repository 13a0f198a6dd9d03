#include "FileDialog.h"

#include "files/FileWrite.h"

#include <algorithm>

namespace kx {

bool TFileDialogBase::HasOption(TOpenOption o) const {
    return std::find(Options.begin(), Options.end(), o) != Options.end();
}

TFileDialog TFileDialogBase::Settings() const {
    return TFileDialog{Title, Filter, DefaultExt, FileName, InitialDir};
}

std::string DialogFileName(const std::string& answer, const std::string& defaultExt) {
    return defaultExt.empty() ? answer : SaveName(answer, "." + defaultExt);
}

bool TFileDialogBase::Take(const std::optional<std::string>& answer) {
    if (!answer || answer->empty()) return false;
    FileName = DialogFileName(*answer, DefaultExt);
    return true;
}

bool TFileDialogBase::ExecuteIn(std::string& folder) {
    InitialDir = folder;
    if (!Execute()) return false;
    const auto slash = FileName.rfind('/');
    if (slash != std::string::npos) folder = FileName.substr(0, slash == 0 ? 1 : slash);
    return true;
}

}  // namespace kx
