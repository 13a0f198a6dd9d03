// What the file handlers of the form share.
#pragma once

#include "app/MainForm.h"
#include "files/FileError.h"

#include <cstdint>

namespace kx::filecmd {

// The slot named by the clicked item's Tag; 0 when it names none.
int SlotOf(TObject* Sender);

// Shows a refused command's message: Wave1 through the toolkit's own
// message box, every other one through ShowMessageDialog, as an error with
// an OK button.
void ShowFileError(TMainForm& f, const FileError& e);

// The largest slot image a sample or project file may bring: the memory of
// the module found on the chosen port, or the most any module can have.
std::int64_t ImageLimit(const TMainForm& f);

// TotalLen over the five slots.
std::int64_t SumTotalLen(const TMainForm& f);

}  // namespace kx::filecmd
