// The settings file "KX+Vaze.Ini": where it lives, and its two flags.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace kx {

inline constexpr const char* kSettingsFileName = "KX+Vaze.Ini";

struct TSettings {
    bool AutoScan = false;  // "AUTO" > 0
    bool Lines = false;     // "LINE" > 0
    // The folder last used for each kind of file (section "FOLDERS", keys
    // "SOUND", "SAMPLE", "PROJECT"); empty: none yet, and not written.
    std::string SoundFolder;
    std::string SampleFolder;
    std::string ProjectFolder;
    // The projects opened or saved last, most recent first (section
    // "RECENT", keys "FILE1".."FILE8").
    std::vector<std::string> RecentProjects;
    // COM numbers with the by-id name of the adapter each was chosen from
    // (section "PORTS", keys "COM1".."COM256"), so a replug keeps its number.
    std::map<int, std::string> PortBindings;
    bool operator==(const TSettings&) const = default;
};

// The user's configuration folder for the program: $XDG_CONFIG_HOME/kxvaze,
// else $HOME/.config/kxvaze; "" when neither is known.
std::string UserSettingsDir();

// A folder of the user's own that holds the program (a build tree, a
// portable copy): a writable folder the running user owns, outside the
// system's folders (/usr, /opt, /etc, ...), which root owns too.
bool IsOwnProgramFolder(const std::string& dir);

// The file that is written: in the program's directory when that is the
// user's own folder, else in the user's configuration folder, whoever runs
// an installed program; "" when there is no such folder either.
std::string SettingsWritePath(const std::string& programDir);

// The file that is read: the one that is written, or, when that does not
// exist yet, the program directory's file (settings shipped with an install).
std::string SettingsReadPath(const std::string& programDir);

// Missing file, missing keys and values that are not whole numbers read as
// off.
TSettings ReadSettings(const std::string& path);

// Sets "AUTO" and "LINE" in section "GLOBAL", the folders that are known,
// the recent projects (a shorter list takes the keys past its end away),
// the port bindings (a number no longer bound loses its key),
// and keeps everything else of the file. Written by the file writer, whose
// rule also leaves alone a file marked read-only (no write bit at all) and
// another user's link in a shared sticky folder; a symbolic link keeps
// pointing to the file and its mode is kept. Given the bindings as they were
// read, only the changes from them are made over the file's (what another
// program bound meanwhile stays). Returns whether it was written.
bool WriteSettings(const std::string& path, const TSettings& settings,
                   const std::map<int, std::string>* bindingsRead = nullptr);
// Binds one COM number to an adapter's by-id name in the file as it stands
// (BindPort's rule; an empty name forgets the number) and writes only that,
// by the same rules; for kxvaze-cli, which leaves the rest of the file to
// the window. Commands run side by side each keep their binding. Returns
// whether the file holds the binding.
bool BindPortInSettings(const std::string& path, int number, const std::string& byId);

}  // namespace kx
