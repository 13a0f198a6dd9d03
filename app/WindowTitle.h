// The window's title and the list of recent projects: rules without a
// window.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kx {

// "demo.KXP* - <base>" while the project has unsaved changes, "demo.KXP -
// <base>" when not; the base alone when no project is open.
std::string WindowTitle(const std::string& base, const std::string& projectPath, bool unsaved);

inline constexpr std::size_t kRecentProjectCount = 8;

// The list with path in front, an earlier place of it taken out, cut to
// kRecentProjectCount. A path the settings file could not hold back as it
// is (empty, a line break or other control character, blanks at either
// end) is not added.
std::vector<std::string> WithRecentProject(std::vector<std::string> list, const std::string& path);
bool StorableRecentPath(const std::string& path);

// The menu caption of entry i (0-based): "&1 demo.KXP".
std::string RecentProjectCaption(std::size_t i, const std::string& path);

}  // namespace kx
