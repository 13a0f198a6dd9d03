// The slot menus' rows that follow the slot records.
#include "app/MainForm.h"
#include "model/SlotOptionRules.h"

namespace kx {

void TMainForm::ShowSlotMenuRows(int s) {
    if (s < 1 || s > kSlotCount) return;
    if (auto on = LoadPhaseItemsEnabled(Slots[s].Available, ModeGroup(s)->ItemIndex())) {
        SlotMenuItem(s, TSlotMenuRow::LoadPhase2)->SetEnabled(*on);
        SlotMenuItem(s, TSlotMenuRow::LoadPhase3)->SetEnabled(*on);
    }
    const bool sound = RowsOnTheSoundEnabled(Slots[s].Header);
    for (TSlotMenuRow row : kRowsOnTheSound) SlotMenuItem(s, row)->SetEnabled(sound);
}

}  // namespace kx
