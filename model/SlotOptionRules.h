// The rules that tie the option controls of a channel to its two slots:
// which controls are enabled, which slot is in use, what the records get.
// The form reads its controls, asks these, and writes the answers back.
#pragma once

#include "SampleDesc.h"

#include <cstdint>
#include <optional>

namespace kx {

enum class TChannel { A, B };

// Mode group item <-> record fields: 0 "No loop", 1 "1 phase loop",
// 2 "3 phases loop"; -1 is no item.
// The item shown for a record is Loop + ThreePhases as the record holds
// them, so a Loop byte of 2 from a hand-made file shows "3 phases loop";
// a sum past the last item shows the last item, as a group does with an
// index past its end. Every reader of a record's mode (the groups, the
// download's flags, what plays) takes it from here.
int ModeIndexOf(const SampleHeader& h);
void SetModeFromIndex(SampleHeader& h, int itemIndex);

// Available of the channel's second slot (A2 or B2).
std::uint8_t SecondSlotAvailable(TChannel ch, bool momentary, bool switchControl);

struct ChannelInput {
    TChannel Channel = TChannel::A;
    bool Momentary = false;      // the channel's momentary box
    bool SwitchControl = false;  // SteuerSchalt checked
    bool PortOpen = false;
    int FirstModeIndex = 0;      // RdGrpA1 / RdGrpB1
};

struct ChannelState {
    int FirstModeIndex = 0;          // a momentary channel cannot stay on "No loop"
    bool FirstNoLoopEnabled = true;  // first button of the first slot's group
    bool SecondGroupEnabled = true;  // RdGrpX2 and X2Group
    bool SecondTestEnabled = false;  // X2Test
    std::optional<bool> A3TestEnabled;  // channel A without momentary only
    int ChangedSlot = 0;             // slot number whose Changed becomes 1
    std::uint8_t MomentaryFlag = 0;  // Momentary of both slots
    std::uint8_t SecondAvailable = 1;
};

ChannelState ApplyChannelRules(const ChannelInput& in);

// Whether a slot's "Load phase2"/"Load phase3" items are enabled; nullopt
// when the slot is out of use and its items keep their state.
std::optional<bool> LoadPhaseItemsEnabled(std::uint8_t available, int modeIndex);

// What ShowSlotOptions puts into a momentary box.
bool MomentaryBoxChecked(const SampleHeader& first, bool switchControl);
bool MomentaryBoxEnabled(bool switchControl);

}  // namespace kx
