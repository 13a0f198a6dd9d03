// Name rules of the sound, sample, project and servo files. Paths use "/";
// only the part after the last "/" is a file name.
#pragma once

#include <string>
#include <string_view>

namespace kx {

// The file name without its folder.
std::string FileNamePart(std::string_view path);

// From the last "." of the file name on ("" when it has none): "a/b.c.WAV"
// gives ".WAV"; a dot in a folder name does not count.
std::string FileExtension(std::string_view path);

// Lower case ASCII.
std::string LowerAscii(std::string_view s);

// path with ext appended when its file name has no extension.
std::string WithDefaultExtension(std::string_view path, std::string_view ext);

// The servo companion: the file name up to its first ".", then ".srv", in
// the same folder ("dir/engine.idle.wav" gives "dir/engine.srv").
std::string CompanionName(std::string_view path);

// The default extension a save dialog takes from its filter: the four
// characters after the first "*" that follows the first "(" (".wav" for the
// sound filter); "" when the filter has no such place.
std::string DefaultExtensionFromFilter(std::string_view filter);

// The phase-1 name a project load gives slot s: the project's file name up
// to its first ".", a blank, the slot number and ".KXS" ("show 4.KXS").
std::string ProjectSlotName(std::string_view projectPath, int slot);

}  // namespace kx
