// TSerial: one serial port with its settings, byte transfers and an event
// thread that hands port events to the user-interface thread one at a time.
#pragma once

#include "ComMap.h"
#include "DeviceSettings.h"
#include "MessageFraming.h"
#include "ReceiveWatch.h"
#include "SerialErrors.h"
#include "SerialTypes.h"
#include "platform/Application.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>

namespace kx {

class TApplication;
class TSerial;

// What a hand-over of received bytes left in the device.
struct THandOverLeft {
    bool Drained = false;  // the handler took every byte there was
    // Bytes left after a hand-over made without a count: the count just
    // after it, taken before anything else runs, and the read count then.
    bool Counted = false;
    std::size_t Queued = 0;
    std::uint64_t Taken = 0;
};

// Direction of traced bytes, seen from the program.
enum class TTraceDirection { Sent, Received };

// The 15 rates the component accepts, in table order.
bool IsValidBaudrate(std::int32_t rate);

// Waits for port events and raises the component's events on the
// user-interface thread. The thread starts at the first open and is joined
// by the component's destructor.
class TEventThread {
public:
    explicit TEventThread(TSerial& serial);
    ~TEventThread();
    TEventThread(const TEventThread&) = delete;
    TEventThread& operator=(const TEventThread&) = delete;

    // Starts the thread if it is not running yet (resuming a running one
    // does nothing).
    void Resume();
    // Asks the thread to end and waits until it has.
    void Terminate();
    bool Running() const { return thread_.joinable(); }

private:
    struct RoundState;
    void Execute();
    void WaitRound();
    void AfterRxEvent(unsigned generation, const THandOverLeft& left, bool uncounted);

    TSerial& serial_;
    std::unique_ptr<RoundState> state_;  // touched by the thread only
    std::thread thread_;
    std::atomic<bool> terminated_{false};
};

class TSerial {
public:
    using TNotifyEvent = std::function<void(TSerial* Sender)>;
    using TRxMessageEvent = std::function<void(TSerial* Sender, const std::string& RxMessage)>;
    using TSignalChangeEvent = std::function<void(TSerial* Sender, eModemInSignal Signal, bool SignalState)>;
    using TWriteCompletedEvent = std::function<void()>;

    explicit TSerial(TApplication& app);
    ~TSerial();
    TSerial(const TSerial&) = delete;
    TSerial& operator=(const TSerial&) = delete;

    // Properties. A write marked "reapply" in the header's table closes and
    // reopens an open port; "stored only" just keeps the value.
    sPorts Port() const { return port_; }
    void SetPort(sPorts v);
    // The device the next open uses for the port; "" (the default): the
    // port table's.
    void SetPortDevice(const std::string& path) { portDevice_ = path; }
    std::int32_t Baudrate() const { return baudrate_; }
    void SetBaudrate(std::int32_t v);  // invalid: "Baudrate is not valid", nothing changes
    eParity Parity() const { return parity_; }
    void SetParity(eParity v);
    eDataBits DataBits() const { return dataBits_; }
    void SetDataBits(eDataBits v);
    eStopBits StopBits() const { return stopBits_; }
    void SetStopBits(eStopBits v);
    std::uint16_t RxQueueSize() const { return rxQueueSize_; }
    void SetRxQueueSize(std::uint16_t v);  // always reapplies
    std::uint16_t TxQueueSize() const { return txQueueSize_; }
    void SetTxQueueSize(std::uint16_t v);  // always reapplies
    eFlowControl FlowMode() const { return flowMode_; }
    void SetFlowMode(eFlowControl v);
    bool CheckParity() const { return checkParity_; }
    void SetCheckParity(bool v);
    std::int32_t RxWaiting();  // 0 when closed
    std::int32_t TxWaiting();  // 0 when closed
    eOpModes RxEventMode() const { return rxEventMode_; }
    void SetRxEventMode(eOpModes v);
    std::uint8_t MessageStartChar() const { return messageStartChar_; }
    void SetMessageStartChar(std::uint8_t v) { messageStartChar_ = v; }
    std::uint8_t MessageEndChar() const { return messageEndChar_; }
    void SetMessageEndChar(std::uint8_t v) { messageEndChar_ = v; }
    std::uint16_t MessageAppendCount() const { return messageAppendCount_; }
    void SetMessageAppendCount(std::uint16_t v);
    eNotifyErr NotifyErrors() const { return notifyErrors_; }
    void SetNotifyErrors(eNotifyErr v) { notifyErrors_ = v; }
    std::int32_t ErrorCode() const { return errorCode_; }
    bool WaitOnTxFull() const { return waitOnTxFull_; }
    void SetWaitOnTxFull(bool v) { waitOnTxFull_ = v; }
    std::uint32_t Timeout() const { return timeout_; }
    void SetTimeout(std::uint32_t v);
    bool WaitTxComplete() const { return waitTxComplete_; }
    void SetWaitTxComplete(bool v) { waitTxComplete_ = v; }

