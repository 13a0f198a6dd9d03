#include "WindowTitle.h"

#include "files/FileNames.h"

#include <algorithm>

namespace kx {

std::string WindowTitle(const std::string& base, const std::string& projectPath, bool unsaved) {
    // Edits that no file holds yet are marked as well.
    if (projectPath.empty()) return unsaved ? "Untitled* - " + base : base;
    return FileNamePart(projectPath) + (unsaved ? "*" : "") + " - " + base;
}

bool StorableRecentPath(const std::string& path) {
    if (path.empty() || path.front() == ' ' || path.back() == ' ') return false;
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and names with
    // UTF-8 letters would be refused.
    return std::none_of(path.begin(), path.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

std::vector<std::string> WithRecentProject(std::vector<std::string> list, const std::string& path) {
    if (!StorableRecentPath(path)) return list;
    std::erase(list, path);
    list.insert(list.begin(), path);
    if (list.size() > kRecentProjectCount) list.resize(kRecentProjectCount);
    return list;
}

std::string RecentProjectCaption(std::size_t i, const std::string& path) {
    // The caption marks its access key with '&': one in the name stands
    // for itself.
    std::string name;
    // For i = 0, "R&D.KXP" becomes "&1 R&&D.KXP".
    for (char c : FileNamePart(path)) name += c == '&' ? std::string("&&") : std::string(1, c);
    return "&" + std::to_string(i + 1) + " " + name;
}

}  // namespace kx
