/*
 * Reads the application's list of shown dialogs from a start index, so a caller that notes the
 * list's size before a step gets just the errors or notices of that step.
 */
#include "CliDialogTexts.h"

#include <ostream>

namespace kx::cli {

std::string Trimmed(const std::string& s) {
    auto b = s.find_first_not_of(' ');
    // Empty text and text of spaces alone both end here.
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

std::optional<std::string> ErrorShownSince(const THeadlessApplication& app, std::size_t from) {
    for (std::size_t i = from; i < app.Messages.size(); ++i)
        if (app.Messages[i].Type == TMsgDlgType::mtError) return Trimmed(app.Messages[i].Text);
    return std::nullopt;
}

void ReportNoticesSince(const THeadlessApplication& app, std::size_t from, std::ostream& out) {
    for (std::size_t i = from; i < app.Messages.size(); ++i)
        if (app.Messages[i].Type != TMsgDlgType::mtError) out << Trimmed(app.Messages[i].Text) << '\n';
}

}  // namespace kx::cli
