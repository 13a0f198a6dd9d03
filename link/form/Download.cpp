// DownLoadClick: all five slots to the module, block by block with the
// module's running sum, then the switch positions in switch control.
#include "app/MainForm.h"
#include "link/Commands.h"
#include "link/DownloadPlan.h"
#include "model/SlotPlacement.h"
#include "serial/Quorlan_Serial2.h"

#include <optional>
#include <string>
#include <vector>

namespace kx {
namespace {

enum class SlotOutcome { Sent, Stopped, MemoryFull };

// One run of the download: the form, its port and the progress so far.
class TDownloadRun {
public:
    TDownloadRun(TMainForm& form, TSerial& port) : f_(form), port_(port) {}

    void Run() {
        std::array<SampleHeader, kSlotCount> headers;
        for (int k = 1; k <= kSlotCount; ++k) {
            f_.Slots[k].Changed = 1;
            headers[k - 1] = f_.Slots[k].Header;
        }
        // No record changes before its slot is sent: the places hold to the end.
        places_ = PlaceSlots(headers, f_.BlockSize, f_.ModuleMemorySize);
        progressTotal_ = DownloadProgressTotal(headers, f_.ModuleMemorySize);
        for (int k = 1; k <= kSlotCount; ++k)
            if (f_.TransferEnding() || SendSlot(k) != SlotOutcome::Sent) return;
        if (f_.SteuerSchalt.Checked() && !f_.TransferEnding()) SendPositions();
    }

private:
    SlotOutcome SendSlot(int k) {
        TMenuItem* const texts[kSlotCount + 1] = {nullptr, &f_.SchreibeA1, &f_.SchreibeA2, &f_.SchreibeB1,
                                                  &f_.SchreibeB2, &f_.SchreibeA3};
        SampleHeader& h = f_.Slots[k].Header;
        const SlotPlace& place = places_[std::size_t(k - 1)];
        f_.Status.SetPanelText(0, texts[k]->Caption());
        if (place.Fit == SlotFit::PastEnd) return PastMemoryEnd(k);
        const std::uint16_t flags = SlotFlags(h, f_.A1Schalt.Checked());
        h.StartPage = std::int32_t(place.Start / 256);
        f_.RxStoreMode = 0;

        // A stop before the header is seen by Run, between the slots.
        f_.RxFlag = false;
        Write(SlotHeader(SlotCode(k), h.StartPage, AnnouncedLength(h.TotalLen), flags));
        if (!Acknowledged()) return SlotOutcome::Stopped;
        f_.RxFlag = false;
        if (f_.StopAsked()) return CloseStoppedSlot();

        std::int64_t sent = 0;  // data bytes of the slot that went out
        bool full = false;      // the slot is cut here
        if (h.Phase1Len > 0) {
            const std::span<const std::uint8_t> curve =
                k == 1 ? std::span<const std::uint8_t>(f_.ServoCurve) : std::span<const std::uint8_t>();
            // A block at a time from the image: no copy of the slot is made.
            std::vector<std::uint8_t> block;
            block.reserve(kDataBlockSize);
            std::optional<SlotDataEnd> end;
            std::uint8_t sum = 0;
            while (!end) {
                block.clear();
                end = PlanSlotDataPart(f_.SlotData[k], h.ThreePhases != 0, curve, place.Start, f_.ModuleMemorySize,
                                       sent, kDataBlockSize, block);
                if (block.size() < std::size_t(kDataBlockSize)) break;
                Write(block);
                sum = AddToRunningSum(sum, block);
                Progress(kDataBlockSize);
                sent += kDataBlockSize;
                if (!Acknowledged()) return SlotOutcome::Stopped;
                f_.RxFlag = false;
                if (f_.LastRxByte != sum) {
                    Error(f_.CRC1);
                    return SlotOutcome::Stopped;
                }
                if (f_.StopAsked()) return CloseStoppedSlot();
                block.clear();
            }
            // What is left after the last whole block (empty when the end
            // came with one).
            const std::span<const std::uint8_t> pending(block);
            Progress(std::int64_t(pending.size()));
            sent += std::int64_t(pending.size());
            if (*end == SlotDataEnd::EndByte) {
                Write(pending);  // the tail; empty when the end byte closed a block
                if (!Acknowledged()) return SlotOutcome::Stopped;
                return SlotDone(k);
            }
            full = *end == SlotDataEnd::MemoryLimit;
            if (full) Error(f_.Flash1);
            Write(pending);
        } else {
            full = place.Fit == SlotFit::Cut;
        }

        // A slot without data, or whose data stopped early.
        port_.WriteByte(DataEnd());
        Progress(1);
        if (!Acknowledged()) return SlotOutcome::Stopped;
        if (!full) return SlotDone(k);
        // An empty slot cut here loses nothing itself, but the slots after it may.
        if (h.Phase1Len <= 0 && DataFrom(k + 1)) Error(f_.Flash1);
        Cut(k, sent);
        return SlotOutcome::MemoryFull;
    }

