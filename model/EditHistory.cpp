/*
 * Builds undo steps by comparing two whole states, and keeps them in a deque with a cursor between
 * done and redoable steps. Position, the dropped steps plus the cursor, identifies a state even
 * after old steps go, and the saved mark is compared with it.
 */
#include "EditHistory.h"

#include <utility>

namespace kx {

std::size_t EditState::Bytes() const {
    std::size_t n = sizeof(EditState);
    for (const auto& s : Slots)
        if (s) n += s->Image.size() + s->Phase1File.size() + s->Phase2File.size() + s->Phase3File.size();
    if (ServoCurve) n += ServoCurve->size();
    return n;
}

bool EditState::Empty() const {
    for (const auto& s : Slots)
        if (s) return false;
    // Asks whether a control mode is recorded, not whether it is on: a recorded false is not
    // empty.
    return !ServoCurve && !SwitchControl;
}

EditStep MakeEditStep(std::string name, const EditState& before, const EditState& after) {
    EditStep step;
    step.Name = std::move(name);
    for (int k = 1; k <= kSlotCount; ++k) {
        const auto& b = before.Slots[std::size_t(k)];
        const auto& a = after.Slots[std::size_t(k)];
        if (b != a) {
            step.Before.Slots[std::size_t(k)] = b;
            step.After.Slots[std::size_t(k)] = a;
        }
    }
    if (before.ServoCurve != after.ServoCurve) {
        step.Before.ServoCurve = before.ServoCurve;
        step.After.ServoCurve = after.ServoCurve;
    }
    if (before.SwitchControl != after.SwitchControl) {
        step.Before.SwitchControl = before.SwitchControl;
        step.After.SwitchControl = after.SwitchControl;
    }
    return step;
}

void EditHistory::Push(EditStep step) {
    // What could be redone is no longer reachable.
    while (steps_.size() > cursor_) {
        bytes_ -= steps_.back().Bytes();
        steps_.pop_back();
    }
    // A saved state among the discarded redo steps is gone for good. Saved at 5, undone to 3:
    // without the reset, two new steps would reach position 5 and pass for saved.
    if (saved_ && *saved_ > position()) saved_.reset();
    const std::size_t size = step.Bytes();
    if (size > limit_) {
        // Position still advances by one, as if the step had been kept: with 3 steps done,
        // dropped_ grows by 4 and cursor_ becomes 0.
        dropped_ += steps_.size() + 1;
        steps_.clear();
        cursor_ = 0;
        bytes_ = 0;
        return;
    }
    steps_.push_back(std::move(step));
    ++cursor_;
    bytes_ += size;
    // The new step fits the limit alone, so this stops before removing it.
    while (bytes_ > limit_) {
        bytes_ -= steps_.front().Bytes();
        steps_.pop_front();
        --cursor_;
        ++dropped_;
    }
}

std::string EditHistory::UndoName() const { return CanUndo() ? steps_[cursor_ - 1].Name : std::string(); }
std::string EditHistory::RedoName() const { return CanRedo() ? steps_[cursor_].Name : std::string(); }

const EditStep* EditHistory::Undo() {
    if (!CanUndo()) return nullptr;
    return &steps_[--cursor_];
}

const EditStep* EditHistory::Redo() {
    if (!CanRedo()) return nullptr;
    return &steps_[cursor_++];
}

void EditHistory::Clear() {
    const bool unsaved = Unsaved();
    dropped_ += cursor_;
    steps_.clear();
    cursor_ = 0;
    bytes_ = 0;
    if (unsaved) saved_.reset();
    else saved_ = position();
}

}  // namespace kx
