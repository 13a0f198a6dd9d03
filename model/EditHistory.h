// The undo history of the slots: each step keeps, from before and after
// one user action, the slot records whole (they are small, and a download
// between steps rewrites their start pages) and of the rest only what the
// action changed (a slot's image, the servo curve, the control mode, the
// project file). Images are shared, never copied, between steps and the
// state they were captured from. The whole history is held under a byte
// limit by dropping its oldest steps. It also knows, for each project
// file, whether the state shown is the one that file holds.
#pragma once

#include "model/SampleDesc.h"
#include "model/SharedBytes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kx {

// A slot's record as an edit leaves it (its picture aside, which is drawn
// from the rest).
struct SlotRecordState {
    std::uint8_t Available = 1;
    std::uint8_t Changed = 1;
    std::uint8_t ServoLoaded = 0;
    SampleHeader Header;
    std::string Phase1File, Phase2File, Phase3File;
    bool operator==(const SlotRecordState&) const = default;
};

// An image as the history holds it: read-only, shared by every step (and
// capture) that saw the same bytes.
using SharedImage = std::shared_ptr<const std::vector<std::uint8_t>>;

// Parts of the edited state; a part left empty is one the step did not
// change. A state captured whole has every part.
struct EditState {
    std::array<std::optional<SlotRecordState>, kSlotCount + 1> Records;  // 1-based
    std::array<SharedImage, kSlotCount + 1> Images;                      // 1-based
    // Shares its unchanged chunks with the capture before.
    std::optional<SharedBytes> ServoCurve;
    std::optional<bool> SwitchControl;
    // The project file the slots belong to ("": none).
    std::optional<std::string> ProjectPath;
    // The bytes it holds, to keep the history under its limit.
    std::size_t Bytes() const;
};

struct EditStep {
    std::string Name;
    EditState Before, After;
    // The slots whose record or image the action changed (1-based), the
    // mark of what the module holds (Changed) aside; a change of the servo
    // curve counts for A1, of the control mode for every slot.
    std::array<bool, kSlotCount + 1> Touched{};
    // Whether the action changed anything at all.
    bool Changes = false;
    std::size_t Bytes() const { return Before.Bytes() + After.Bytes() + Name.size(); }
};

// Whether two images hold the same bytes (the same shared one, or equal).
bool SameImage(const SharedImage& a, const SharedImage& b);

// The step from one whole state to another: every record, and of the rest
// only the parts that differ, on both sides. Changes is false when nothing
// differs.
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
    // caller puts back the step's Before (undo) or After (redo). Given the
    // state shown, the side of the step that is left takes it first, so
    // that a redo after an undo (or the other way) gives back exactly what
    // was shown: a start page a download wrote, a project saved under
    // another name.
    const EditStep* Undo(const EditState* shown = nullptr);
    const EditStep* Redo(const EditState* shown = nullptr);
    // How many steps lie behind the state shown, counted from the first
    // step ever pushed.
    std::uint64_t Position() const { return position(); }

    // The state shown is what file holds from now on ("": the untitled
    // project, which holds the state the history started from).
    void MarkSaved(const std::string& file = {});
    // Whether the state shown differs from what file holds, as far as the
    // history knows (it was last loaded from or saved to file at another
    // step, or never).
    bool Unsaved(const std::string& file = {}) const;
    // The slots whose record or image differ from what file holds: those
    // the steps between changed; every slot when that is not known.
    std::array<bool, kSlotCount + 1> SlotsUnsaved(const std::string& file = {}) const;
    // Forgets every step; the state shown stays saved or unsaved.
    void Clear();

    std::size_t Bytes() const { return bytes_; }
    std::size_t Count() const { return steps_.size(); }
    std::size_t Limit() const { return limit_; }

private:
    // How many steps lie behind the state shown, counted from the first step
    // ever pushed: it stays the same when old steps are dropped.
    std::uint64_t position() const { return dropped_ + cursor_; }
    void takeShown(EditStep& step, EditState EditStep::*side, const EditState* shown);
    // The marks of states no step leads to any more go.
    void forgetMarksAfter(std::uint64_t position);

    std::deque<EditStep> steps_;
    std::size_t cursor_ = 0;  // steps_[0, cursor_) are done
    std::size_t bytes_ = 0;
    std::size_t limit_;
    std::uint64_t dropped_ = 0;
    // Per project file, the position of the state it holds.
    std::map<std::string, std::uint64_t> saved_{{std::string(), 0}};
};

}  // namespace kx
