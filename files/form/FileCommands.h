// What the file handlers of the form share.
#pragma once

#include "app/MainForm.h"
#include "files/FileError.h"

#include <cstdint>

namespace kx::filecmd {

// The patterns after the sound-file filter's caption, for import and export.
constexpr const char* kSoundPatterns = " (*.wav;*.raw;*.pcm)|*.wav;*.raw;*.pcm";

// The slot named by the clicked item's Tag; 0 when it names none.
int SlotOf(TObject* Sender);

// Shows a refused command's message: Wave1 through the toolkit's own
// message box, every other one through ShowMessageDialog, as an error with
// an OK button.
void ShowFileError(TMainForm& f, const FileError& e);

// A file that is not a sample or project of ours (Fehler2) ends its load
// command at once: the message and no refresh, so the status keeps its
// loading text. True when the caller must return.
bool EndedAsForeign(TMainForm& f, const FileError& e);

// The megabyte the tool is laid out for: files made for such a module load
// whatever module is attached.
constexpr std::int64_t kLeastImageLimit = 1048576;

// The largest slot image a sample or project file may bring: the module's
// memory, and never less than kLeastImageLimit.
std::int64_t ImageLimit(const TMainForm& f);

// TotalLen over the five slots.
std::int64_t SumTotalLen(const TMainForm& f);

}  // namespace kx::filecmd
