/*
 * Builds undo steps by comparing two captured states, and walks back and forth through the list of
 * them. MakeEditStep produces a step, Push appends it at the cursor, and Undo and Redo move the
 * cursor and hand the step out for the caller to apply. A position, the dropped steps plus the
 * cursor, numbers each state; it stays the same when old steps are dropped, so the marks of saved
 * files can be compared with it later. The byte total has to follow every change to a stored step,
 * since Push trims by it.
 */
#include "EditHistory.h"

#include <algorithm>
#include <utility>

namespace kx {

std::size_t EditState::Bytes() const {
    std::size_t n = sizeof(EditState);
    // An image shared by several states is counted in full in each of them, so the total can
    // exceed the memory really in use.
    for (const auto& r : Records)
        if (r) n += r->Phase1File.size() + r->Phase2File.size() + r->Phase3File.size();
    for (const auto& image : Images)
        if (image) n += image->size();
    if (ServoCurve) n += ServoCurve->size();
    if (ProjectPath) n += ProjectPath->size();
    return n;
}

namespace {
// Both are taken by value so that the mark can be levelled in a copy before the whole records are
// compared.
bool SameWork(std::optional<SlotRecordState> a, std::optional<SlotRecordState> b) {
    if (a && b) a->Changed = b->Changed;
    return a == b;
}
}  // namespace

bool SameImage(const SharedImage& a, const SharedImage& b) {
    if (a == b) return true;
    return a && b && *a == *b;
}

EditStep MakeEditStep(std::string name, const EditState& before, const EditState& after) {
    EditStep step;
    step.Name = std::move(name);
    for (int k = 1; k <= kSlotCount; ++k) {
        const std::size_t i = std::size_t(k);
        if (!SameImage(before.Images[i], after.Images[i])) {
            step.Before.Images[i] = before.Images[i];
            step.After.Images[i] = after.Images[i];
            step.Touched[i] = true;
        }
        // The mark of what the module holds is no work of the user's.
        if (!SameWork(before.Records[i], after.Records[i])) step.Touched[i] = true;
        // A record differing only in Changed makes the step count as a change but leaves the slot
        // untouched.
        step.Changes = step.Changes || step.Touched[i] || before.Records[i] != after.Records[i];
    }
    if (before.ServoCurve != after.ServoCurve) {
        step.Before.ServoCurve = before.ServoCurve;
        step.After.ServoCurve = after.ServoCurve;
        step.Touched[1] = step.Changes = true;
    }
    if (before.SwitchControl != after.SwitchControl) {
        step.Before.SwitchControl = before.SwitchControl;
        step.After.SwitchControl = after.SwitchControl;
        std::fill(step.Touched.begin() + 1, step.Touched.end(), true);
        step.Changes = true;
    }
    if (before.ProjectPath != after.ProjectPath) {
        step.Before.ProjectPath = before.ProjectPath;
        step.After.ProjectPath = after.ProjectPath;
        step.Changes = true;
    }
    if (step.Changes) {
        // Records are put back whole: a start page a download wrote
        // between two steps is not what the state before the next one had.
        step.Before.Records = before.Records;
        step.After.Records = after.Records;
    }
    return step;
}

void EditHistory::forgetMarksAfter(std::uint64_t p) {
    std::erase_if(saved_, [p](const auto& mark) { return mark.second > p; });
}

void EditHistory::Push(EditStep step) {
    // What could be redone is no longer reachable.
    while (steps_.size() > cursor_) {
        bytes_ -= steps_.back().Bytes();
        steps_.pop_back();
    }
    // New steps reuse the position numbers of the discarded ones. With a file saved at 5, an undo
    // to 3 and two pushes, 5 would name another state and the file would pass as saved.
    forgetMarksAfter(position());
    const std::size_t size = step.Bytes();
    if (size > limit_) {
        // The cursor is at the end here, so the position still advances by exactly one: 2 dropped
        // and 3 kept is 5, then 6 dropped and none kept is 6.
        dropped_ += steps_.size() + 1;
        steps_.clear();
        cursor_ = 0;
        bytes_ = 0;
        return;
    }
    steps_.push_back(std::move(step));
    ++cursor_;
    bytes_ += size;
    // Ends at the latest with the new step alone, which fits. Cursor and dropped count move in
    // opposite directions, so the position holds.
    while (bytes_ > limit_) {
        bytes_ -= steps_.front().Bytes();
        steps_.pop_front();
        --cursor_;
        ++dropped_;
    }
}

std::string EditHistory::UndoName() const { return CanUndo() ? steps_[cursor_ - 1].Name : std::string(); }
std::string EditHistory::RedoName() const { return CanRedo() ? steps_[cursor_].Name : std::string(); }

void EditHistory::takeShown(EditStep& step, EditState EditStep::*side, const EditState* shown) {
    if (!shown) return;
    EditState& s = step.*side;
    // Taken off before the parts are replaced and added again after, because file names and curve
    // may change in size.
    bytes_ -= step.Bytes();
    for (int k = 1; k <= kSlotCount; ++k) {
        const std::size_t i = std::size_t(k);
        if (s.Records[i]) s.Records[i] = shown->Records[i];
        if (s.Images[i]) s.Images[i] = shown->Images[i];
    }
    if (s.ServoCurve) s.ServoCurve = shown->ServoCurve;
    if (s.SwitchControl) s.SwitchControl = shown->SwitchControl;
    if (s.ProjectPath) s.ProjectPath = shown->ProjectPath;
    bytes_ += step.Bytes();
}

const EditStep* EditHistory::Undo(const EditState* shown) {
    if (!CanUndo()) return nullptr;
    // The pointer returned stays good only until a later Push or Clear removes that step.
    EditStep& step = steps_[--cursor_];
    takeShown(step, &EditStep::After, shown);
    return &step;
}

const EditStep* EditHistory::Redo(const EditState* shown) {
    if (!CanRedo()) return nullptr;
    EditStep& step = steps_[cursor_++];
    takeShown(step, &EditStep::Before, shown);
    return &step;
}

void EditHistory::MarkSaved(const std::string& file) { saved_[file] = position(); }

bool EditHistory::Unsaved(const std::string& file) const {
    const auto mark = saved_.find(file);
    return mark == saved_.end() || mark->second != position();
}

std::array<bool, kSlotCount + 1> EditHistory::SlotsUnsaved(const std::string& file) const {
    std::array<bool, kSlotCount + 1> slots{};
    const auto mark = saved_.find(file);
    const std::uint64_t here = position();
    // The steps between the two states are needed; if the earlier state lies before the oldest
    // step kept, some of them are gone.
    if (mark == saved_.end() || std::min(mark->second, here) < dropped_) {
        std::fill(slots.begin() + 1, slots.end(), true);
        return slots;
    }
    // Step p leads from position p to p + 1, whichever side the mark is on. With 3 dropped, a mark
    // at 4 and the state at 6, steps_[1] and steps_[2] are read; equal positions read none.
    for (std::uint64_t p = std::min(mark->second, here); p < std::max(mark->second, here); ++p) {
        const EditStep& step = steps_[std::size_t(p - dropped_)];
        for (int k = 1; k <= kSlotCount; ++k) slots[std::size_t(k)] = slots[std::size_t(k)] || step.Touched[std::size_t(k)];
    }
    return slots;
}

void EditHistory::Clear() {
    // Keeps the position as it was, so a file marked at this very state still counts as saved.
    dropped_ += cursor_;
    steps_.clear();
    cursor_ = 0;
    bytes_ = 0;
    forgetMarksAfter(position());
}

}  // namespace kx
