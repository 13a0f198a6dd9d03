// TSerial: properties, opening, closing, settings and error reporting.
#include "Quorlan_Serial2.h"

#include "PosixPort.h"
#include "platform/Application.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace kx {

namespace {
// Closing waits this long at most for pending output, looking this often.
constexpr long long kDrainLimitMs = 2000;
constexpr long long kDrainLookMs = 2;
constexpr std::array<std::int32_t, 15> kValidBaudrates{110,   300,   600,   1200,   2400,   4800,   9600,  14400,
                                                       19200, 38400, 56000, 57600, 115200, 128000, 256000};
}  // namespace

bool IsValidBaudrate(std::int32_t rate) {
    return std::find(kValidBaudrates.begin(), kValidBaudrates.end(), rate) != kValidBaudrates.end();
}

TSerial::TSerial(TApplication& app) : app_(app), eventThread_(*this) {
    int fds[2];
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
        wakeRead_ = fds[0];
        wakeWrite_ = fds[1];
    }
    dcb_ = BuildDeviceSettings({baudrate_, parity_, dataBits_, stopBits_, flowMode_, checkParity_, rxQueueSize_});
}

TSerial::~TSerial() {
    if (active_) ClosePort();
    // The thread may be handing over an event: drop it, then wait for the
    // thread so nothing runs against a freed component.
    eventThread_.Terminate();
    if (wakeRead_ >= 0) ::close(wakeRead_);
    if (wakeWrite_ >= 0) ::close(wakeWrite_);
}

void TSerial::Reapply() {
    if (active_) {
        ClosePort();
        OpenPort();
    }
}

void TSerial::SetPort(sPorts v) {
    if (v == port_) return;
    port_ = v;
    Reapply();
}

void TSerial::SetBaudrate(std::int32_t v) {
    if (!IsValidBaudrate(v)) {
        // Shown whatever NotifyErrors says.
        TMessageBox box;
        box.Text = "Baudrate is not valid";
        box.Type = TMsgDlgType::mtError;
        app_.ShowMessage(box);
        return;
    }
    if (v == baudrate_) return;
    baudrate_ = v;
    Reapply();
}

void TSerial::SetParity(eParity v) {
    if (v == parity_) return;
    parity_ = v;
    Reapply();
}

void TSerial::SetDataBits(eDataBits v) {
    if (v == dataBits_) return;
    dataBits_ = v;
    Reapply();
}

void TSerial::SetStopBits(eStopBits v) {
    if (v == stopBits_) return;
    stopBits_ = v;
    Reapply();
}

void TSerial::SetRxQueueSize(std::uint16_t v) {
    rxQueueSize_ = v;
    Reapply();
}

void TSerial::SetTxQueueSize(std::uint16_t v) {
    txQueueSize_ = v;
    Reapply();
}

void TSerial::SetFlowMode(eFlowControl v) {
    if (v == flowMode_) return;
    flowMode_ = v;
    Reapply();
}

void TSerial::SetCheckParity(bool v) {
    if (v == checkParity_) return;
    checkParity_ = v;
    Reapply();
}

void TSerial::SetTimeout(std::uint32_t v) {
    if (v == timeout_) return;
    timeout_ = v;
    Reapply();
}

void TSerial::SetActive(bool v) {
    if (active_) ClosePort();
    if (v) OpenPort();
}

std::int32_t TSerial::RxWaiting() {
    if (!active_ || !UpdateStatus()) return 0;
    return static_cast<std::int32_t>(comStat_.cbInQue);
}

std::int32_t TSerial::TxWaiting() {
    if (!active_ || !UpdateStatus()) return 0;
    return static_cast<std::int32_t>(comStat_.cbOutQue);
}

