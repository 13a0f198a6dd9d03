// UploadSlot and its three callers: slots back from the module.
#include "app/MainForm.h"
#include "link/Commands.h"
#include "link/DownloadPlan.h"
#include "link/UploadSplit.h"
#include "serial/Quorlan_Serial2.h"

#include <algorithm>
#include <string>

namespace kx {
namespace {

// Lets the window handle its messages for about ms milliseconds.
void Pause(TApplication& app, unsigned ms) {
    bool due = false;
    const TimerId t = app.StartTimer(ms, [&due] { due = true; });
    while (!due) app.HandleMessage();
    app.StopTimer(t);
}

void DropWaitingBytes(TSerial& port) {
    std::uint8_t b;
    while (port.ReadByte(b) > 0) {
    }
}

}  // namespace

void TMainForm::UploadSlot(int k) {
    if (k < 1 || k > kSlotCount || !Serial1) return;
    TSerial& port = *Serial1;
    SampleDesc_T& slot = Slots[k];
    auto error = [&](TMenuItem& text) { ShowMessageDialog(text.Caption(), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, ""); };

    LockWindow();
    App.SetCursor(TCursor::crHourGlass);
    StopAllTests();
    ProgGroup.SetCaption(Fort1.Caption());

    // The slot keeps its description, data and curve until the new data is
    // complete: a failed upload must not lose the user's sample.
    const SampleHeader oldHeader = slot.Header;
    const std::uint8_t oldServoLoaded = slot.ServoLoaded;
    std::vector<std::uint8_t> data;
    std::vector<std::uint8_t> curve;
    bool complete = false;
    bool replied = false;
    bool switchControl = slot.Header.SwitchControl != 0;

    Pause(App, 100);
    DropWaitingBytes(port);
    RxCount = 0;
    RxStoreMode = 1;
    const auto readCommand = SlotRead(SlotCode(k));
    port.WriteString(std::string(readCommand.begin(), readCommand.end()));
    if (WaitForBytes(3000, kSlotReadReplySize)) {
        error(Zeit2);
    } else {
        replied = true;
        const SlotReadReply reply = *DecodeSlotRead(std::span<const std::uint8_t>(RxBuffer.data(), kSlotReadReplySize));
        slot.Available = 1;
        slot.ServoLoaded = 0;
        slot.Header.StartPage = reply.StartPage;
        DecodeSlotFlags(reply.Flags, slot.Header);
        slot.Header.Phase1Len = 0;
        switchControl = slot.Header.SwitchControl != 0;
        const std::int64_t expected = ExpectedUploadLength(reply);

        if (switchControl && !SteuerSchalt.Checked()) SteuerSchaltClick(&SteuerSchalt);
        if (!switchControl) SteuerMemClick(&SteuerMem);

        Gauge.SetProgress(0);
        Gauge.SetForeColor(clBtnText);
        port.SetRxEventMode(rxMessage);
        // No more blocks than the slot's buffer can hold.
        const std::int64_t capacity = std::max<std::int64_t>(ModuleMemorySize, kDataBlockSize);
        for (std::int64_t n = 0;;) {
            if ((n + 1) * kDataBlockSize > capacity) {
                error(Samp2);
                port.WriteByte(ReadEnd());
                break;
            }
            RxFlag = false;
            port.WriteByte(BlockRequest());
            if (WaitForAnyByte(5000)) {
                error(Zeit2);
                break;
            }
            data.resize(std::size_t(n + 1) * kDataBlockSize);
            std::copy(RxBuffer.begin(), RxBuffer.end(), data.begin() + n * kDataBlockSize);
            if (k == 1 && n < std::int64_t(ServoCurve.size())) curve.push_back(RxBuffer[0]);
            ++n;
            if (expected > 0) Gauge.SetProgress(ProgressPercent((n + 1) * kDataBlockSize, expected));
            const std::uint8_t last = RxBuffer[kDataBlockSize - 1];
            if (expected < n * kDataBlockSize && last != 0) {
                error(Samp2);
                port.WriteByte(ReadEnd());
                break;
            }
            if (last != 0) continue;

            data.resize(std::size_t(n + 1) * kDataBlockSize, 0);
            Status.SetPanelText(0, Daten1.Caption());
            const PhaseSplit split = SplitPhases(data, slot.Header.ThreePhases != 0);
            slot.Header.Phase1Len = split.Phase1Len;
            slot.Header.Phase2Len = split.Phase2Len;
            slot.Header.Phase3Len = split.Phase3Len;
            slot.Header.ThreePhases = split.ThreePhases;
            slot.Header.TotalLen = split.TotalLen;
            slot.Changed = 0;
            SlotData[k] = std::move(data);
            std::copy(curve.begin(), curve.end(), ServoCurve.begin());
            complete = true;
            port.WriteByte(ReadEnd());
            break;
        }
    }
    if (replied && !complete) {
        slot.Header = oldHeader;
        slot.ServoLoaded = oldServoLoaded;
    }

    if (k == 1 && switchControl) {
        Pause(App, 100);
        DropWaitingBytes(port);
        RxCount = 0;
        RxStoreMode = 1;
        port.SetRxEventMode(rxNormal);
        port.WriteByte(PositionsRead());
        if (!WaitForBytes(3000, kPositionsReplySize)) {
            const auto positions = *DecodePositionsRead(std::span<const std::uint8_t>(RxBuffer.data(), 3));
            for (int n = 1; n <= 3; ++n) {
                TTrackBar* bar = SwitchSlider(n);
                TNotifyEvent handler = std::move(bar->OnChange);  // nothing goes back to the module
                bar->OnChange = nullptr;
                bar->SetPosition(positions[n - 1]);
                SwitchLabel(n)->SetCaption(std::to_string(bar->Position()) + "%");
                bar->OnChange = std::move(handler);
            }
        }
    }

    RxCount = 0;
    RxStoreMode = 0;
    port.SetRxEventMode(rxNormal);
    App.SetCursor(TCursor::crDefault);
    UnlockWindow();
}

void TMainForm::MIUploadallClick(TObject*) {
    StopAllTests();
    LockWindow();
    const struct { int slot; TMenuItem* text; } order[] = {
        {1, &LeseA1}, {2, &LeseA2}, {5, &LeseA3}, {3, &LeseB1}, {4, &LeseB2}};
    for (const auto& o : order) {
        if (o.slot == 5 && !SteuerSchalt.Checked()) continue;
        Status.SetPanelText(0, o.text->Caption());
        UploadSlot(o.slot);
        ShowSlotOptions(o.slot);
        ApplySlotOptions(o.slot);
        if (o.slot == 1) ShowServoCurve(1);
    }
    Status.SetPanelText(0, Ok1.Caption());
    UnlockWindow();
}

void TMainForm::AUploadClick(TObject* Sender) {
    const bool channelB = TagOf(Sender) == 3;
    TButton& button = channelB ? BUpload : AUpload;
    LockWindow();
    StopAllTests();
    button.SetEnabled(false);
    auto upload = [&](int slot, TMenuItem& text) {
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
    Status.SetPanelText(0, Ok1.Caption());
    button.SetEnabled(true);
    if (!channelB) ShowServoCurve(1);
    UnlockWindow();
}

void TMainForm::POUploadClick(TObject* Sender) {
    int k = TagOf(Sender);
    if (k < 1 || k > kSlotCount) k = 1;
    TMenuItem* const texts[kSlotCount + 1] = {nullptr, &LeseA1, &LeseA2, &LeseB1, &LeseB2, &LeseA3};
    StopAllTests();
    LockWindow();
    Status.SetPanelText(0, texts[k]->Caption());
    UploadSlot(k);
    ShowSlotOptions(k);
    ApplySlotOptions(k);
    if (k == 1) ShowServoCurve(1);
    Status.SetPanelText(0, Ok1.Caption());
    UnlockWindow();
}

}  // namespace kx
