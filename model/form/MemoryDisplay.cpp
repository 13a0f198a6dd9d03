// The memory budget, the time and size labels, and clearing a slot.
#include "app/MainForm.h"
#include "model/GaugeBudget.h"
#include "model/SlotClear.h"
#include "model/SlotPlacement.h"
#include "model/SlotTexts.h"
#include "model/form/OptionHandlersOff.h"

namespace kx {

void TMainForm::ShowMemoryUsage(bool notice) {
    // What the download would take: the gauge says "over" when it would cut.
    const GaugeBudget b = ComputeGaugeBudget(SlotHeadersOf(Slots), BlockSize, ModuleMemorySize);

    ProgGroup.SetCaption(MemoryCaption(Mem1.Caption(), b.Total));
    // A transfer may have left its own range and colour on the gauge.
    Gauge.SetMinValue(0);
    Gauge.SetMaxValue(100);
    Gauge.SetForeColor(b.GaugeColor);
    Gauge.SetProgress(b.GaugeProgress);
    if (notice && b.OverLimit && !(memoryNoticeDepth_ > 0 && memoryNoticeShown_)) {
        memoryNoticeShown_ = true;
        ShowMessageDialog(Mem2.Caption(), TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, "");
    }
}

void TMainForm::ShowSlotTimes() {
    for (int k = 1; k <= kSlotCount; ++k) {
        TimeLabel(k)->SetCaption(SlotTimeLabel(Zeit1.Caption(), Slots[k].Header));
        SizeLabel(k)->SetCaption(SlotSizeLabel(Groe1.Caption(), Slots[k].Header));
        const TRadioGroup& mode = *ModeGroup(k);
        const int m = mode.ItemIndex();
        const std::string modeName = m >= 0 && m < int(mode.Items().size()) ? Unpadded(mode.Items()[std::size_t(m)]) : "";
        SlotPaint(k)->SetAccessibleDescription(SlotPictureDescription(Slots[k].Header, modeName));
    }
}

void TMainForm::ClearSlot(int k) {
    if (k < 1 || k > kSlotCount) return;
    ClearSlotRecord(Slots[k], SlotData[k].Edit(), SteuerSchalt.Checked());
    {
        TOptionHandlersOff off(*this);
        if (k == 1 || k == 2) {
            A16kHz.SetChecked(true);
            A8kHz.SetChecked(false);
            AMomentary.SetChecked(false);
        } else if (k == 3 || k == 4) {
            B16kHz.SetChecked(true);
            B8kHz.SetChecked(false);
            BMomentary.SetChecked(false);
        }
        ModeGroup(k)->SetItemIndex(0);
    }
    ApplySlotOptions(0);
}

void TMainForm::POClearClick(TObject* Sender) {
    TMemoryNoticeOnce once(*this);
    int k = TagOf(Sender);
    if (k < 1 || k > kSlotCount) k = 1;
    ClearSlot(k);
    ShowSlotOptions(k);
    ApplySlotOptions(k);
    if (k == 1) A1SetToZeroClick(Sender);
}

void TMainForm::ClearUnsentSlot(int k) {
    if (k < 1 || k > kSlotCount) return;
    TMemoryNoticeOnce once(*this);
    ClearSlotRecord(Slots[k], SlotData[k].Edit(), SteuerSchalt.Checked());
    {
        TOptionHandlersOff off(*this);
        ModeGroup(k)->SetItemIndex(0);
    }
    // The record takes its channel's rate and momentary function from the
    // controls, as the slots already sent hold them.
    ApplySlotOptions(k);
    if (k == 1) A1SetToZeroClick(nullptr);
}

}  // namespace kx
