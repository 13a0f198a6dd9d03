// What a transfer command shows while it runs and what it makes of the
// window's dialogs.
#pragma once

#include "app/MainForm.h"
#include "platform/HeadlessApplication.h"

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

namespace kx::cli {

// Writes the window's status texts to out as they change, and during a
// transfer the progress gauge in steps of ten percent. Unhooks itself when
// destroyed; must not outlive the form.
class TCliProgress {
public:
    // beforeLine runs before each line (a trace writes what it holds).
    TCliProgress(TMainForm& form, std::ostream& out, std::function<void()> beforeLine = {});
    ~TCliProgress();
    TCliProgress(const TCliProgress&) = delete;
    TCliProgress& operator=(const TCliProgress&) = delete;

private:
    void StatusChanged();
    void GaugeChanged();
    void BeginLine();

    TMainForm& form_;
    std::ostream& out_;
    std::function<void()> beforeLine_;
    std::string status_;
    int step_ = -1;
};

// The text (trimmed) of the first error dialog shown from index `from` of
// the application's dialogs on.
std::optional<std::string> ErrorShownSince(const THeadlessApplication& app, std::size_t from);

// Writes the other dialogs shown from `from` on (the information the window
// would give) to out, trimmed, one a line.
void ReportNoticesSince(const THeadlessApplication& app, std::size_t from, std::ostream& out);

}  // namespace kx::cli
