// What the window's dialogs said during a command, as the CLI reports it.
#pragma once

#include "platform/HeadlessApplication.h"

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>

namespace kx::cli {

// Trims spaces on both sides (the program's texts carry padding).
std::string Trimmed(const std::string& s);

// The text (trimmed) of the first error dialog shown from index `from` of
// the application's dialogs on.
std::optional<std::string> ErrorShownSince(const THeadlessApplication& app, std::size_t from);

// Writes the other dialogs shown from `from` on (the information the window
// would give) to out, trimmed, one a line.
void ReportNoticesSince(const THeadlessApplication& app, std::size_t from, std::ostream& out);

}  // namespace kx::cli
