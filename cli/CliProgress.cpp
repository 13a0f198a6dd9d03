/*
 * Turns changes of the window's status and gauge, plus the bytes seen on the serial port, into
 * progress output on io.Log. The constructor hooks all three; the trace hook only adds to a byte
 * count, and the gauge handler combines that count with the stored status and the elapsed time
 * into one line built by ProgressLine. An open line must be ended before other text is written,
 * which is what EndLine and lineOpen_ are for.
 */
#include "CliProgress.h"
#include "CliDialogTexts.h"

#include "CliSession.h"

#include <cstdio>
#include <iterator>
#include <ostream>
#include <utility>

namespace kx::cli {

namespace {
// The line is redrawn at most this often, and whenever the percentage moves.
constexpr auto kRedraw = std::chrono::milliseconds(100);

std::string WithThousands(std::int64_t n) {
    std::string digits = std::to_string(n);
    // Goes from right to left so that a comma put in doesn't shift the places still to come:
    // 1234567 becomes 1234,567, then 1,234,567.
    for (int i = int(digits.size()) - 3; i > 0; i -= 3) digits.insert(std::size_t(i), ",");
    return digits;
}
}  // namespace

std::size_t TextColumns(const std::string& text) {
    std::size_t n = 0;
    // Bytes of the form 10xxxxxx continue a UTF-8 character, so only the others are counted.
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

std::string FirstColumns(const std::string& text, std::size_t n) {
    std::size_t i = 0;
    for (std::size_t taken = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        // Stops at the first byte of character n + 1, so the continuation bytes of character n
        // stay with it and none is cut in half.
        if (taken++ == n) break;
    }
    return text.substr(0, i);
}

std::string ProgressLine(const std::string& status, int percent, std::int64_t bytes, double seconds, int columns) {
    const double rate = seconds > 0 ? double(bytes) / seconds : 0;
    std::string left = "--:--";
    if (percent > 0 && seconds > 0) {
        // Assumes the rest goes at the pace so far: 30 s at 40 percent gives 30 * 60 / 40 = 45 s,
        // shown as 0:45. Minutes run on past 59.
        const long s = long(seconds * double(100 - percent) / double(percent) + 0.5);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
        left = buf;
    }
    char buf[48];
    std::snprintf(buf, sizeof buf, "%3d%%", percent);
    const std::string percentText = buf;
    const std::string bytesText = "  " + WithThousands(bytes) + " bytes";
    std::snprintf(buf, sizeof buf, "  %.1f kB/s", rate / 1000);
    const std::string rateText = buf;
    const std::string leftText = "  " + left + " left";
    const std::string lead = status.empty() ? std::string() : status + "  ";

    // What gives way first comes first.
    const std::string* optional[] = {&rateText, &bytesText, &leftText};
    bool shown[3] = {true, true, true};
    auto compose = [&](const std::string& head) {
        std::string line = head + percentText;
        if (shown[1]) line += bytesText;
        if (shown[0]) line += rateText;
        if (shown[2]) line += leftText;
        return line;
    };
    std::string line = compose(lead);
    if (columns <= 0) return line;
    const std::size_t room = std::size_t(columns - 1);
    // Parts go one at a time, with a new measurement after each, so a line only loses what it
    // must.
    for (std::size_t drop = 0; TextColumns(line) > room && drop < std::size(optional); ++drop) {
        shown[drop] = false;
        line = compose(lead);
    }
    if (TextColumns(line) <= room) return line;
    // The status gives way to the percentage, which alone is cut last.
    const std::size_t tail = TextColumns(compose(""));
    // A few letters of the status say nothing.
    constexpr std::size_t kShortestStatus = 10;
    // The 2 is the gap after the status. With 30 columns room is 29 and the percentage takes 4,
    // which leaves 23 for the status.
    if (room >= tail + 2 + kShortestStatus && !status.empty())
        return compose(FirstColumns(status, room - tail - 2) + "  ");
    return FirstColumns(compose(""), room);
}

TCliProgress::TCliProgress(TMainForm& form, TCliIO& io, TVerbosity verbosity, bool inPlace,
                           std::function<void()> beforeLine)
    : form_(form), io_(io), verbosity_(verbosity), inPlace_(inPlace), beforeLine_(std::move(beforeLine)),
      width_(inPlace ? io.LogFd : -1) {
    form_.Status.OnViewChange = [this](TComponent&, TChange) { StatusChanged(); };
    form_.Gauge.OnViewChange = [this](TComponent&, TChange) { GaugeChanged(); };
    if (form_.Serial1) {
        previousTrace_ = form_.Serial1->OnTrace;
        form_.Serial1->OnTrace = [this](TTraceDirection d, std::span<const std::uint8_t> bytes, long long t) {
            // An earlier trace handler still gets its call, and first; bytes of both directions
            // are counted.
            if (previousTrace_) previousTrace_(d, bytes, t);
            bytes_ += std::int64_t(bytes.size());
        };
    }
}

TCliProgress::~TCliProgress() {
    EndLine();
    form_.Status.OnViewChange = nullptr;
    form_.Gauge.OnViewChange = nullptr;
    if (form_.Serial1) form_.Serial1->OnTrace = previousTrace_;
}

void TCliProgress::EndLine() {
    if (!lineOpen_) return;
    io_.Log << '\n' << std::flush;
    lineOpen_ = false;
}

void TCliProgress::StatusChanged() {
    const std::string text = Trimmed(form_.Status.PanelText(0));
    if (text == status_) return;
    // Kept at every verbosity, since the updating line shows it too.
    status_ = text;
    if (verbosity_ != TVerbosity::Verbose || text.empty()) return;
    EndLine();
    BeginLine();
    io_.Log << text << '\n' << std::flush;
}

void TCliProgress::GaugeChanged() {
    // Outside a transfer the gauge shows the memory usage.
    if (form_.ProgGroup.Caption() != ProgramText("Fort1")) return;
    const int percent = form_.Gauge.PercentDone();
    const auto now = TClock::now();
    // A fall, say from 100 to 0, restarts the clock and the byte count.
    if (percent < percent_ || percent_ < 0) {  // a new transfer or the next slot's
        start_ = now;
        bytes_ = 0;
    }
    const bool moved = percent != percent_;
    percent_ = percent;
    if (!inPlace_ || verbosity_ == TVerbosity::Quiet || percent == 0) return;
    if (!moved && now - drawn_ < kRedraw) return;
    drawn_ = now;
    if (!lineOpen_) BeginLine();
    const double seconds = std::chrono::duration<double>(now - start_).count();
    // The carriage return overwrites the old line, and the escape sequence clears what a longer
    // one left behind.
    io_.Log << '\r' << ProgressLine(status_, percent, bytes_, seconds, width_.Columns()) << "\033[K" << std::flush;
    lineOpen_ = true;
}

void TCliProgress::BeginLine() {
    if (beforeLine_) beforeLine_();
}

}  // namespace kx::cli