    // Events, raised on the user-interface thread; empty = unassigned.
    TNotifyEvent OnRxData;
    TNotifyEvent OnTxEmpty;
    TRxMessageEvent OnMessage;
    TNotifyEvent OnError;
    TNotifyEvent OnBreak;
    TNotifyEvent OnRing;
    TSignalChangeEvent OnSignalChange;
    // The device hung up (an unplugged adapter, a closed pseudo-terminal):
    // raised once per open, whatever NotifyErrors says.
    TNotifyEvent OnHangUp;
    TWriteCompletedEvent OnWriteCompleted;  // stored, never raised

    // Sees every write as the program made it and every byte it read, with
    // the time on TApplication's clock (ms), on the thread that wrote or
    // read. For diagnostics; unassigned it costs nothing.
    using TTraceEvent =
        std::function<void(TTraceDirection direction, std::span<const std::uint8_t> bytes, long long timeMs)>;
    TTraceEvent OnTrace;

    // True while the port is open. Writing closes an open port and then,
    // for true, opens it (so true on an open port reopens it).
    bool Active() const { return active_.load(); }
    void SetActive(bool v);

    // Transfers. On a closed port each reports -1 and does nothing.
    void WriteByte(std::uint8_t b);
    void WriteString(const std::string& s);
    int ReadByte(std::uint8_t& b);  // bytes taken, 0 or 1; never waits on an empty queue
    void SetModemLine(eModemOutSignal line, bool state);

    // The settings record last built by ApplySettings (what the device got).
    const TDeviceSettings& DeviceSettings() const { return dcb_; }
    // The device path of the open port, empty when closed.
    const std::string& DevicePath() const { return devicePath_; }

    void ShowError(int code);

private:
    friend class TEventThread;

    void Reapply();
    void OpenPort();
    void ClosePort();
    // Sends what is kept back and waits, within a limit, until the device
    // has put every byte on the line; false when bytes are left.
    bool DrainOutput();
    void ApplySettings();
    void StartEvents();
    bool UpdateStatus();
    void ReportLastError(int err);
    void ReportError(int code);
    void WakeEventThread();

    // Writes bytes; what does not fit now is kept and sent as room appears.
    // wait: wait up to Timeout ms for the device to take everything.
    void WriteBytes(const std::uint8_t* data, std::size_t len, bool wait);
    // Sends what is kept from earlier writes; caller holds txMutex_.
    int FlushTxBacklog();

    // Events from the thread: run on the user-interface thread while the
    // port is still the one the event came from.
    bool RaiseOnUiThread(unsigned generation, const std::function<void()>& fn);
    // Raises OnRxData, or frames the queued bytes into OnMessage; on the
    // user-interface thread.
    void HandOverReceived(unsigned generation);
    // The user-interface thread's own look at the port where its toolkit
    // waits on the descriptor; says what to wait for next.
    TDescriptorWait ReceiveHere();
    // Bytes held back may be due now: the receiver looks at once.
    void WakeReceiver();

    TApplication& app_;

