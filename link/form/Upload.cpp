// UploadSlot and its three callers: slots back from the module.
#include "app/MainForm.h"
#include "link/Commands.h"
#include "link/DownloadPlan.h"
#include "link/UploadSplit.h"
#include "serial/Quorlan_Serial2.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

namespace kx {
namespace {

// Lets the window handle its messages for about ms milliseconds.
void Pause(TApplication& app, unsigned ms) {
    // The callback sets due by reference from inside HandleMessage, so the timer is stopped before
    // this local goes out of scope.
    bool due = false;
    const TimerId t = app.StartTimer(ms, [&due] { due = true; });
    while (!due) app.HandleMessage();
    app.StopTimer(t);
}

// One slot's upload. The slot keeps its description, data and curve until
// the new data is complete: a failed upload must not lose the user's sample.
class TUploadRun {
public:
    TUploadRun(TMainForm& form, TSerial& port, int k) : f_(form), port_(port), k_(k), slot_(form.Slots[k]) {}

    // ReadDescription writes straight into the slot record, so the old header and servo flag are
    // copied first and put back when the blocks fail. Without a decoded reply neither is touched,
    // and switchControl keeps the slot's old setting for the test at the end.
    void Run() {
        const SampleHeader oldHeader = slot_.Header;
        const std::uint8_t oldServoLoaded = slot_.ServoLoaded;
        bool switchControl = slot_.Header.SwitchControl != 0;
        if (const auto reply = ReadDescription()) {
            switchControl = slot_.Header.SwitchControl != 0;
            if (switchControl && !f_.SteuerSchalt.Checked()) f_.SteuerSchaltClick(&f_.SteuerSchalt);
            if (!switchControl) f_.SteuerMemClick(&f_.SteuerMem);
            if (!ReadBlocks(ExpectedUploadLength(*reply))) {
                slot_.Header = oldHeader;
                slot_.ServoLoaded = oldServoLoaded;
            }
        }
        // The positions are asked for only with slot 1, so uploading all slots reads them once. A
        // failed block read does not prevent this, an ending transfer does.
        if (k_ == 1 && switchControl && !f_.TransferEnding()) ReadPositions();
    }

private:
    // SlotRead; the reply's description goes into the record.
    std::optional<SlotReadReply> ReadDescription() {
        StartCountedReply();
        const auto command = SlotRead(SlotCode(k_));
        port_.WriteString(std::string(command.begin(), command.end()));
        // The waits return true on failure, which is a time-out or a port that went away.
        if (f_.WaitForBytes(3000, kSlotReadReplySize)) {
            Error(f_.WaitFailureText());
            return std::nullopt;
        }
        if (f_.StopAsked()) {
            // The module has begun a read: end it, then stop.
            port_.WriteByte(ReadEnd());
            return std::nullopt;
        }
        const auto reply = DecodeSlotRead(std::span<const std::uint8_t>(f_.RxBuffer.data(), kSlotReadReplySize));
        slot_.Available = 1;
        slot_.ServoLoaded = 0;
        slot_.Header.StartPage = reply->StartPage;
        DecodeSlotFlags(reply->Flags, slot_.Header);
        // The phase lengths are known only once the blocks are split: ReadBlocks fills them in, or
        // Run restores the old header.
        slot_.Header.Phase1Len = 0;
        return reply;
    }

