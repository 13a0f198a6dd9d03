#include "CliProgress.h"
#include "CliDialogTexts.h"

#include "CliSession.h"

#include <cstdio>
#include <ostream>
#include <utility>

namespace kx::cli {

namespace {
// The line is redrawn at most this often, and whenever the percentage moves.
constexpr auto kRedraw = std::chrono::milliseconds(100);

std::string WithThousands(std::int64_t n) {
    std::string digits = std::to_string(n);
    for (int i = int(digits.size()) - 3; i > 0; i -= 3) digits.insert(std::size_t(i), ",");
    return digits;
}
}  // namespace

std::string ProgressLine(const std::string& status, int percent, std::int64_t bytes, double seconds) {
    char rest[96];
    const double rate = seconds > 0 ? double(bytes) / seconds : 0;
    std::string left = "--:--";
    if (percent > 0 && seconds > 0) {
        const long s = long(seconds * double(100 - percent) / double(percent) + 0.5);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
        left = buf;
    }
    std::snprintf(rest, sizeof rest, "%3d%%  %s bytes  %.1f kB/s  %s left", percent, WithThousands(bytes).c_str(),
                  rate / 1000, left.c_str());
    return status.empty() ? std::string(rest) : status + "  " + rest;
}

TCliProgress::TCliProgress(TMainForm& form, TCliIO& io, TVerbosity verbosity, bool inPlace,
                           std::function<void()> beforeLine)
    : form_(form), io_(io), verbosity_(verbosity), inPlace_(inPlace), beforeLine_(std::move(beforeLine)) {
    form_.Status.OnViewChange = [this](TComponent&, TChange) { StatusChanged(); };
    form_.Gauge.OnViewChange = [this](TComponent&, TChange) { GaugeChanged(); };
    if (form_.Serial1) {
        previousTrace_ = form_.Serial1->OnTrace;
        form_.Serial1->OnTrace = [this](TTraceDirection d, std::span<const std::uint8_t> bytes, long long t) {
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
    status_ = text;
    if (verbosity_ != TVerbosity::Verbose || text.empty()) return;
    EndLine();
    BeginLine();
    io_.Log << text << '\n' << std::flush;
}

void TCliProgress::GaugeChanged() {
    // Outside a transfer the gauge shows the memory usage.
    if (form_.ProgGroup.Caption() != form_.Fort1.Caption()) return;
    const int percent = form_.Gauge.PercentDone();
    const auto now = TClock::now();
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
    io_.Log << '\r' << ProgressLine(status_, percent, bytes_, seconds) << "\033[K" << std::flush;
    lineOpen_ = true;
}

void TCliProgress::BeginLine() {
    if (beforeLine_) beforeLine_();
}

}  // namespace kx::cli