bool TSerial::UpdateStatus() {
    if (!active_) return false;
    TQueueStatus st;
    if (int err = PortQueueStatus(fd_, st)) {
        ReportLastError(err);
        return false;
    }
    {
        // Bytes kept back because the device had no room are queued too.
        std::lock_guard<std::mutex> lock(txMutex_);
        st.cbOutQue += static_cast<std::uint32_t>(txBacklog_.size());
    }
    st.cbInQue += static_cast<std::uint32_t>(rxChunkEnd_ - rxChunkPos_);
    comStat_ = st;
    txQueuedBound_ = st.cbOutQue;
    return true;
}

std::size_t TSerial::TxQueuedNow() {
    // Only the transmit queue: the receive count would double the calls.
    std::size_t queued = 0;
    if (int err = PortOutQueue(fd_, queued)) {
        ReportLastError(err);
        return 0;
    }
    std::lock_guard<std::mutex> lock(txMutex_);
    txQueuedBound_ = queued + txBacklog_.size();
    return txQueuedBound_;
}

void TSerial::OpenPort() {
    rxChunkPos_ = rxChunkEnd_ = rxGathered_ = 0;
    txQueuedBound_ = 0;
    devicePath_ = portDevice_.empty() ? ComPortDevice(port_) : portDevice_;
    int fd = -1;
    int err = devicePath_.empty() ? ENOENT : PortOpen(devicePath_, fd, savedState_);
    if (err != 0) {
        devicePath_.clear();
        ReportLastError(err);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(fdMutex_);
        fd_ = fd;
        ++generation_;
        active_ = true;
    }
    // Linux sizes the terminal queues itself; the queue sizes act as the
    // limits of the waits for room in WriteByte and WriteString.
    ApplySettings();
    SetModemLine(moDTR, true);
    SetModemLine(moRTS, true);
    StartEvents();
}

void TSerial::StartEvents() {
    txWatch_ = false;
    std::size_t queued = 0;
    directWatch_.Reset(PortInQueue(fd_, queued) == 0);
    // Only a countable queue can tell new bytes from ones a handler left.
    directRx_ = directWatch_.Countable() && app_.WatchDescriptor(fd_, [this] { return ReceiveHere(); });
    eventThread_.Resume();
    WakeEventThread();
}

TDescriptorWait TSerial::ReceiveHere() {
    if (!active_ || fd_ < 0) return {false, -1};
    const unsigned gen = generation_;
    std::size_t queued = 0;
    if (directWatch_.HandsOverWhenReadable(rxWanted_)) {
        const THandOverLeft left = HandOverCounted(gen, kUntilShortRead);
        if (!active_ || generation_ != gen) return {false, -1};
        if (left.Drained)
            directWatch_.HandedOver(0);
        else if (left.Counted)
            directWatch_.HandedOverAt(left.Queued, left.Taken);
        return {directWatch_.WantsReadable(), directWatch_.TakeNextLookNs()};
    }
    // Bytes read ahead and not yet handed over count as still queued; a
    // reader may have taken some of them meanwhile.
    rxGathered_ = std::min(rxGathered_, rxChunkEnd_ - rxChunkPos_);
    if (rxGathered_ == 0 && rxChunkPos_ == rxChunkEnd_ && directWatch_.WantsReadable() && rxWanted_ > 1 &&
        rxEventMode_ == rxMessage && OnMessage) {
        // A message's first bytes: a read finds how many came as surely as
        // a count, and they need not be read again. A full chunk may have
        // left more; nothing read, the count says why.
        if (FillRxChunk()) rxGathered_ = rxChunkEnd_;
        if ((rxGathered_ == 0 || rxGathered_ == rxChunk_.size()) && PortInQueue(fd_, queued) != 0)
            return {false, -1};
    } else if (PortInQueue(fd_, queued) != 0) {
        return {false, -1};
    }
    if (directWatch_.Look(queued + rxGathered_, rxTaken_ - rxGathered_, rxWanted_, charNs_, TApplication::NowNs())) {
        rxGathered_ = 0;
        const bool drained = HandOverCounted(gen, static_cast<long long>(queued)).Drained;
        // A handler that closed the port has ended this watch.
        if (!active_ || generation_ != gen) return {false, -1};
        if (drained)
            directWatch_.HandedOver(0);
        else if (PortInQueue(fd_, queued) == 0)
            directWatch_.HandedOver(queued);
    }
    return {directWatch_.WantsReadable(), directWatch_.TakeNextLookNs()};
}