    // Block requests until a block ends with 00; true when the slot's new
    // data is in.
    bool ReadBlocks(std::int64_t expected) {
        // The control mode just set from the description has shown the
        // memory usage: the bar is the upload's again.
        f_.ProgGroup.SetCaption(f_.Fort1.Caption());
        f_.Gauge.SetProgress(0);
        f_.Gauge.SetForeColor(TMainForm::ProgressColor);
        port_.SetRxEventMode(rxMessage);
        std::vector<std::uint8_t> data;
        std::vector<std::uint8_t> curve;
        // No more blocks than the slot's buffer can hold.
        const std::int64_t capacity = std::max<std::int64_t>(f_.ModuleMemorySize, kDataBlockSize);
        // Sized once by what the description announces (its blocks and the
        // one the phase split adds), not grown by doubling: a slot costs
        // one copy of its data. A module that sends more still gets the
        // capacity's bound.
        data.reserve(std::size_t(std::clamp<std::int64_t>(expected / kDataBlockSize + 2, 1,
                                                          capacity / kDataBlockSize + 1)) *
                     kDataBlockSize);
        for (std::int64_t n = 0;;) {
            if ((n + 1) * kDataBlockSize > capacity) {
                Error(f_.Samp2);
                port_.WriteByte(ReadEnd());
                return false;
            }
            f_.RxFlag = false;
            port_.WriteByte(BlockRequest());
            if (f_.WaitForAnyByte(5000)) {
                Error(f_.WaitFailureText());
                return false;
            }
            if (f_.StopAsked()) {
                port_.WriteByte(ReadEnd());
                return false;
            }
            const auto& block = f_.RxBuffer;
            data.insert(data.end(), block.begin(), block.end());
            if (k_ == 1) curve.push_back(block[0]);
            ++n;
            if (expected > 0) {
                f_.Gauge.SetProgress(ProgressPercent((n + 1) * kDataBlockSize, expected));
                f_.ShowTransferProgress((n + 1) * kDataBlockSize, expected);
            }
            const std::uint8_t last = block[kDataBlockSize - 1];
            if (expected < n * kDataBlockSize && last != 0) {
                Error(f_.Samp2);
                port_.WriteByte(ReadEnd());
                return false;
            }
            if (last != 0) continue;

            data.resize(std::size_t(n + 1) * kDataBlockSize, 0);
            f_.Status.SetPanelText(0, f_.Daten1.Caption());
            const PhaseSplit split = SplitPhases(data, slot_.Header.ThreePhases != 0);
            SampleHeader& h = slot_.Header;
            h.Phase1Len = split.Phase1Len;
            h.Phase2Len = split.Phase2Len;
            h.Phase3Len = split.Phase3Len;
            h.ThreePhases = split.ThreePhases;
            h.TotalLen = split.TotalLen;
            slot_.Changed = 0;
            f_.SlotData[k_] = std::move(data);
            // The files it came from no longer hold it: the caption says
            // the module does.
            slot_.Phase1File.clear();
            slot_.Phase2File.clear();
            slot_.Phase3File.clear();
            ExtendServoCurve(f_.ServoCurve, curve.size());
            std::copy(curve.begin(), curve.end(), f_.ServoCurve.begin());
            port_.WriteByte(ReadEnd());
            return true;
        }
    }

    // The three switch positions, set without sending them back.
    void ReadPositions() {
        StartCountedReply();
        // ReadBlocks leaves the port in message mode, but WaitForBytes needs the bytes to come
        // through Serial1RxData, which counts them.
        port_.SetRxEventMode(rxNormal);
        port_.WriteByte(PositionsRead());
        if (f_.WaitForBytes(3000, kPositionsReplySize)) return;  // silent
        const auto positions = *DecodePositionsRead(std::span<const std::uint8_t>(f_.RxBuffer.data(), 3));
        for (int n = 1; n <= 3; ++n) {
            TTrackBar* bar = f_.SwitchSlider(n);
            // With its handler taken off, the bar can move without the change being treated as the
            // user's. The handler must go back on afterwards, or later moves would go unnoticed.
            TNotifyEvent handler = std::exchange(bar->OnChange, nullptr);
            bar->SetPosition(positions[n - 1]);
            f_.SwitchLabel(n)->SetCaption(std::to_string(bar->Position()) + "%");
            bar->OnChange = std::move(handler);
        }
    }

    // Pause, drop what is waiting, collect from the start.
    void StartCountedReply() {
        // Late bytes of an earlier reply get 100 ms to arrive before they are read away. RxCount
        // is zeroed after that, because receive events during the pause may have raised it; store
        // mode 1 then makes Serial1RxData append from index 0.
        Pause(f_.App, 100);
        std::uint8_t b;
        while (port_.ReadByte(b) > 0) {
        }
        f_.RxCount = 0;
        f_.RxStoreMode = 1;
    }

