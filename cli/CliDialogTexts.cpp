/*
 * Turns the message boxes recorded by the headless application into command line results. A
 * command notes the size of the message list before an action and passes it as `from`, so that
 * only dialogs raised by that action count. Errors and all other dialogs are split between two
 * functions, which lets a command fail on the first and merely log the rest.
 */
#include "CliDialogTexts.h"

#include "app/controls/Control.h"

#include <ostream>

namespace kx::cli {

std::string Trimmed(const std::string& s) { return Unpadded(s); }

// An empty result means that no error was shown; RunDownload turns any text into kExitTransfer. A
// `from` at or past the end of the list finds nothing.
std::optional<std::string> ErrorShownSince(const THeadlessApplication& app, std::size_t from) {
    // The first error wins, and later ones are not reported.
    for (std::size_t i = from; i < app.Messages.size(); ++i)
        if (app.Messages[i].Type == TMsgDlgType::mtError) return Trimmed(app.Messages[i].Text);
    return std::nullopt;
}

// Skips errors, since ErrorShownSince hands those to the caller for the error output.
void ReportNoticesSince(const THeadlessApplication& app, std::size_t from, std::ostream& out) {
    for (std::size_t i = from; i < app.Messages.size(); ++i)
        if (app.Messages[i].Type != TMsgDlgType::mtError) out << Trimmed(app.Messages[i].Text) << '\n';
}

}  // namespace kx::cli
