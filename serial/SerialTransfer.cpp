// TSerial: sending and receiving bytes, the modem lines.
#include "Quorlan_Serial2.h"

#include "PosixPort.h"
#include "platform/Application.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>

namespace kx {

namespace {
// While waiting for room in the transmit queue the user-interface thread
// handles its messages between checks this far apart.
constexpr int kTxRoomPollMs = 10;

void WaitWritable(int fd, int ms) {
    pollfd p{fd, POLLOUT, 0};
    ::poll(&p, 1, ms);
}
}  // namespace

void TSerial::WriteByte(std::uint8_t b) {
    if (!active_) {
        ReportError(kErrPortNotActive);
        return;
    }
    if (waitOnTxFull_ && txQueuedBound_ >= txQueueSize_) {
        // The kernel's queue can be larger than ours: "full" is at or above.
        while (active_ && TxQueuedNow() >= txQueueSize_) {
            app_.ProcessMessages();
            if (active_) WaitWritable(fd_, kTxRoomPollMs);
        }
        if (!active_) return;
    }
    WriteBytes(&b, 1, waitTxComplete_);
}

void TSerial::WriteString(const std::string& s) {
    if (!active_) {
        ReportError(kErrPortNotActive);
        return;
    }
    if (waitOnTxFull_ && s.size() > txQueueSize_) {
        ReportError(kErrStringTooLong);
        return;
    }
    // The queue only empties between counts: while what was counted and
    // written since leaves room, no count is needed.
    if (waitOnTxFull_ && txQueuedBound_ + s.size() > txQueueSize_) {
        while (active_ && static_cast<std::int64_t>(txQueueSize_) - static_cast<std::int64_t>(TxQueuedNow()) <
                              static_cast<std::int64_t>(s.size())) {
            app_.ProcessMessages();
            if (active_) WaitWritable(fd_, kTxRoomPollMs);
        }
        if (!active_) return;
    }
    WriteBytes(reinterpret_cast<const std::uint8_t*>(s.data()), s.size(), true);
}

int TSerial::FlushTxBacklog() {
    while (!txBacklog_.empty()) {
        long n = PortWrite(fd_, txBacklog_.data(), txBacklog_.size());
        if (n == -EAGAIN) return 0;
        if (n < 0) return static_cast<int>(-n);
        txBacklog_.erase(0, static_cast<std::size_t>(n));
    }
    return 0;
}

void TSerial::WriteBytes(const std::uint8_t* data, std::size_t len, bool wait) {
    if (OnTrace) OnTrace(TTraceDirection::Sent, {data, len}, TApplication::NowMs());
    txQueuedBound_ += len;
    int err = 0;
    bool pending = false;
    {
        std::lock_guard<std::mutex> lock(txMutex_);
        // Bytes kept from an earlier write go first, so order is kept.
        txBacklog_.append(reinterpret_cast<const char*>(data), len);
        err = FlushTxBacklog();
        if (err) txBacklog_.clear();  // the device refused: nothing more will go
        pending = !txBacklog_.empty();
    }
    // The event thread sends what is pending and reports the queue empty;
    // with neither to do, waking it costs a transfer two thread switches a
    // block.
    const bool watch = static_cast<bool>(OnTxEmpty);
    if (watch) txWatch_ = true;
    if (watch || pending) WakeEventThread();
    if (err) {
        ReportLastError(err);
        return;
    }
    if (!pending || !wait) return;

    const long long deadline = TApplication::NowMs() + timeout_;
    for (;;) {
        long long left = deadline - TApplication::NowMs();
        if (left <= 0) {
            // Still under way: the event thread goes on sending it.
            ReportLastError(EINPROGRESS);
            return;
        }
        WaitWritable(fd_, static_cast<int>(std::min<long long>(left, 100)));
        std::lock_guard<std::mutex> lock(txMutex_);
        err = FlushTxBacklog();
        if (err) {
            txBacklog_.clear();
            break;
        }
        if (txBacklog_.empty()) return;
    }
    ReportLastError(err);
}

bool TSerial::FillRxChunk() {
    // The bytes counted before this hand-over are all read.
    if (rxKnownQueued_ == 0) return false;
    // One system call per chunk, not per byte: a 256-byte block costs one
    // read.
    long n = PortRead(fd_, rxChunk_.data(), rxChunk_.size());
    if (n <= 0) {
        if (n < 0 && n != -EAGAIN) ReportLastError(static_cast<int>(-n));
        if (rxKnownQueued_ > 0) rxKnownQueued_ = 0;
        return false;
    }
    rxChunkPos_ = 0;
    rxChunkEnd_ = static_cast<std::size_t>(n);
    rxTaken_ += static_cast<std::uint64_t>(n);
    if (rxKnownQueued_ > 0)
        rxKnownQueued_ = std::size_t(n) < rxChunk_.size() ? 0 : std::max(0LL, rxKnownQueued_ - n);
    if (OnTrace) rxChunkMs_ = TApplication::NowMs();
    return true;
}

int TSerial::ReadByte(std::uint8_t& b) {
    if (!active_) {
        ReportError(kErrPortNotActive);
        return 0;
    }
    if (rxChunkPos_ == rxChunkEnd_ && !FillRxChunk()) return 0;
    b = rxChunk_[rxChunkPos_++];
    if (OnTrace) OnTrace(TTraceDirection::Received, {&b, 1}, rxChunkMs_);
    return 1;
}

void TSerial::SetModemLine(eModemOutSignal line, bool state) {
    if (!active_) {
        ReportError(kErrPortNotActive);
        return;
    }
    if (int err = PortSetModemLine(fd_, line == moRTS ? TModemLine::RTS : TModemLine::DTR, state))
        ReportLastError(err);
}

}  // namespace kx