    void Error(TMenuItem& text) { Error(text.Caption()); }
    void Error(const std::string& text) {
        f_.ShowMessageDialog(text, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, "");
    }

    TMainForm& f_;
    TSerial& port_;
    const int k_;
    SampleDesc_T& slot_;
};

}  // namespace

void TMainForm::UploadSlot(int k) {
    if (k < 1 || k > kSlotCount || !Serial1) return;
    // The callers hold a count of their own around this one, so the depth does not fall back to
    // its starting value between two slots of one command.
    ++TransferDepth;
    LockWindow();
    App.SetCursor(TCursor::crHourGlass);
    StopAllTests();
    ProgGroup.SetCaption(Fort1.Caption());

    TUploadRun(*this, *Serial1, k).Run();

    // Back to the idle receive state: in store mode 0 Serial1RxData holds RxCount at 0 and just
    // notes the last byte.
    RxCount = 0;
    RxStoreMode = 0;
    Serial1->SetRxEventMode(rxNormal);
    App.SetCursor(TCursor::crDefault);
    UnlockWindow();
    --TransferDepth;
    TransferEnded();
}

void TMainForm::MIUploadallClick(TObject*) {
    TEditStep step(*this, "Upload all samples");
    TMemoryNoticeOnce once(*this);
    const std::size_t errors = ErrorCount();
    ++TransferDepth;
    StopAllTests();
    LockWindow();
    const struct { int slot; TMenuItem* text; } order[] = {
        {1, &LeseA1}, {2, &LeseA2}, {5, &LeseA3}, {3, &LeseB1}, {4, &LeseB2}};
    for (const auto& o : order) {
        if (TransferEnding()) break;
        if (o.slot == 5 && !SteuerSchalt.Checked()) continue;
        Status.SetPanelText(0, o.text->Caption());
        UploadSlot(o.slot);
        ShowSlotOptions(o.slot);
        ApplySlotOptions(o.slot);
        if (o.slot == 1) ShowServoCurve(1);
    }
    ShowCommandOutcome(errors);
    UnlockWindow();
    --TransferDepth;
    TransferEnded();
}

void TMainForm::AUploadClick(TObject* Sender) {
    TMemoryNoticeOnce once(*this);
    const bool channelB = TagOf(Sender) == 3;
    TButton& button = channelB ? BUpload : AUpload;
    const std::size_t errors = ErrorCount();
    ++TransferDepth;
    LockWindow();
    StopAllTests();
    button.SetEnabled(false);
    auto upload = [&](int slot, TMenuItem& text) {
        if (TransferEnding()) return;
        Status.SetPanelText(0, text.Caption());
        UploadSlot(slot);
        ShowSlotOptions(slot);
        ApplySlotOptions(slot);
    };
    if (channelB) {
        upload(3, LeseB1);
        upload(4, LeseB2);
    } else {
        upload(1, LeseA1);
        upload(2, LeseA2);
        if (SteuerSchalt.Checked()) upload(5, LeseA3);
    }
    ShowCommandOutcome(errors);
    // The port may have closed or gone while the uploads ran messages, so the button comes back
    // only with an active one.
    button.SetEnabled(Serial1 && Serial1->Active());
    if (!channelB) ShowServoCurve(1);
    UnlockWindow();
    --TransferDepth;
    TransferEnded();
}

void TMainForm::POUploadClick(TObject* Sender) {
    int k = TagOf(Sender);
    // A tag that names no slot falls back to slot 1, which also keeps the index off the null entry
    // 0 of texts.
    if (k < 1 || k > kSlotCount) k = 1;
    TMenuItem* const texts[kSlotCount + 1] = {nullptr, &LeseA1, &LeseA2, &LeseB1, &LeseB2, &LeseA3};
    const std::size_t errors = ErrorCount();
    ++TransferDepth;
    StopAllTests();
    LockWindow();
    Status.SetPanelText(0, texts[k]->Caption());
    UploadSlot(k);
    ShowSlotOptions(k);
    ApplySlotOptions(k);
    if (k == 1) ShowServoCurve(1);
    ShowCommandOutcome(errors);
    UnlockWindow();
    --TransferDepth;
    TransferEnded();
}

}  // namespace kx
