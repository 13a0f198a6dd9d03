#include "CliProgress.h"

#include "CliSession.h"

#include <ostream>
#include <utility>

namespace kx::cli {

TCliProgress::TCliProgress(TMainForm& form, std::ostream& out, std::function<void()> beforeLine)
    : form_(form), out_(out), beforeLine_(std::move(beforeLine)) {
    form_.Status.OnViewChange = [this](TComponent&, TChange) { StatusChanged(); };
    form_.Gauge.OnViewChange = [this](TComponent&, TChange) { GaugeChanged(); };
}

TCliProgress::~TCliProgress() {
    form_.Status.OnViewChange = nullptr;
    form_.Gauge.OnViewChange = nullptr;
}

void TCliProgress::StatusChanged() {
    const std::string text = Trimmed(form_.Status.PanelText(0));
    if (text == status_) return;
    status_ = text;
    step_ = -1;
    if (text.empty()) return;
    BeginLine();
    out_ << text << '\n' << std::flush;
}

void TCliProgress::GaugeChanged() {
    // Outside a transfer the gauge shows the memory usage.
    if (form_.ProgGroup.Caption() != form_.Fort1.Caption()) return;
    const int step = form_.Gauge.PercentDone() / 10;
    if (step <= step_) return;
    step_ = step;
    if (step == 0) return;
    BeginLine();
    out_ << "  " << step * 10 << "%\n" << std::flush;
}

void TCliProgress::BeginLine() {
    if (beforeLine_) beforeLine_();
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
