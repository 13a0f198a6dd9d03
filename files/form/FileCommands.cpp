/*
 * Turns a clicked control into a slot number, shows failed file commands and gives the sizes
 * imports are measured against. An error travels as a FileError whose code picks a menu item, and
 * that item's caption supplies the wording. The limits follow the module's memory once it is
 * known.
 */
#include "FileCommands.h"

#include "files/FileMessages.h"

#include <algorithm>

namespace kx::filecmd {

int SlotOf(TObject* Sender) {
    // Tags outside 1 to kSlotCount become 0, so callers test for 0 before indexing Slots.
    int s = TagOf(Sender);
    return (s >= 1 && s <= kSlotCount) ? s : 0;
}

namespace {
TMenuItem* TextItem(TMainForm& f, FileMsg m) {
    switch (m) {
        case FileMsg::Datei1: return &f.Datei1;
        case FileMsg::Fehler1: return &f.Fehler1;
        case FileMsg::Fehler2: return &f.Fehler2;
        case FileMsg::Wave1: return &f.Wave1;
        case FileMsg::PCM1: return &f.PCM1;
        case FileMsg::Mono1: return &f.Mono1;
        case FileMsg::Rate1: return &f.Rate1;
        case FileMsg::Bit1: return &f.Bit1;
        case FileMsg::Format: return &f.Format;
        case FileMsg::Flash1: return &f.Flash1;
        case FileMsg::Gross1: return &f.Gross1;
        case FileMsg::None: break;
    }
    // None has no text, so ShowFileError returns without showing anything.
    return nullptr;
}
}  // namespace

FileError SaveFailure(const std::string& path, const WriteResult& w) {
    FileError e = IoError(w.Error);
    // Set after IoError, so the detail carries the path and the writer's reason beside the error
    // number.
    e.Detail = "cannot write " + path + ": " + w.Reason;
    return e;
}

void ShowFileError(TMainForm& f, const FileError& e) {
    TMenuItem* item = TextItem(f, e.Msg);
    if (!item) return;
    std::string text = FileMessageText(item->Caption(), e);
    if (e.Msg == FileMsg::Wave1) {
        TMessageBox box;
        box.Text = text;
        box.Type = TMsgDlgType::mtError;
        box.Buttons = {TMsgDlgBtn::mbOK};
        // This branch goes past ShowMessageDialog, so the error is noted here, before the box
        // opens.
        f.NoteError(text);
        f.App.ShowMessage(box);
    } else {
        f.ShowMessageDialog(text, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, "");
    }
}

bool EndedAsForeign(TMainForm& f, const FileError& e) {
    if (e.Msg != FileMsg::Fehler2) return false;
    ShowFileError(f, e);
    return true;
}

std::int64_t ImportMemory(const TMainForm& f) {
    return f.ModuleMemoryKnown ? f.ModuleMemorySize : kMaxModuleMemory;
}

// A memory of 1048576 bytes gives a limit of 1048575.
std::int64_t ImageLimit(const TMainForm& f) { return ImportMemory(f) - 1; }

std::int64_t SumTotalLen(const TMainForm& f) {
    std::int64_t sum = 0;
    // Slots are numbered from 1; entry 0 is not part of the sum.
    for (int s = 1; s <= kSlotCount; ++s) sum += f.Slots[std::size_t(s)].Header.TotalLen;
    return sum;
}

}  // namespace kx::filecmd
