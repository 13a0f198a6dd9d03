/*
 * Works out, without keeping state, what a channel's option controls should show and what its two
 * records should hold. ApplyChannelRules combines the inputs into one ChannelState and takes
 * SecondAvailable from SecondSlotAvailable.
 */
#include "SlotOptionRules.h"

#include <algorithm>

namespace kx {

// Loop 0 with ThreePhases 1 gives 1, so writing that index back through SetModeFromIndex changes
// the record to Loop 1, ThreePhases 0.
int ModeIndexOf(const SampleHeader& h) {
    constexpr int kLastModeItem = 2;
    return std::min(int(h.Loop) + int(h.ThreePhases), kLastModeItem);
}

void SetModeFromIndex(SampleHeader& h, int itemIndex) {
    h.Loop = (itemIndex == 1 || itemIndex == 2) ? 1 : 0;
    h.ThreePhases = itemIndex == 2 ? 1 : 0;
}

std::uint8_t SecondSlotAvailable(TChannel ch, bool momentary, bool switchControl) {
    // With the momentary box set, switch control brings A2 back into use; B2 needs both off.
    if (ch == TChannel::A) return momentary ? (switchControl ? 1 : 0) : 1;
    return momentary ? 0 : (switchControl ? 0 : 1);
}

ChannelState ApplyChannelRules(const ChannelInput& in) {
    const bool a = in.Channel == TChannel::A;
    const int first = a ? 1 : 3;
    ChannelState s;
    s.FirstModeIndex = in.FirstModeIndex;
    s.SecondAvailable = SecondSlotAvailable(in.Channel, in.Momentary, in.SwitchControl);
    if (in.Momentary) {
        // Lifts 0 and -1 to 1; a three-phase choice of 2 stays.
        if (s.FirstModeIndex <= 0) s.FirstModeIndex = 1;
        s.FirstNoLoopEnabled = false;
        s.SecondGroupEnabled = false;
        s.SecondTestEnabled = false;
        s.ChangedSlot = first;
        s.MomentaryFlag = in.SwitchControl ? 0 : 1;
    } else {
        s.FirstNoLoopEnabled = true;
        if (a) {
            s.SecondGroupEnabled = true;
            s.SecondTestEnabled = in.PortOpen;
            s.A3TestEnabled = in.PortOpen;
        } else {
            s.SecondGroupEnabled = !in.SwitchControl;
            s.SecondTestEnabled = in.PortOpen && !in.SwitchControl;
        }
        // The second slot, 2 or 4, is marked here; the momentary branch marks the first, 1 or 3.
        s.ChangedSlot = first + 1;
        s.MomentaryFlag = 0;
    }
    return s;
}

std::optional<bool> LoadPhaseItemsEnabled(std::uint8_t available, int modeIndex) {
    if (available != 1) return std::nullopt;
    return modeIndex == 2;
}

bool MomentaryBoxChecked(const SampleHeader& first, bool switchControl) {
    return first.Momentary == 1 && !switchControl;
}

bool MomentaryBoxEnabled(bool switchControl) { return !switchControl; }

}  // namespace kx
