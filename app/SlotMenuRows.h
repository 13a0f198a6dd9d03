// The rows of a slot's pop-up menu, named once: the layout, the enabling
// rules, the edit steps and the tests all go by these. Every slot's menu
// has the rows down to MakeLoop; A1's has ServoFromSound below them.
#pragma once

#include "model/SampleDesc.h"

#include <array>

namespace kx {

enum class TSlotMenuRow {
    LoadPhase1 = 1,
    LoadPhase2,
    LoadPhase3,
    LoadSample,
    LineAfterLoad,
    Clear,
    Upload,
    LineAfterUpload,
    SavePhases,
    SaveSample,
    LineBeforePlay,
    PlayOnPc,
    MakeLoop,
    ServoFromSound,  // A1 only
};

// Rows in every slot's menu, and in A1's.
inline constexpr int kSlotMenuRows = int(TSlotMenuRow::MakeLoop);
inline constexpr int kA1MenuRows = int(TSlotMenuRow::ServoFromSound);

// "Load phase1" .. "Load phase3" by the phase's number.
constexpr TSlotMenuRow LoadPhaseRow(int phase) { return TSlotMenuRow(int(TSlotMenuRow::LoadPhase1) + phase - 1); }

// The rows that work on the sound a slot holds.
inline constexpr std::array<TSlotMenuRow, 3> kRowsOnTheSound = {TSlotMenuRow::SavePhases, TSlotMenuRow::Clear,
                                                                TSlotMenuRow::SaveSample};

// Whether a slot's record holds a sound those rows can work on: any phase
// of one byte or more.
constexpr bool RowsOnTheSoundEnabled(const SampleHeader& h) {
    return h.Phase1Len >= 1 || h.Phase2Len >= 1 || h.Phase3Len >= 1;
}

}  // namespace kx
