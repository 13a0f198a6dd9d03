// The undo history: steps of what changed, undo and redo, the saved mark,
// and the byte limit.
#include "model/EditHistory.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace kx {
namespace {

// Sets every optional part, so a part missing from a step made out of two such states was left out
// because it did not change. Slots count from 1, and each gets its own fill byte, so mixed-up
// slots would show.
EditState Whole(std::uint8_t fill, std::size_t imageBytes = 16) {
    EditState s;
    for (int k = 1; k <= kSlotCount; ++k) {
        SlotEditState slot;
        slot.Image.assign(imageBytes, std::uint8_t(fill + k));
        s.Slots[std::size_t(k)] = slot;
    }
    s.ServoCurve = std::vector<std::uint8_t>(4096, 127);
    s.SwitchControl = false;
    return s;
}

// Before and After are equal here, so MakeEditStep would drop the slot. The history tests push
// these steps directly and need only their name and size.
EditStep StepOfBytes(const std::string& name, std::size_t imageBytes) {
    EditStep step;
    step.Name = name;
    SlotEditState slot;
    slot.Image.assign(imageBytes, 1);
    step.Before.Slots[1] = slot;
    step.After.Slots[1] = slot;
    return step;
}

TEST(EditHistory, AStepHoldsOnlyWhatChanged) {
    const EditState before = Whole(0);
    struct Case {
        const char* name;
        std::function<void(EditState&)> edit;
        std::vector<int> slots;
        bool curve, mode;
    } cases[] = {
        {"image of B1", [](EditState& s) { s.Slots[3]->Image[5] ^= 1; }, {3}, false, false},
        {"Changed of A2", [](EditState& s) { s.Slots[2]->Changed = 0; }, {2}, false, false},
        {"header of A3", [](EditState& s) { s.Slots[5]->Header.Rate8k = 1; }, {5}, false, false},
        {"file name of A1", [](EditState& s) { s.Slots[1]->Phase3File = "x.wav"; }, {1}, false, false},
        {"curve", [](EditState& s) { (*s.ServoCurve)[4095] = 0; }, {}, true, false},
        {"mode", [](EditState& s) { s.SwitchControl = true; }, {}, false, true},
        {"nothing", [](EditState&) {}, {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The edit works on a copy, so before stays as the reference for the comparisons below.
        EditState after = before;
        c.edit(after);
        const EditStep step = MakeEditStep(c.name, before, after);
        for (int k = 1; k <= kSlotCount; ++k) {
            const bool touched = std::find(c.slots.begin(), c.slots.end(), k) != c.slots.end();
            // A slot is kept on both sides or on neither: undo needs the old content and redo the
            // new one.
            EXPECT_EQ(step.Before.Slots[std::size_t(k)].has_value(), touched) << k;
            EXPECT_EQ(step.After.Slots[std::size_t(k)].has_value(), touched) << k;
            if (touched) {
                EXPECT_EQ(*step.Before.Slots[std::size_t(k)], *before.Slots[std::size_t(k)]);
                EXPECT_EQ(*step.After.Slots[std::size_t(k)], *after.Slots[std::size_t(k)]);
            }
        }
        EXPECT_EQ(step.After.ServoCurve.has_value(), c.curve);
        EXPECT_EQ(step.After.SwitchControl.has_value(), c.mode);
        EXPECT_EQ(step.After.Empty(), c.slots.empty() && !c.curve && !c.mode);
        // What a one-slot step holds: that slot, not the five.
        if (c.slots.size() == 1) {
            // Two 16-byte images, before and after, against five images and a 4096-byte curve in
            // the full state.
            EXPECT_LT(step.Bytes(), before.Bytes());
        }
    }
}

TEST(EditHistory, UndoAndRedoWalkTheStepsAndNameThem) {
    EditHistory h;
    EXPECT_FALSE(h.CanUndo());
    EXPECT_FALSE(h.CanRedo());
    // With nothing to walk to, both return null, so callers must test the pointer before using it.
    EXPECT_EQ(h.Undo(), nullptr);
    EXPECT_EQ(h.Redo(), nullptr);
    h.Push(StepOfBytes("Clear sample A1", 10));
    h.Push(StepOfBytes("Mode of B1", 10));
    EXPECT_EQ(h.UndoName(), "Mode of B1");
    EXPECT_EQ(h.RedoName(), "");
    // Undo returns the step it has just taken back, and that step's name moves from UndoName to
    // RedoName.
    const EditStep* undone = h.Undo();
    ASSERT_NE(undone, nullptr);
    EXPECT_EQ(undone->Name, "Mode of B1");
    EXPECT_EQ(h.UndoName(), "Clear sample A1");
    EXPECT_EQ(h.RedoName(), "Mode of B1");
    EXPECT_EQ(h.Redo()->Name, "Mode of B1");
    h.Undo();
    h.Undo();
    EXPECT_FALSE(h.CanUndo());
    // A new step after undoing: what could be redone is gone.
    h.Push(StepOfBytes("Load phase1 A2", 10));
    EXPECT_FALSE(h.CanRedo());
    // Both undone steps were dropped by the push, so only the new one counts.
    EXPECT_EQ(h.Count(), 1u);
    EXPECT_EQ(h.UndoName(), "Load phase1 A2");
}

TEST(EditHistory, TheSavedMarkFollowsUndoAndRedo) {
    EditHistory h;
    // A new history counts as saved, with the mark at its start.
    EXPECT_FALSE(h.Unsaved());
    h.Push(StepOfBytes("a", 1));
    EXPECT_TRUE(h.Unsaved());
    h.Undo();
    EXPECT_FALSE(h.Unsaved()) << "back where it was saved";
    h.Redo();
    // The mark moves from the start to the state after "a". That is why the second of the two
    // undos further down, which goes back to the start, now reports unsaved.
    h.MarkSaved();
    EXPECT_FALSE(h.Unsaved());
    h.Push(StepOfBytes("b", 1));
    EXPECT_TRUE(h.Unsaved());
    h.Undo();
    EXPECT_FALSE(h.Unsaved());
    h.Undo();
    EXPECT_TRUE(h.Unsaved());
    // A different step where the saved state was: never the saved one.
    h.Redo();
    h.Undo();
    // "c" takes the place of "a", so the history is again one step deep, as it was when saved.
    // Comparing depths alone would wrongly call this state saved.
    h.Push(StepOfBytes("c", 1));
    EXPECT_TRUE(h.Unsaved());
    h.Undo();
    EXPECT_TRUE(h.Unsaved());
    // Clearing keeps whether it is saved.
    h.Clear();
    EXPECT_TRUE(h.Unsaved());
    EXPECT_FALSE(h.CanUndo());
    // Saving with no steps left puts the mark on the present state, and the next Clear must keep
    // that answer too.
    h.MarkSaved();
    h.Clear();
    EXPECT_FALSE(h.Unsaved());
}

TEST(EditHistory, OldestStepsGoFirstAndTheTotalStaysWithinTheLimit) {
    const std::size_t limit = 100000;
    EditHistory h(limit);
    // Measured on a step built the same way, so the expected count follows what Bytes() really
    // counts and not only the 9000 image bytes.
    const std::size_t one = StepOfBytes("step 0", 9000).Bytes();
    for (int i = 0; i < 40; ++i) {
        h.Push(StepOfBytes("step " + std::to_string(i), 9000));
        EXPECT_LE(h.Bytes(), limit) << i;
    }
    EXPECT_EQ(h.Count(), limit / one);
    // The newest are kept: undoing walks back from step 39 down to the
    // oldest kept one.
    std::vector<std::string> names;
    while (const EditStep* s = h.Undo()) names.push_back(s->Name);
    ASSERT_EQ(names.size(), limit / one);
    EXPECT_EQ(names.front(), "step 39");
    // With n steps kept out of 0 to 39, the oldest is 40 - n: if 5 were kept, they would be 35 to
    // 39.
    EXPECT_EQ(names.back(), "step " + std::to_string(40 - int(limit / one)));
    // The saved start is out of reach: the state shown is not the saved one.
    EXPECT_TRUE(h.Unsaved());
}

TEST(EditHistory, AStepLargerThanTheLimitIsNotKept) {
    EditHistory h(50000);
    h.Push(StepOfBytes("small", 100));
    h.Push(StepOfBytes("huge", 60000));
    // "small" goes as well: undoing it without first undoing "huge" would apply it to a state it
    // was not made from.
    EXPECT_EQ(h.Count(), 0u);
    EXPECT_EQ(h.Bytes(), 0u);
    EXPECT_FALSE(h.CanUndo());
    // No step is left, yet the content has changed since the save, so an empty history must not
    // read as saved.
    EXPECT_TRUE(h.Unsaved());
    h.Push(StepOfBytes("after", 100));
    EXPECT_EQ(h.UndoName(), "after");
    // This only leads back to the state after "huge", not to the saved start.
    h.Undo();
    EXPECT_TRUE(h.Unsaved());
}

}  // namespace
}  // namespace kx
