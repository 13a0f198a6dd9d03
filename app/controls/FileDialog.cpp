#include "FileDialog.h"

#include "files/FileNames.h"
#include "files/FileWrite.h"

#include <algorithm>

namespace kx {

bool TFileDialogBase::HasOption(TOpenOption o) const {
    return std::find(Options.begin(), Options.end(), o) != Options.end();
}

TFileDialog TFileDialogBase::Settings() const {
    return TFileDialog{Title, Filter, DefaultExt, FileName, InitialDir, ConfirmOverwrite};
}

std::string DialogFileName(const std::string& answer, const std::string& defaultExt) {
    return defaultExt.empty() ? answer : WithDefaultExtension(answer, "." + defaultExt);
}

bool TFileDialogBase::Take(const std::optional<std::string>& answer, bool save) {
    if (!answer || answer->empty()) return false;
    // A save names what it writes: a device typed as such stays itself, to
    // be refused, instead of becoming a new file beside it.
    FileName = save && !DefaultExt.empty() ? SaveName(*answer, "." + DefaultExt) : DialogFileName(*answer, DefaultExt);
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
