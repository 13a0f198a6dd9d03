#include "Settings.h"

#include "IniFile.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kx {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSection = "GLOBAL";
constexpr const char* kFolders = "FOLDERS";

std::string Join(const std::string& dir, const std::string& name) {
    return (fs::path(dir.empty() ? "." : dir) / name).string();
}

// Whether a file can be made in dir. Tried for real: permission bits do not
// tell it for root or on a read-only file system.
bool DirWritable(const std::string& dir) {
    std::string d = dir.empty() ? "." : dir;
    struct stat st {};
    if (::stat(d.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    std::string probe = Join(d, ".kxvaze-probe-" + std::to_string(::getpid()));
    int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

}  // namespace

std::string UserSettingsDir() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg == '/') return Join(xdg, "kxvaze");
    const char* home = std::getenv("HOME");
    if (home && *home) return Join(Join(home, ".config"), "kxvaze");
    return {};
}

std::string SettingsWritePath(const std::string& programDir) {
    if (DirWritable(programDir)) return Join(programDir, kSettingsFileName);
    std::string user = UserSettingsDir();
    if (user.empty()) return Join(programDir, kSettingsFileName);
    return Join(user, kSettingsFileName);
}

std::string SettingsReadPath(const std::string& programDir) {
    std::string path = SettingsWritePath(programDir);
    std::error_code ec;
    if (fs::exists(path, ec)) return path;
    return Join(programDir, kSettingsFileName);
}

TSettings ReadSettings(const std::string& path) {
    TIniFile ini = TIniFile::Load(path);
    TSettings s{ini.ReadInteger(kSection, "AUTO", 0) > 0, ini.ReadInteger(kSection, "LINE", 0) > 0};
    s.SoundFolder = ini.ReadString(kFolders, "SOUND").value_or("");
    s.SampleFolder = ini.ReadString(kFolders, "SAMPLE").value_or("");
    s.ProjectFolder = ini.ReadString(kFolders, "PROJECT").value_or("");
    return s;
}

bool IsMarkedReadOnly(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

bool WriteSettings(const std::string& path, const TSettings& settings) {
    if (IsMarkedReadOnly(path)) return false;
    std::error_code ec;
    fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) fs::create_directories(parent, ec);
    TIniFile ini = TIniFile::Load(path);
    ini.WriteInteger(kSection, "AUTO", settings.AutoScan ? 1 : 0);
    ini.WriteInteger(kSection, "LINE", settings.Lines ? 1 : 0);
    const std::pair<const char*, const std::string*> folders[] = {
        {"SOUND", &settings.SoundFolder}, {"SAMPLE", &settings.SampleFolder}, {"PROJECT", &settings.ProjectFolder}};
    for (const auto& [key, folder] : folders)
        if (!folder->empty()) ini.WriteString(kFolders, key, *folder);
    return ini.Save(path);
}

}  // namespace kx
