#include "Settings.h"

#include "IniFile.h"
#include "WindowTitle.h"

#include "files/FileWrite.h"
#include "serial/ComMap.h"
#include "serial/PortBindings.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kx {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSection = "GLOBAL";
constexpr const char* kFolders = "FOLDERS";
constexpr const char* kRecent = "RECENT";
constexpr const char* kPorts = "PORTS";

std::string RecentKey(std::size_t i) { return "FILE" + std::to_string(i + 1); }

std::string Join(const std::string& dir, const std::string& name) {
    return (fs::path(dir.empty() ? "." : dir) / name).string();
}

// Folders of the installed system: even when root owns them (and runs the
// program), settings do not go there.
bool IsSystemFolder(const std::string& dir) {
    static const char* const kSystem[] = {"/usr", "/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32",
                                          "/opt", "/etc", "/var", "/boot", "/snap"};
    std::error_code ec;
    // Links are resolved first, so a folder that merely links into /usr counts as a system folder
    // too. On an error the result is empty, which matches none of the roots.
    const std::string real = fs::weakly_canonical(fs::path(dir.empty() ? "." : dir), ec).string();
    for (const char* root : kSystem) {
        const std::string r = root;
        // The added slash keeps the match to whole path parts: /usr/local matches /usr, /usrdata
        // does not.
        if (real == r || real.rfind(r + "/", 0) == 0) return true;
    }
    return false;
}

// The settings file as it stands, to be changed and written back; nullopt
// when it may not be written. Refused before it is read: a FIFO there
// would block the read.
std::optional<TIniFile> LoadForWriting(const std::string& path) {
    if (path.empty()) return std::nullopt;
    std::error_code ec;
    fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) fs::create_directories(parent, ec);
    if (!CheckWrite(path).Ok()) return std::nullopt;
    return TIniFile::Load(path);
}

void PutPortBindings(TIniFile& ini, const std::map<int, std::string>& bindings) {
    for (int n = kMinPort; n <= kMaxPort; ++n) {
        const auto it = bindings.find(n);
        if (it != bindings.end()) ini.WriteString(kPorts, "COM" + std::to_string(n), it->second);
        else ini.DeleteKey(kPorts, "COM" + std::to_string(n));
    }
}

}  // namespace

bool IsOwnProgramFolder(const std::string& dir) {
    // Decided from the folder's owner and bits alone: nothing is created to
    // find out.
    const std::string d = dir.empty() ? "." : dir;
    struct stat st {};
    if (::stat(d.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    // Ownership is tested against the effective user, and the owner's write bit must be set.
    // Another user's folder is refused even when its group or everyone may write there.
    if (st.st_uid != ::geteuid() || (st.st_mode & S_IWUSR) == 0) return false;
    return !IsSystemFolder(d);
}

std::string UserSettingsDir() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, as if it were unset, and HOME is tried next.
    if (xdg && *xdg == '/') return Join(xdg, "kxvaze");
    const char* home = std::getenv("HOME");
    if (home && *home) return Join(Join(home, ".config"), "kxvaze");
    return {};
}

std::string SettingsWritePath(const std::string& programDir) {
    if (IsOwnProgramFolder(programDir)) return Join(programDir, kSettingsFileName);
    // Without a home there is no place to keep them; a write into the
    // program's folder is never tried instead.
    std::string user = UserSettingsDir();
    return user.empty() ? std::string() : Join(user, kSettingsFileName);
}

std::string SettingsReadPath(const std::string& programDir) {
    std::string path = SettingsWritePath(programDir);
    std::error_code ec;
    // An error while looking counts as not existing, so the program's folder is used then as well.
    if (fs::exists(path, ec)) return path;
    return Join(programDir, kSettingsFileName);
}

TSettings ReadSettings(const std::string& path) {
    TIniFile ini = TIniFile::Load(path);
    TSettings s;
    s.AutoScan = ini.ReadInteger(kSection, "AUTO", 0) > 0;
    s.Lines = ini.ReadInteger(kSection, "LINE", 0) > 0;
    s.SoundFolder = ini.ReadString(kFolders, "SOUND").value_or("");
    s.SampleFolder = ini.ReadString(kFolders, "SAMPLE").value_or("");
    s.ProjectFolder = ini.ReadString(kFolders, "PROJECT").value_or("");
    for (std::size_t i = 0; i < kRecentProjectCount; ++i)
        if (auto path = ini.ReadString(kRecent, RecentKey(i)); path && StorableRecentPath(*path))
            s.RecentProjects.push_back(*path);
    // Only adapters udev names are bound; anything else is no binding.
    for (int n = kMinPort; n <= kMaxPort; ++n)
        if (auto id = ini.ReadString(kPorts, "COM" + std::to_string(n)); id && id->rfind("/dev/serial/by-id/", 0) == 0)
            s.PortBindings[n] = *id;
    return s;
}

namespace {

// Two programs at once each change the settings file as they find it: the
// folder's lock keeps one from writing back what the other read before it
// wrote. Only for a moment: whoever else may read the folder may hold it.
class TSettingsFolderLock {
public:
    explicit TSettingsFolderLock(const std::string& path) {
        std::error_code ec;
        const fs::path parent = fs::path(path).parent_path().empty() ? fs::path(".") : fs::path(path).parent_path();
        fs::create_directories(parent, ec);
        fd_ = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (int tries = 0; fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) != 0 && tries < 200; ++tries) ::usleep(10000);
    }
    ~TSettingsFolderLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    TSettingsFolderLock(const TSettingsFolderLock&) = delete;
    TSettingsFolderLock& operator=(const TSettingsFolderLock&) = delete;

private:
    int fd_ = -1;
};

}  // namespace

bool WriteSettings(const std::string& path, const TSettings& settings, const TPortBindings* bindingsRead) {
    if (path.empty()) return false;
    TSettingsFolderLock lock(path);
    std::optional<TIniFile> loaded = LoadForWriting(path);
    if (!loaded) return false;
    TIniFile& ini = *loaded;
    ini.WriteInteger(kSection, "AUTO", settings.AutoScan ? 1 : 0);
    ini.WriteInteger(kSection, "LINE", settings.Lines ? 1 : 0);
    const std::pair<const char*, const std::string*> folders[] = {
        {"SOUND", &settings.SoundFolder}, {"SAMPLE", &settings.SampleFolder}, {"PROJECT", &settings.ProjectFolder}};
    for (const auto& [key, folder] : folders)
        if (!folder->empty()) ini.WriteString(kFolders, key, *folder);
    std::size_t written = 0;
    for (const std::string& project : settings.RecentProjects) {
        if (written == kRecentProjectCount) break;
        if (StorableRecentPath(project)) ini.WriteString(kRecent, RecentKey(written++), project);
    }
    for (std::size_t i = written; i < kRecentProjectCount; ++i) ini.DeleteKey(kRecent, RecentKey(i));
    PutPortBindings(ini, bindingsRead ? WithOwnBindingChanges(ReadSettings(path).PortBindings, *bindingsRead,
                                                              settings.PortBindings)
                                      : settings.PortBindings);
    return ini.Save(path);
}

bool BindPortInSettings(const std::string& path, int number, const std::string& byId) {
    if (path.empty()) return false;
    TSettingsFolderLock lock(path);
    std::optional<TIniFile> ini = LoadForWriting(path);
    if (!ini) return false;
    TPortBindings bindings = ReadSettings(path).PortBindings;
    const TPortBindings before = bindings;
    BindPort(bindings, number, byId);
    return bindings == before || (PutPortBindings(*ini, bindings), ini->Save(path));
}

}  // namespace kx
