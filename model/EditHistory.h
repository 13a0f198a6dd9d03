// The undo history of the slots: each step keeps, from before and after
// one user action, only the parts that action changed (a slot's record and
// image, the servo curve, the control mode), and the whole history is held
// under a byte limit by dropping its oldest steps. It also knows whether
// the state shown is the one last saved.
#pragma once

#include "model/SampleDesc.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace kx {

// One slot as an edit leaves it: the record (its picture aside, which is
// drawn from the rest) and the image.
struct SlotEditState {
    std::uint8_t Available = 1;
    std::uint8_t Changed = 1;
    std::uint8_t ServoLoaded = 0;
    SampleHeader Header;
    std::string Phase1File, Phase2File, Phase3File;
    std::vector<std::uint8_t> Image;
    bool operator==(const SlotEditState&) const = default;
};

// Parts of the edited state; a part left empty is one the step did not
// change. A state captured whole has every part.
struct EditState {
    std::array<std::optional<SlotEditState>, kSlotCount + 1> Slots;  // 1-based
    std::optional<std::vector<std::uint8_t>> ServoCurve;
    std::optional<bool> SwitchControl;
    // The bytes it holds, to keep the history under its limit.
    std::size_t Bytes() const;
    bool Empty() const;
};

struct EditStep {
    std::string Name;
    EditState Before, After;
    std::size_t Bytes() const { return Before.Bytes() + After.Bytes() + Name.size(); }
};

// The step from one whole state to another: only the parts that differ, on
// both sides. Its Before and After are Empty() when nothing changed.
EditStep MakeEditStep(std::string name, const EditState& before, const EditState& after);

class EditHistory {
public:
    static constexpr std::size_t kDefaultLimit = std::size_t(64) << 20;
    explicit EditHistory(std::size_t byteLimit = kDefaultLimit) : limit_(byteLimit) {}

    // Adds a step after the current one; the steps that could be redone are
    // gone. The oldest steps go until the total is within the limit; a step
    // larger than the limit alone is not kept, and nothing before it can be
    // undone any more.
    void Push(EditStep step);

    bool CanUndo() const { return cursor_ > 0; }
    bool CanRedo() const { return cursor_ < steps_.size(); }
    // The step that Undo and Redo would take; "" when there is none.
    std::string UndoName() const;
    std::string RedoName() const;
    // Moves back or on by one step and returns it (null: nothing to do). The
    // caller puts back the step's Before (undo) or After (redo).
    const EditStep* Undo();
    const EditStep* Redo();

    // The state shown is the saved one from now on.
    void MarkSaved() { saved_ = position(); }
    // Whether the state shown differs from the one last saved (or loaded).
    bool Unsaved() const { return !saved_ || *saved_ != position(); }
    // Forgets every step; the state shown stays saved or unsaved.
    void Clear();

    std::size_t Bytes() const { return bytes_; }
    std::size_t Count() const { return steps_.size(); }
    std::size_t Limit() const { return limit_; }

private:
    // How many steps lie behind the state shown, counted from the first step
    // ever pushed: it stays the same when old steps are dropped.
    std::uint64_t position() const { return dropped_ + cursor_; }

    std::deque<EditStep> steps_;
    std::size_t cursor_ = 0;  // steps_[0, cursor_) are done
    std::size_t bytes_ = 0;
    std::size_t limit_;
    std::uint64_t dropped_ = 0;
    std::optional<std::uint64_t> saved_ = 0;
};

}  // namespace kx
