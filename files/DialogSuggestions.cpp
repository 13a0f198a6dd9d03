/*
 * Proposes names and folders for file dialogs and words the question asked before files are
 * replaced. Suggested names come from a phase's file, falling back to the slot name when there is
 * no stem. Only FirstExistingFolder looks at the disk; ReplaceQuestion is told by its caller what
 * exists.
 */
#include "DialogSuggestions.h"

#include "FileNames.h"

#include <sys/stat.h>

namespace kx {

namespace {
std::string Stem(std::string_view path) {
    std::string name = FileNamePart(path);
    const auto dot = name.rfind('.');
    // Only the last extension goes: "horn.v2.wav" gives "horn.v2", and ".wav" gives an empty stem.
    if (dot != std::string::npos) name.erase(dot);
    return name;
}

bool IsSoundName(std::string_view path) {
    const std::string ext = LowerAscii(FileExtension(path));
    return !Stem(path).empty() && (ext == ".wav" || ext == ".raw" || ext == ".pcm");
}
}  // namespace

std::string FolderPart(std::string_view path) {
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos) return {};
    // For "/a.wav" the slash itself is the folder; cutting before it would leave nothing.
    return std::string(slash == 0 ? path.substr(0, 1) : path.substr(0, slash));
}

std::string SuggestedSampleName(std::string_view phase1File, std::string_view slotName) {
    std::string stem = Stem(phase1File);
    if (stem.empty()) stem = slotName;
    return stem + ".KXS";
}

std::string SuggestedPhaseName(std::string_view phaseFile, std::string_view phase1File, std::string_view slotName,
                               int phase) {
    // A phase's own sound file keeps its name and extension. Otherwise phase 2 beside "horn.wav"
    // becomes "horn_phase2.wav", while phase 1 gets no suffix.
    if (IsSoundName(phaseFile)) return FileNamePart(phaseFile);
    std::string stem = Stem(phase1File);
    if (stem.empty()) stem = slotName;
    if (phase > 1) stem += "_phase" + std::to_string(phase);
    return stem + ".wav";
}

std::string FirstExistingFolder(const std::vector<std::string>& candidates) {
    for (const std::string& c : candidates) {
        struct stat st {};
        if (!c.empty() && ::stat(c.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return c;
    }
    return {};
}

std::string ReplaceQuestion(std::string_view target, bool targetExists, std::string_view companion,
                            bool companionExists) {
    const std::string t = FileNamePart(target), c = FileNamePart(companion);
    // A companion that is the target itself is replaced only once, so the question does not name
    // it twice.
    companionExists = companionExists && !companion.empty() && companion != target;
    if (targetExists && companionExists)
        return t + " already exists, and its servo file " + c + " will be replaced too.\nReplace them?";
    if (targetExists) return t + " already exists.\nReplace it?";
    if (companionExists) return "The servo file " + c + " already exists and will be replaced.\nReplace it?";
    return {};
}

}  // namespace kx