    // A slot that begins past the memory's end: nothing of it reaches the
    // module. Empty, it loses nothing and the download goes on; with data,
    // it and the later slots are cleared as after a cut.
    SlotOutcome PastMemoryEnd(int k) {
        if (!DataFrom(k)) {
            f_.Slots[k].Changed = 0;
            return SlotOutcome::Sent;
        }
        Error(f_.Flash1);
        ClearFrom(k);
        return SlotOutcome::MemoryFull;
    }

    // Whether slot k or a later one holds data to send.
    bool DataFrom(int k) const {
        for (int s = k; s <= kSlotCount; ++s)
            if (f_.Slots[s].Header.Phase1Len > 0) return true;
        return false;
    }

    // Not "Clear sample": that also resets the channel's rate and momentary
    // box, and so the records of the slots already sent.
    void ClearFrom(int k) {
        for (int s = k; s <= kSlotCount; ++s) f_.ClearUnsentSlot(s);
    }

    // The user stopped the download between two blocks: the module's slot
    // is closed as a slot whose data stopped early, so that it listens to
    // commands again.
    SlotOutcome CloseStoppedSlot() {
        f_.RxFlag = false;
        port_.WriteByte(DataEnd());
        Acknowledged();
        return SlotOutcome::Stopped;
    }

    SlotOutcome SlotDone(int k) {
        f_.Slots[k].Changed = 0;
        return SlotOutcome::Sent;
    }

    // Module memory is full: the slot keeps what fits, the later slots are
    // cleared and not sent.
    void Cut(int k, std::int64_t kept) {
        SampleHeader& h = f_.Slots[k].Header;
        const std::uint16_t flags = CutSlotFlags(h);
        f_.Slots[k].Changed = 0;
        h.Phase1Len = std::int32_t(kept);
        h.Phase2Len = 0;
        h.Phase3Len = 0;
        h.Loop = (flags & kFlagLoop) ? 1 : 0;  // the mode the second header gives it
        h.ThreePhases = 0;
        h.TotalLen = std::int32_t(kept + 1);
        f_.RxFlag = false;
        Write(SlotHeader(SlotCode(k), h.StartPage, h.TotalLen, flags));
        Acknowledged();  // a time-out is shown; the cut is completed all the same
        std::vector<std::uint8_t>& data = f_.SlotData[k].Edit();
        if (std::int64_t(data.size()) <= kept) data.resize(std::size_t(kept) + 1, 0);
        data[std::size_t(kept)] = 0x00;
        // Shown first, so that the mode group gives the record back its new mode.
        f_.ShowSlotOptions(k);
        f_.ApplySlotOptions(k);
        ClearFrom(k + 1);
    }

    void SendPositions() {
        for (int n = 1; n <= 3; ++n) Write(PositionSet(n, f_.SwitchSlider(n)->Position()));
        port_.WriteByte(PositionsStore());
        f_.RxFlag = false;
        Acknowledged();
    }

    // Through one buffer kept for the run: a block costs no allocation.
    template <typename Bytes>
    void Write(const Bytes& bytes) {
        if (bytes.empty()) return;
        writeBuffer_.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        port_.WriteString(writeBuffer_);
    }

    // Waits for the module's one-byte answer; false (after the message) on
    // a time-out.
    bool Acknowledged() {
        if (!f_.WaitForAnyByte(5000)) return true;
        Error(f_.WaitFailureText());
        return false;
    }

    void Error(TMenuItem& text) { Error(text.Caption()); }
    void Error(const std::string& text) {
        f_.ShowMessageDialog(text, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, "");
    }

    void Progress(std::int64_t bytes) {
        progressCount_ += bytes;
        f_.Gauge.SetProgress(ProgressPercent(progressCount_, progressTotal_));
        f_.ShowTransferProgress(progressCount_, progressTotal_);
    }

    TMainForm& f_;
    TSerial& port_;
    std::vector<SlotPlace> places_;
    std::int64_t progressCount_ = 0;
    std::int64_t progressTotal_ = 1;
    std::string writeBuffer_;
};

}  // namespace

void TMainForm::DownLoadClick(TObject*) {
    if (!Serial1 || ModuleCommandRefused()) return;
    TMemoryNoticeOnce once(*this);
    const std::size_t errors = ErrorCount();
    ++TransferDepth;
    LockWindow();
    App.SetCursor(TCursor::crHourGlass);
    StopAllTests();
    ProgGroup.SetCaption(Fort1.Caption());
    Gauge.SetProgress(0);
    Gauge.SetForeColor(ProgressColor);

    TDownloadRun(*this, *Serial1).Run();

    // "Ok." only after success; a failure leaves its text.
    ShowCommandOutcome(errors);
    ShowMemoryUsage();
    App.SetCursor(TCursor::crDefault);
    UnlockWindow();
    --TransferDepth;
    TransferEnded();
}

}  // namespace kx