    sPorts port_ = 1;
    std::int32_t baudrate_ = 9600;
    eParity parity_ = paNone;
    eDataBits dataBits_ = d7bit;
    eStopBits stopBits_ = st1bit;
    std::uint16_t rxQueueSize_ = 1024;
    std::uint16_t txQueueSize_ = 1024;
    eFlowControl flowMode_ = fcNone;
    bool checkParity_ = true;
    eOpModes rxEventMode_ = rxNormal;
    std::uint8_t messageStartChar_ = 2;
    std::uint8_t messageEndChar_ = 3;
    std::uint16_t messageAppendCount_ = 0;
    eNotifyErr notifyErrors_ = neDialog;
    std::int32_t errorCode_ = 0;
    bool waitOnTxFull_ = true;
    std::uint32_t timeout_ = 10000;
    bool waitTxComplete_ = true;

    // Device state. fd_ is written only by the user-interface thread; the
    // event thread uses it under fdMutex_, which closing takes before it
    // closes the descriptor.
    int fd_ = -1;
    std::string devicePath_;
    TSavedPortState savedState_;
    TDeviceSettings dcb_;
    std::string portDevice_;
    TPortTimeouts timeouts_;
    TQueueStatus comStat_;
    std::mutex fdMutex_;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    std::atomic<bool> active_{false};
    std::atomic<bool> closing_{false};
    std::atomic<bool> inWait_{false};
    std::atomic<unsigned> generation_{0};  // counts opens
    std::atomic<bool> txWatch_{false};     // a write is waiting for "queue empty"
    std::atomic<std::uint64_t> rxTaken_{0};  // bytes taken from the device, for new-byte detection
    // How many received bytes are worth a hand-over to the user-interface
    // thread (a message cannot complete with fewer), and how long one
    // character takes on the line: the event thread sleeps through a
    // message's bytes instead of waking for each.
    std::atomic<std::uint32_t> rxWanted_{1};
    std::atomic<std::uint32_t> charNs_{0};
    void UpdateRxWanted();
    // The user-interface thread receives itself (its toolkit waits on the
    // port); the event thread then leaves received bytes alone.
    std::atomic<bool> directRx_{false};
    TReceiveWatch directWatch_;  // user-interface thread only

    // Bytes taken from the device in one call and handed out one at a time;
    // used by the user-interface thread only.
    std::array<std::uint8_t, 4096> rxChunk_{};
    std::size_t rxChunkPos_ = 0;
    std::size_t rxChunkEnd_ = 0;
    long long rxChunkMs_ = 0;  // when the chunk was read, for OnTrace
    // Reads the next chunk from the device into rxChunk_ (emptied); false
    // when there is nothing now or the count says nothing is left.
    bool FillRxChunk();
    // Of the chunk's bytes, how many the user-interface thread's own
    // receiver read ahead while a message gathers, not yet handed over.
    std::size_t rxGathered_ = 0;
    // During a hand-over: how many bytes the device held when counted just
    // before, less what was read since, 0 after a read that found fewer than
    // it asked for; -1 outside. ReadByte reports the queue empty once they
    // are read, without a read that finds nothing.
    long long rxKnownQueued_ = -1;
    // A read that returns fewer bytes than asked has found the device empty
    // as surely as a count: a hand-over may leave the count to it.
    static constexpr long long kUntilShortRead = INT64_MAX;
    // Hands the received bytes over, the device's count of them known (or
    // kUntilShortRead; -1: not known), and says what the handler left.
    THandOverLeft HandOverCounted(unsigned generation, long long queued);
    // At least the bytes in the transmit queue (counted, plus written
    // since): while it leaves room, a write needs no count. User-interface
    // thread only.
    std::size_t txQueuedBound_ = 0;
    // Counts the transmit queue (what the device holds and what is kept
    // back) for a wait for room; 0 after an error, which is reported.
    std::size_t TxQueuedNow();

    std::mutex txMutex_;
    std::string txBacklog_;

    bool ctsState_ = false, dsrState_ = false, rlsdState_ = false;
    TMessageFraming framing_;

    TEventThread eventThread_;
};

}  // namespace kx
