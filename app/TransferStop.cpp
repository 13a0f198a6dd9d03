// Stopping a transfer from the window, and the time it has still to go.
#include "MainForm.h"
#include "model/TransferTime.h"

#include <chrono>

namespace kx {

namespace {
std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
}  // namespace

void TMainForm::ShowStopButton(bool shown) {
    if (shown && !StopTransfer.Visible()) {
        transferStartMs_ = NowMs();
        transferDone_ = 0;
    }
    StopTransfer.SetEnabled(!StopRequested);
    StopTransfer.SetVisible(shown);
    TimeLeft.SetCaption("");
    TimeLeft.SetVisible(shown);
}

void TMainForm::StopTransferClick(TObject*) {
    if (TransferDepth == 0 || StopRequested) return;
    // The close's own way: the transfer looks at it between two blocks.
    StopRequested = true;
    StopTransfer.SetEnabled(false);
    Status.SetPanelText(0, kStoppingText);
}

void TMainForm::ShowTransferProgress(std::int64_t done, std::int64_t total) {
    if (!TimeLeft.Visible()) return;
    // The next slot of an upload of several starts its own count.
    if (done < transferDone_) transferStartMs_ = NowMs();
    transferDone_ = done;
    TimeLeft.SetCaption(TimeLeftText(NowMs() - transferStartMs_, done, total));
}

}  // namespace kx
