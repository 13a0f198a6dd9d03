// The receive buffer the serial events fill, the waits with a time-out and
// the locking of the window during transfers.
#include "app/MainForm.h"
#include "link/Commands.h"
#include "serial/Quorlan_Serial2.h"

#include <algorithm>

namespace kx {

namespace {
constexpr unsigned kMinWaitMs = 100;
}  // namespace

void TMainForm::ConfigureForModule(int port) {
    TSerial& s = *Serial1;
    s.OnRxData = [this](TSerial* sender) { Serial1RxData(sender); };
    s.OnMessage = [this](TSerial* sender, const std::string& msg) { Serial1Message(sender, msg); };
    s.OnHangUp = [this](TSerial* sender) { Serial1HangUp(sender); };
    s.SetPort(static_cast<sPorts>(port));
    s.SetPortDevice(PortDevice(port));
    s.SetBaudrate(57600);
    s.SetDataBits(d8bit);
    s.SetRxEventMode(rxNormal);
    s.SetCheckParity(false);
    s.SetWaitTxComplete(false);
    s.SetNotifyErrors(neNone);
    s.SetMessageAppendCount(256);
    s.SetMessageStartChar(0xFF);
    s.SetMessageEndChar(0x00);
}

void TMainForm::Serial1RxData(TSerial*) {
    if (!Serial1) return;
    std::uint8_t b = 0;
    while (Serial1->ReadByte(b) == 1) {
        RxFlag = true;
        if (RxStoreMode == 1) {
            if (RxCount < static_cast<std::int32_t>(RxBuffer.size())) RxBuffer[std::size_t(RxCount++)] = b;
        } else {
            RxCount = 0;
        }
        LastRxByte = b;
    }
}

void TMainForm::Serial1Message(TSerial*, const std::string& RxMessage) {
    if (RxMessage.size() > 2) {
        const std::size_t n = std::min<std::size_t>(RxMessage.size() - 2, RxBuffer.size());
        std::copy_n(reinterpret_cast<const std::uint8_t*>(RxMessage.data()) + 2, n, RxBuffer.begin());
    }
    RxFlag = true;
}

namespace {
// Runs messages until done() or Timer1 has ended the wait; the event loop
// blocks until something is due, so the wait costs no CPU. A port that went
// away ends the wait at once, as a failure.
template <typename Done>
bool TimedWait(TMainForm& f, int timeoutMs, Done done) {
    f.TimeoutFlag = false;
    f.Timer1.SetInterval(std::max<unsigned>(kMinWaitMs, static_cast<unsigned>(std::max(timeoutMs, 0))));
    f.Timer1.SetEnabled(true);
    ++f.WaitDepth;
    while (!done() && !f.TimeoutFlag && !f.PortGone) f.App.HandleMessage();
    --f.WaitDepth;
    f.Timer1.SetEnabled(false);
    const bool timedOut = f.TimeoutFlag || f.PortGone;
    f.RunPendingDeviceChange();
    return timedOut;
}
}  // namespace

bool TMainForm::WaitForBytes(int TimeoutMs, int Count) {
    return TimedWait(*this, TimeoutMs, [&] { return RxCount >= Count; });
}

bool TMainForm::WaitForText(int TimeoutMs, int Count) {
    bool quiet = false;
    std::int32_t seen = -1;
    textQuiet_.SetInterval(kTextQuietMs);
    textQuiet_.OnTimer = [&](TObject*) {
        textQuiet_.SetEnabled(false);
        quiet = true;
    };
    const bool timedOut = TimedWait(*this, TimeoutMs, [&] {
        if (RxCount >= Count) return true;
        if (RxCount != seen) {
            seen = RxCount;
            // Every byte after the 00 starts the quiet interval again.
            const auto end = RxBuffer.begin() + std::min<std::int32_t>(RxCount, std::int32_t(RxBuffer.size()));
            if (std::find(RxBuffer.begin(), end, std::uint8_t{0}) != end) {
                textQuiet_.SetEnabled(false);
                textQuiet_.SetEnabled(true);
            }
        }
        return quiet;
    });
    textQuiet_.SetEnabled(false);
    textQuiet_.OnTimer = nullptr;
    return timedOut || RxCount < Count;
}

bool TMainForm::WaitForAnyByte(int TimeoutMs) {
    return TimedWait(*this, TimeoutMs, [&] { return RxFlag; });
}

void TMainForm::Timer1Timer(TObject*) {
    Timer1.SetEnabled(false);
    TimeoutFlag = true;
}

void TMainForm::LockWindow() {
    WindowLocked = true;
    MFile.SetEnabled(false);
    // Undo waits too: it would change what is being sent or received.
    MEdit.SetEnabled(false);
    MCOM.SetEnabled(false);
    MIModus.SetEnabled(false);
    MInfo.SetEnabled(false);
    AGroup.SetEnabled(false);
    A3Group.SetEnabled(false);
    BGroup.SetEnabled(false);
    ProgGroup.SetEnabled(false);
    DownLoad.SetEnabled(false);
    if (TransferDepth > 0) ShowStopButton(true);
}

void TMainForm::UnlockWindow() {
    MFile.SetEnabled(true);
    MEdit.SetEnabled(true);
    MCOM.SetEnabled(true);
    MIModus.SetEnabled(true);
    MInfo.SetEnabled(true);
    AGroup.SetEnabled(true);
    A3Group.SetEnabled(true);
    BGroup.SetEnabled(true);
    ProgGroup.SetEnabled(true);
    DownLoad.SetEnabled(Serial1 && Serial1->Active());
    if (TransferDepth <= 1) ShowStopButton(false);  // an upload of one slot of several keeps it
    WindowLocked = false;
    RunPendingDeviceChange();
}

}  // namespace kx
