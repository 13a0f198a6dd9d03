/*
 * Builds the message in one pass by appending to a copy of the caption what the error's kind calls
 * for.
 */
#include "FileMessages.h"

namespace kx {

std::string FileMessageText(std::string_view caption, const FileError& e) {
    std::string text(caption);
    if (e.Msg == FileMsg::Fehler1) {
        text += " " + std::to_string(e.ErrorNumber);
        if (!e.Detail.empty()) text += " (" + e.Detail + ")";
    } else if (e.Msg == FileMsg::Fehler2 && !e.Detail.empty()) {
        // A caption of blanks alone gives npos, and npos + 1 wraps to 0, so erase empties it.
        text.erase(text.find_last_not_of(' ') + 1);
        text += " (" + e.Detail + ")";
    }
    if (e.Msg == FileMsg::Rate1) text += " " + std::to_string(e.Rate) + "Sps!";
    else if (e.Msg == FileMsg::Gross1)
        text += " " + std::to_string(e.Size) + " bytes (limit " + std::to_string(e.Limit) + " bytes)";
    return text;
}

}  // namespace kx
