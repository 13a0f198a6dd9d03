// DownLoadClick: all five slots to the module, block by block with the
// module's running sum, then the switch positions in switch control.
#include "app/MainForm.h"
#include "link/Commands.h"
#include "link/DownloadPlan.h"
#include "serial/Quorlan_Serial2.h"

#include <string>

namespace kx {
namespace {

void Write(TSerial& port, const std::uint8_t* data, std::size_t n) {
    if (n > 0) port.WriteString(std::string(reinterpret_cast<const char*>(data), n));
}

template <typename Bytes>
void Write(TSerial& port, const Bytes& bytes) {
    Write(port, bytes.data(), bytes.size());
}

}  // namespace

void TMainForm::DownLoadClick(TObject*) {
    if (!Serial1) return;
    TSerial& port = *Serial1;
    TMenuItem* const slotTexts[kSlotCount + 1] = {nullptr, &SchreibeA1, &SchreibeA2, &SchreibeB1, &SchreibeB2, &SchreibeA3};

    LockWindow();
    App.SetCursor(TCursor::crHourGlass);
    StopAllTests();
    ProgGroup.SetCaption(Fort1.Caption());
    Gauge.SetProgress(0);
    Gauge.SetForeColor(clBtnText);

    std::array<SampleHeader, kSlotCount> headers;
    for (int k = 1; k <= kSlotCount; ++k) {
        Slots[k].Changed = 1;
        headers[k - 1] = Slots[k].Header;
    }
    const std::int64_t progressTotal = DownloadProgressTotal(headers, ModuleMemorySize);
    std::int64_t progressCount = 0;
    std::int64_t startOffset = 0;
    auto progress = [&](std::int64_t bytes) {
        progressCount += bytes;
        Gauge.SetProgress(ProgressPercent(progressCount, progressTotal));
    };
    auto error = [&](TMenuItem& text) { ShowMessageDialog(text.Caption(), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, ""); };
    // One acknowledged write: false (after the message) on a time-out.
    auto acknowledged = [&]() {
        if (WaitForAnyByte(5000)) {
            error(Zeit2);
            return false;
        }
        return true;
    };

    bool finished = true;  // every slot went out: the positions follow
    for (int k = 1; k <= kSlotCount && finished; ++k) {
        finished = false;
        SampleHeader& h = Slots[k].Header;
        Status.SetPanelText(0, slotTexts[k]->Caption());
        const std::uint16_t flags = SlotFlags(h, A1Schalt.Checked());
        const std::int32_t headerLength = h.TotalLen;
        h.StartPage = std::int32_t(startOffset / 256);
        RxStoreMode = 0;

        RxFlag = false;
        Write(port, SlotHeader(SlotCode(k), h.StartPage, headerLength, flags));
        if (!acknowledged()) break;
        RxFlag = false;

        std::int64_t i = 0;
        if (h.Phase1Len > 0) {
            const std::span<const std::uint8_t> curve =
                k == 1 ? std::span<const std::uint8_t>(ServoCurve) : std::span<const std::uint8_t>();
            const SlotDataPlan plan = PlanSlotData(SlotData[k], h.ThreePhases != 0, curve, startOffset, ModuleMemorySize);
            const std::size_t fullBlocks = plan.Bytes.size() / kDataBlockSize;
            std::uint8_t sum = 0;
            bool ok = true;
            for (std::size_t b = 0; b < fullBlocks && ok; ++b) {
                const std::uint8_t* block = plan.Bytes.data() + b * kDataBlockSize;
                Write(port, block, kDataBlockSize);
                sum = AddToRunningSum(sum, {block, std::size_t(kDataBlockSize)});
                progress(kDataBlockSize);
                i += kDataBlockSize;
                if (!acknowledged()) {
                    ok = false;
                } else {
                    RxFlag = false;
                    if (LastRxByte != sum) {
                        error(CRC1);
                        ok = false;
                    }
                }
            }
            if (!ok) break;
            const std::uint8_t* pending = plan.Bytes.data() + fullBlocks * kDataBlockSize;
            const std::size_t pendingCount = plan.Bytes.size() - fullBlocks * kDataBlockSize;
            progress(std::int64_t(pendingCount));
            i += std::int64_t(pendingCount);
            if (plan.End == SlotDataEnd::EndByte) {
                Write(port, pending, pendingCount);  // the tail, empty when the end byte closed a block
                if (!acknowledged()) break;
                Slots[k].Changed = 0;
                startOffset += RoundUpToBlock(headerLength, BlockSize);
                finished = true;
                continue;
            }
            if (plan.End == SlotDataEnd::MemoryLimit) error(Flash1);
            Write(port, pending, pendingCount);
        }

        // A slot without data, or whose data stopped early.
        port.WriteByte(DataEnd());
        progress(1);
        if (!acknowledged()) break;
        if (startOffset + i < std::int64_t(ModuleMemorySize) - 1) {
            Slots[k].Changed = 0;
            startOffset += RoundUpToBlock(headerLength, BlockSize);
            finished = true;
            continue;
        }

        // Module memory is full: the slot keeps what fits, the later slots
        // are cleared, and no positions are sent.
        const std::uint16_t cutFlags = CutSlotFlags(h);
        Slots[k].Changed = 0;
        h.Phase1Len = std::int32_t(i);
        h.Phase2Len = 0;
        h.Phase3Len = 0;
        h.ThreePhases = 0;
        h.TotalLen = std::int32_t(i + 1);
        RxFlag = false;
        Write(port, SlotHeader(SlotCode(k), h.StartPage, h.TotalLen, cutFlags));
        acknowledged();  // a time-out is shown; the cut is completed all the same
        if (std::int64_t(SlotData[k].size()) <= i) SlotData[k].resize(std::size_t(i) + 1, 0);
        SlotData[k][std::size_t(i)] = 0x00;
        ApplySlotOptions(k);
        for (int later = k + 1; later <= kSlotCount; ++later) {
            TMenuItem item("ClearForCut");
            item.Tag = later;
            POClearClick(&item);
        }
        break;
    }

    if (finished && SteuerSchalt.Checked()) {
        for (int n = 1; n <= 3; ++n) Write(port, PositionSet(n, SwitchSlider(n)->Position()));
        port.WriteByte(PositionsStore());
        RxFlag = false;
        acknowledged();
    }

    Status.SetPanelText(0, Ok1.Caption());
    ShowMemoryUsage();
    App.SetCursor(TCursor::crDefault);
    UnlockWindow();
}

}  // namespace kx
