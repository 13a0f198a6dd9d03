// What the file handlers of the form share.
#pragma once

#include "app/MainForm.h"
#include "files/ByteSource.h"
#include "files/FileError.h"
#include "files/FileWrite.h"
#include "files/SoundImport.h"

#include <cstdint>
#include <string>

namespace kx::filecmd {

// The patterns after the sound-file filter's caption, for import and export.
constexpr const char* kSoundPatterns = " (*.wav;*.raw;*.pcm)|*.wav;*.raw;*.pcm";

// The slot named by the clicked item's Tag; 0 when it names none.
int SlotOf(TObject* Sender);

// Shows a refused command's message: Wave1 through the toolkit's own
// message box, every other one through ShowMessageDialog, as an error with
// an OK button.
void ShowFileError(TMainForm& f, const FileError& e);

// A save that failed: its number as always, with the words the command
// line gives ("cannot write P: is a FIFO, not a regular file").
FileError SaveFailure(const std::string& path, const WriteResult& w);

// A file that is not a sample or project of ours (Fehler2) ends its load
// command at once: the message and no refresh, so the status keeps its
// loading text. True when the caller must return.
bool EndedAsForeign(TMainForm& f, const FileError& e);

// The memory every import is measured against: that of the module found on
// the chosen port, or, while none is found, the most any module can have.
std::int64_t ImportMemory(const TMainForm& f);

// The largest slot image a sample or project file may bring: one byte less
// than ImportMemory, since the memory's last byte never holds a slot's data
// (and 16 MiB would not fit the header's 24-bit length).
std::int64_t ImageLimit(const TMainForm& f);

// TotalLen over the five slots.
std::int64_t SumTotalLen(const TMainForm& f);

// What the load commands do once their dialog has given a path (a dropped
// file takes the same way).
// "Load phase<n>": the extension, the open, then LoadPhaseFrom. True when
// the phase was loaded.
bool LoadPhaseFile(TMainForm& f, int s, int phase, const std::string& path);
// Phase 1 from a sound of any kind: the module's own files as "Load phase1"
// takes them, others converted (after asking, when ask is set).
void LoadPhase1OrConvert(TMainForm& f, int s, const std::string& path, bool ask);
// The checks, the budget and the splice of an opened sound; path is what
// the slot records as the phase's file (and where its companion is looked
// for).
bool LoadPhaseFrom(TMainForm& f, int s, int phase, const TByteSource& file, SoundKind kind, const std::string& path);

}  // namespace kx::filecmd

namespace kx::filecmd {

// Where a file dialog starts: the folder last used for its kind of file;
// when there is none (or it is gone), the folder of the file slot s came
// from (0: no slot), of the project in use, of the other kinds, and last
// the home folder, never the process's working folder.
std::string DialogStart(const TMainForm& f, const std::string& kindFolder, int s = 0);

// Shows dlg starting at DialogStart; on OK kindFolder becomes the chosen
// file's folder.
bool ExecuteFrom(TMainForm& f, TFileDialogBase& dlg, std::string& kindFolder, int s = 0);

// Before a save writes target and, when not empty, its servo companion:
// asks whether to replace those of them that exist and may be written (No
// is pressed by Enter). True when there are none or the user agreed.
bool MayReplace(TMainForm& f, const std::string& target, const std::string& companion);

}  // namespace kx::filecmd
