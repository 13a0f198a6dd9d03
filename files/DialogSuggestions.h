// What the file dialogs offer: the name a save suggests, the folder a
// dialog starts in, and the question before a save replaces files.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kx {

// The folder of a path with a "/" in it; "" for a bare name.
std::string FolderPart(std::string_view path);

// A sample save of a slot whose phase 1 came from phase1File: that name
// with ".KXS" for its extension ("horn.KXS" from "/x/horn.wav"); the slot's
// name ("A1.KXS") when it came from no file.
std::string SuggestedSampleName(std::string_view phase1File, std::string_view slotName);

// A phase save: the phase's own file name when it is a sound file; else a
// ".wav" named after phase 1's file or the slot, with the phase number for
// phases 2 and 3 ("horn_phase2.wav").
std::string SuggestedPhaseName(std::string_view phaseFile, std::string_view phase1File, std::string_view slotName,
                               int phase);

// The first candidate that is an existing folder; "" when none is.
std::string FirstExistingFolder(const std::vector<std::string>& candidates);

// The question before a save replaces what exists: the file, its servo
// companion (empty: none is written), or both, named without their folder.
// "" when nothing existing is replaced.
std::string ReplaceQuestion(std::string_view target, bool targetExists, std::string_view companion,
                            bool companionExists);

}  // namespace kx
