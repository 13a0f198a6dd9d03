// What a transfer command shows while it runs and what it makes of the
// window's dialogs.
#pragma once

#include "CliCommandTypes.h"
#include "CliTerminalWidth.h"

#include "app/MainForm.h"
#include "platform/HeadlessApplication.h"
#include "serial/Quorlan_Serial2.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

namespace kx::cli {

// "Downloading sample A2. Please wait...  42%  123,456 bytes  5.6 kB/s  0:31 left"
// percent 1..100; bytes moved and seconds spent since the gauge started.
// With columns > 0 the line takes columns - 1 characters at most, so that it
// never wraps: the rate, the bytes and the time left give way in turn, then
// the status is cut; the percentage stays while it fits at all.
std::string ProgressLine(const std::string& status, int percent, std::int64_t bytes, double seconds,
                         int columns = 0);

// Characters of a UTF-8 text as a terminal shows them, and its first n.
std::size_t TextColumns(const std::string& text);
std::string FirstColumns(const std::string& text, std::size_t n);

// Follows the window while a transfer runs. On a terminal (inPlace) one line on io.Log updates in place with the gauge's percentage, the bytes
// on the line, the rate and the time left; off a terminal nothing of the
// kind is written. Verbose: every status text the window shows, one a line.
// Quiet: nothing. Unhooks itself when destroyed; must not outlive the form.
class TCliProgress {
public:
    // beforeLine runs before each line (a trace writes what it holds).
    // inPlace: the updating line is wanted (a terminal, and no trace that
    // writes lines of its own).
    // The line fits the width of the terminal at io.LogFd.
    TCliProgress(TMainForm& form, TCliIO& io, TVerbosity verbosity, bool inPlace,
                 std::function<void()> beforeLine = {});
    ~TCliProgress();
    TCliProgress(const TCliProgress&) = delete;
    TCliProgress& operator=(const TCliProgress&) = delete;

    // Ends the line being updated, if any.
    void EndLine();

private:
    using TClock = std::chrono::steady_clock;
    void StatusChanged();
    void GaugeChanged();
    void BeginLine();

    TMainForm& form_;
    TCliIO& io_;
    TVerbosity verbosity_;
    bool inPlace_;
    std::function<void()> beforeLine_;
    TSerial::TTraceEvent previousTrace_;
    std::string status_;
    int percent_ = -1;
    std::int64_t bytes_ = 0;       // moved on the line since the gauge started
    TClock::time_point start_;     // when the gauge started
    TClock::time_point drawn_;     // when the line was last drawn
    bool lineOpen_ = false;
    TTerminalWidth width_;
};

}  // namespace kx::cli