THandOverLeft TSerial::HandOverCounted(unsigned gen, long long queued) {
    rxKnownQueued_ = queued;
    HandOverReceived(gen);
    // Bytes that came after the count are still in the device: the next
    // wait for new bytes ends at once for them.
    THandOverLeft left;
    left.Drained = rxKnownQueued_ == 0 && rxChunkPos_ == rxChunkEnd_;
    rxKnownQueued_ = -1;
    // Counted here, before the user-interface thread goes on: what comes
    // after is new.
    std::size_t q = 0;
    if (!left.Drained && queued == kUntilShortRead && active_ && generation_ == gen && PortInQueue(fd_, q) == 0) {
        left.Counted = true;
        left.Queued = q;
        left.Taken = rxTaken_;
    }
    return left;
}

void TSerial::HandOverReceived(unsigned gen) {
    if (rxEventMode_ == rxNormal) {
        if (OnRxData) OnRxData(this);
        return;
    }
    // Message mode: the bytes are framed here, on the user-interface
    // thread, so MessageText cannot change while OnMessage runs.
    if (!OnMessage) return;  // the bytes stay queued
    // A chunk at a time, up to each message's end: the handler sees the
    // same messages as from a byte at a time.
    while (active_ && generation_ == gen && (rxChunkPos_ < rxChunkEnd_ || FillRxChunk())) {
        const std::span<const std::uint8_t> bytes(rxChunk_.data() + rxChunkPos_, rxChunkEnd_ - rxChunkPos_);
        bool complete = false;
        const std::size_t n =
            FrameMessageBytes(framing_, messageStartChar_, messageEndChar_, messageAppendCount_, bytes, complete);
        rxChunkPos_ += n;
        if (OnTrace) OnTrace(TTraceDirection::Received, bytes.first(n), rxChunkMs_);
        if (complete && OnMessage) OnMessage(this, framing_.MessageText);
    }
    UpdateRxWanted();
}

void TSerial::WakeReceiver() {
    if (directRx_)
        app_.LookAtDescriptor(fd_);
    else
        WakeEventThread();
}

bool TSerial::DrainOutput() {
    const long long deadline = TApplication::NowMs() + kDrainLimitMs;
    for (;;) {
        bool backlog = false;
        {
            std::lock_guard<std::mutex> lock(txMutex_);
            if (FlushTxBacklog() != 0) return false;  // the device refuses: nothing more goes
            backlog = !txBacklog_.empty();
        }
        std::size_t queued = 0;
        if (PortOutQueue(fd_, queued) != 0) return !backlog;
        if (!backlog && queued == 0) return true;
        const long long left = deadline - TApplication::NowMs();
        if (left <= 0) return false;
        pollfd p{fd_, short(backlog ? POLLOUT : 0), 0};
        if (::poll(&p, 1, static_cast<int>(std::min<long long>(left, kDrainLookMs))) > 0 &&
            (p.revents & (POLLHUP | POLLERR | POLLNVAL)))
            return false;  // gone: nothing more reaches the line
    }
}

