// The recent projects in the File menu, after the transfer items.
#include "MainForm.h"
#include "WindowTitle.h"

#include "files/FileNames.h"
#include "files/FileWrite.h"

#include <filesystem>
#include <system_error>

namespace kx {

namespace {
constexpr const char* kRecentItemPrefix = "MIRecent";
constexpr const char* kRecentLineName = "NRecent";

// ShowRecentProjects finds its own entries by these names alone, so another File menu item whose
// name begins with the prefix would be deleted with them.
bool IsRecentItem(const TMenuItem& item) {
    return item.Name.rfind(kRecentItemPrefix, 0) == 0 || item.Name == kRecentLineName;
}
}  // namespace

// The path is made absolute so the entry still leads to the file after the working directory
// changes; if that fails, it is kept as given.
void TMainForm::NoteRecentProject(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    RecentProjects = WithRecentProject(RecentProjects, ec ? path : absolute.lexically_normal().string());
    ShowRecentProjects();
}

void TMainForm::ShowRecentProjects() {
    // Runs from the end because a deletion shifts the items behind it.
    for (int i = MFile.Count() - 1; i >= 0; --i)
        if (IsRecentItem(*MFile.Items(i))) MFile.Delete(i);
    if (RecentProjects.empty()) return;
    // Looked up after the deletions, which may have moved it. Each insertion pushes MIQuit down,
    // so the projects keep their order and the line lands just above MIQuit.
    int at = MFile.IndexOf(&MIQuit);
    for (std::size_t i = 0; i < RecentProjects.size(); ++i) {
        auto item = std::make_unique<TMenuItem>(kRecentItemPrefix + std::to_string(i + 1));
        item->SetCaption(RecentProjectCaption(i, RecentProjects[i]));
        item->SetAccessKey(true);
        item->SetHint(RecentProjects[i]);
        // Index into RecentProjects, counted from 0 although names count from 1: "MIRecent1" has
        // Tag 0. Rebuild the menu whenever the list changes.
        item->Tag = int(i);
        item->OnClick = [this](TObject* s) { RecentProjectClick(s); };
        MFile.Insert(at++, std::move(item));
    }
    auto line = std::make_unique<TMenuItem>(kRecentLineName);
    line->SetCaption("-");
    MFile.Insert(at, std::move(line));
}

void TMainForm::RecentProjectClick(TObject* Sender) {
    const int i = TagOf(Sender);
    if (i < 0 || std::size_t(i) >= RecentProjects.size() || Busy()) return;
    // A copy, since the erase below changes the list it comes from.
    const std::string path = RecentProjects[std::size_t(i)];
    if (const FileKind kind = KindOfPath(path); kind != FileKind::Regular) {
        std::erase(RecentProjects, path);
        ShowRecentProjects();
        // Something else under its name is named for what it is.
        const std::string what = kind == FileKind::Absent ? "is no longer there" : NotRegularText(kind);
        ShowMessageDialog("The project \"" + path + "\" " + what + "; it is taken off the list.",
                          TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK}, "");
        return;
    }
    RequestLoadProject(path);
}

}  // namespace kx