void TSerial::ClosePort() {
    // What the module must still hear goes out before anything is dropped:
    // a stopped transfer's last command (ReadEnd, DataEnd) is often the last
    // write. A line that does not move within the limit loses the rest.
    const bool drained = DrainOutput();
    if (int err = drained ? PortPurgeInput(fd_) : PortPurge(fd_)) ReportLastError(err);
    rxChunkPos_ = rxChunkEnd_ = rxGathered_ = 0;
    txQueuedBound_ = 0;
    {
        std::lock_guard<std::mutex> lock(txMutex_);
        txBacklog_.clear();
    }
    SetModemLine(moDTR, false);
    SetModemLine(moRTS, false);
    if (directRx_) app_.UnwatchDescriptor(fd_);
    directRx_ = false;
    active_ = false;
    closing_ = true;
    WakeEventThread();
    int err = 0;
    {
        // Taken once the thread has left its wait on the device; from here
        // on it cannot touch the descriptor.
        std::lock_guard<std::mutex> lock(fdMutex_);
        closing_ = false;
        err = PortClose(fd_, savedState_);
        fd_ = -1;
        inWait_ = false;
    }
    devicePath_.clear();
    savedState_ = {};
    if (err) ReportLastError(err);
}

void TSerial::ApplySettings() {
    dcb_ = BuildDeviceSettings({baudrate_, parity_, dataBits_, stopBits_, flowMode_, checkParity_, rxQueueSize_});
    const unsigned bits = 1 + dcb_.ByteSize + (dcb_.Parity != paNone ? 1 : 0) + (dcb_.StopBits == st2bit ? 2 : 1);
    charNs_ = dcb_.BaudRate > 0 ? std::uint32_t(1000000000ull * bits / dcb_.BaudRate) : 0;
    if (!active_) return;
    if (int err = PortApplySettings(fd_, dcb_)) ReportLastError(err);
    // Reads never wait (the descriptor is non-blocking); the write limit is
    // the one the writes use.
    timeouts_.ReadIntervalTimeout = 0xFFFFFFFFu;
    timeouts_.ReadTotalTimeoutMultiplier = 0;
    timeouts_.ReadTotalTimeoutConstant = 0;
    if (flowMode_ != fcNone) {
        timeouts_.WriteTotalTimeoutMultiplier = 0;
        timeouts_.WriteTotalTimeoutConstant = timeout_;
    }
}

void TSerial::ReportLastError(int err) {
    errorCode_ = err;
    // A transfer still under way is not a failure.
    if (err == EINPROGRESS) return;
    switch (notifyErrors_) {
    case neDialog: ShowError(errorCode_); break;
    case neEvent:
        if (OnError) OnError(this);
        break;
    case neNone: break;
    }
}

void TSerial::ReportError(int code) {
    switch (notifyErrors_) {
    case neDialog: ShowError(code); break;
    case neEvent:
        if (OnError) {
            errorCode_ = code;
            OnError(this);
        }
        break;
    case neNone: break;
    }
}

void TSerial::ShowError(int code) {
    TMessageBox box;
    box.Text = SerialErrorText(code);
    box.Type = TMsgDlgType::mtError;
    app_.ShowMessage(box);
}

void TSerial::WakeEventThread() {
    if (wakeWrite_ < 0) return;
    const char b = 1;
    // A full pipe already holds a wake-up.
    [[maybe_unused]] auto n = ::write(wakeWrite_, &b, 1);
}

void TSerial::SetRxEventMode(eOpModes v) {
    rxEventMode_ = v;
    UpdateRxWanted();
    WakeReceiver();  // bytes held back for a message are due now in normal mode
}

void TSerial::SetMessageAppendCount(std::uint16_t v) {
    messageAppendCount_ = v;
    UpdateRxWanted();
}

void TSerial::UpdateRxWanted() {
    rxWanted_ = rxEventMode_ == rxMessage ? MessageBytesStillNeeded(framing_, messageAppendCount_) : 1u;
}

bool TSerial::RaiseOnUiThread(unsigned generation, const std::function<void()>& fn) {
    return app_.Synchronize(this, [&] {
        // Events of a port that was closed (or reopened) meanwhile are dropped.
        if (active_ && !closing_ && generation_ == generation) fn();
    });
}

}  // namespace kx
