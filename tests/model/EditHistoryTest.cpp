// The undo history: steps of what changed, undo and redo, the saved mark,
// and the byte limit.
#include "model/EditHistory.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace kx {
namespace {

// The bytes are const because one image may be shared by several states and steps. Changing one
// means making a new image, as Edited does.
SharedImage Image(std::size_t n, std::uint8_t v) { return std::make_shared<const std::vector<std::uint8_t>>(n, v); }

// Fills every optional part, so that a part missing from a step was left out by MakeEditStep and
// not absent from the start. Slots use indexes 1 to kSlotCount, and each image gets its own fill
// value, so mixed-up slots do not compare equal.
EditState Whole(std::uint8_t fill, std::size_t imageBytes = 16) {
    EditState s;
    for (int k = 1; k <= kSlotCount; ++k) {
        s.Records[std::size_t(k)] = SlotRecordState{};
        s.Images[std::size_t(k)] = Image(imageBytes, std::uint8_t(fill + k));
    }
    s.ServoCurve = std::vector<std::uint8_t>(4096, 127);
    s.SwitchControl = false;
    s.ProjectPath = "";
    return s;
}

// Builds a step by hand, without MakeEditStep, for tests that need only a name, a size and a
// touched slot. Touched and Changes must therefore be set here as well.
EditStep StepOfBytes(const std::string& name, std::size_t imageBytes, int slot = 1) {
    EditStep step;
    step.Name = name;
    step.Before.Images[std::size_t(slot)] = Image(imageBytes, 1);
    step.After.Images[std::size_t(slot)] = Image(imageBytes, 2);
    step.Touched[std::size_t(slot)] = step.Changes = true;
    return step;
}

// Copies before changing, so the state that shares the original keeps its bytes. Flipping a bit
// always gives a different value, whatever was there; the offset must lie within the image.
SharedImage Edited(const SharedImage& image, std::size_t at) {
    auto copy = std::make_shared<std::vector<std::uint8_t>>(*image);
    (*copy)[at] ^= 1;
    return copy;
}

// The curve counts as a change to A1 and the mode as a change to all five slots, while a new
// project path touches none. An image with equal bytes at another address is no change, so
// contents decide and not pointers.
TEST(EditHistory, AStepHoldsEveryRecordAndOnlyTheImagesThatChanged) {
    const EditState before = Whole(0);
    struct Case {
        const char* name;
        std::function<void(EditState&)> edit;
        std::vector<int> touched, images;
        bool curve, mode, path;
    } cases[] = {
        {"image of B1", [](EditState& s) { s.Images[3] = Edited(s.Images[3], 5); }, {3}, {3}, false, false, false},
        {"Changed of A2", [](EditState& s) { s.Records[2]->Changed = 0; }, {}, {}, false, false, false},
        {"header of A3", [](EditState& s) { s.Records[5]->Header.Rate8k = 1; }, {5}, {}, false, false, false},
        {"file name of A1", [](EditState& s) { s.Records[1]->Phase3File = "x.wav"; }, {1}, {}, false, false, false},
        {"curve", [](EditState& s) { auto c = s.ServoCurve->Bytes(); c[4095] = 0; s.ServoCurve = c; }, {1}, {}, true, false, false},
        {"mode", [](EditState& s) { s.SwitchControl = true; }, {1, 2, 3, 4, 5}, {}, false, true, false},
        {"project", [](EditState& s) { s.ProjectPath = "/x/p.KXP"; }, {}, {}, false, false, true},
        {"equal image, other copy",
         [](EditState& s) { s.Images[4] = std::make_shared<const std::vector<std::uint8_t>>(*s.Images[4]); },
         {}, {}, false, false, false},
        {"nothing", [](EditState&) {}, {}, {}, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The copy shares its image pointers with the first state, so only what the edit replaces
        // can differ.
        EditState after = before;
        c.edit(after);
        const EditStep step = MakeEditStep(c.name, before, after);
        // A step can count as a change without touching a slot: the project path and the Changed
        // field of a record are such cases, so the touched list alone is not enough.
        const bool changes = !c.touched.empty() || c.path || c.name == std::string("Changed of A2");
        EXPECT_EQ(step.Changes, changes);
        auto in = [](const std::vector<int>& v, int k) { return std::find(v.begin(), v.end(), k) != v.end(); };
        for (int k = 1; k <= kSlotCount; ++k) {
            const std::size_t i = std::size_t(k);
            EXPECT_EQ(step.Touched[i], in(c.touched, k)) << k;
            EXPECT_EQ(bool(step.Before.Images[i]), in(c.images, k)) << k;
            EXPECT_EQ(bool(step.After.Images[i]), in(c.images, k)) << k;
            if (in(c.images, k)) {
                // This compares pointers: a copy with equal bytes would fail. Sharing keeps a step
                // from duplicating an image the states already hold.
                EXPECT_EQ(step.Before.Images[i], before.Images[i]) << "shared, not copied";
                EXPECT_EQ(step.After.Images[i], after.Images[i]);
            }
            // Every record, so that one rewritten between steps comes back.
            EXPECT_EQ(step.Before.Records[i].has_value(), changes) << k;
            // A step without changes holds no records, so there is nothing to dereference in that
            // case.
            if (changes) {
                EXPECT_EQ(*step.Before.Records[i], *before.Records[i]);
                EXPECT_EQ(*step.After.Records[i], *after.Records[i]);
            }
        }
        EXPECT_EQ(step.After.ServoCurve.has_value(), c.curve);
        EXPECT_EQ(step.After.SwitchControl.has_value(), c.mode);
        EXPECT_EQ(step.After.ProjectPath.has_value(), c.path);
        // What a one-slot step holds: that slot's image, not the five.
        if (c.images.size() == 1) {
            EXPECT_LT(step.Bytes(), before.Bytes());
        }
    }
}

// Undo and Redo return the step they moved over, or null at either end. UndoName and RedoName name
// the step the next call would move over, and are empty when there is none.
TEST(EditHistory, UndoAndRedoWalkTheStepsAndNameThem) {
    EditHistory h;
    EXPECT_FALSE(h.CanUndo());
    EXPECT_FALSE(h.CanRedo());
    EXPECT_EQ(h.Undo(), nullptr);
    EXPECT_EQ(h.Redo(), nullptr);
    h.Push(StepOfBytes("Clear sample A1", 10));
    h.Push(StepOfBytes("Mode of B1", 10));
    EXPECT_EQ(h.UndoName(), "Mode of B1");
    EXPECT_EQ(h.RedoName(), "");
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
    // Both earlier steps had been undone, so the push drops them and only the new one is left.
    EXPECT_EQ(h.Count(), 1u);
    EXPECT_EQ(h.UndoName(), "Load phase1 A2");
}

TEST(EditHistory, TheSavedMarkFollowsUndoAndRedo) {
    EditHistory h;
    // A new history counts as saved at its start, before any MarkSaved. That is why undoing the
    // first step below is saved again.
    EXPECT_FALSE(h.Unsaved());
    h.Push(StepOfBytes("a", 1));
    EXPECT_TRUE(h.Unsaved());
    h.Undo();
    EXPECT_FALSE(h.Unsaved()) << "back where it was saved";
    h.Redo();
    h.MarkSaved();
    EXPECT_FALSE(h.Unsaved());
    h.Push(StepOfBytes("b", 1));
    EXPECT_TRUE(h.Unsaved());
    h.Undo();
    EXPECT_FALSE(h.Unsaved());
    // One step before the mark is as unsaved as one step after it.
    h.Undo();
    EXPECT_TRUE(h.Unsaved());
    // A different step where the saved state was: never the saved one.
    h.Redo();
    h.Undo();
    // This step takes the place of "a", so one step is done, just as when the mark was set. A mark
    // that only counted steps would wrongly read as saved here.
    h.Push(StepOfBytes("c", 1));
    EXPECT_TRUE(h.Unsaved());
    h.Undo();
    EXPECT_TRUE(h.Unsaved());
    // Clearing keeps whether it is saved.
    h.Clear();
    // No steps are left, yet the state shown still differs from the saved one, so an empty history
    // does not mean saved.
    EXPECT_TRUE(h.Unsaved());
    EXPECT_FALSE(h.CanUndo());
    h.MarkSaved();
    h.Clear();
    EXPECT_FALSE(h.Unsaved());
}

// Each project file has its own mark: going back to the state one was
// loaded from is saved for that file, not for the other.
TEST(EditHistory, EachFileKeepsTheStateItHolds) {
    // The marks are kept by path: D's lies after the first step and P's after the second. One undo
    // therefore makes D saved and P unsaved, and a path that was never marked is unsaved
    // throughout.
    EditHistory h;
    h.Push(StepOfBytes("Load project D.KXP", 1));
    h.MarkSaved("/d/D.KXP");
    h.Push(StepOfBytes("Load project P.KXP", 1, 2));
    h.MarkSaved("/p/P.KXP");
    EXPECT_FALSE(h.Unsaved("/p/P.KXP"));
    EXPECT_TRUE(h.Unsaved("/d/D.KXP"));
    h.Undo();
    EXPECT_FALSE(h.Unsaved("/d/D.KXP"));
    EXPECT_TRUE(h.Unsaved("/p/P.KXP"));
    EXPECT_TRUE(h.Unsaved("/never/saved.KXP"));
    // A new step in place of P's: P's state is out of reach.
    h.Push(StepOfBytes("Clear sample B1", 1, 3));
    h.Undo();
    // Two steps are done again, as when P was saved, but the second is now another one, so P stays
    // unsaved.
    h.Redo();
    EXPECT_TRUE(h.Unsaved("/p/P.KXP"));
}

TEST(EditHistory, TheSlotsUnsavedAreThoseTheStepsSinceTheSaveTouched) {
    EditHistory h;
    // Builds the expected flags from slot numbers. Index 0 stays false, as slots start at 1.
    auto slots = [](std::initializer_list<int> list) {
        std::array<bool, kSlotCount + 1> a{};
        for (int k : list) a[std::size_t(k)] = true;
        return a;
    };
    EXPECT_EQ(h.SlotsUnsaved(), slots({}));
    h.Push(StepOfBytes("a", 1, 2));
    h.Push(StepOfBytes("b", 1, 4));
    EXPECT_EQ(h.SlotsUnsaved(), slots({2, 4}));
    h.MarkSaved("/f.KXP");
    EXPECT_EQ(h.SlotsUnsaved("/f.KXP"), slots({}));
    h.Undo();
    // The file was saved after both steps, so the undone step on slot 4 is what separates it from
    // the state shown. The call without a path still measures from the start, where only the step
    // on slot 2 counts.
    EXPECT_EQ(h.SlotsUnsaved("/f.KXP"), slots({4})) << "the saved state is ahead";
    EXPECT_EQ(h.SlotsUnsaved(), slots({2}));
    EXPECT_EQ(h.SlotsUnsaved("/other.KXP"), slots({1, 2, 3, 4, 5})) << "not known: all";
    h.Clear();
    // Clearing removed the steps that told which slots had changed, so the answer falls back to
    // all five rather than too few.
    EXPECT_EQ(h.SlotsUnsaved(), slots({1, 2, 3, 4, 5})) << "out of reach: all";
}

TEST(EditHistory, OldestStepsGoFirstAndTheTotalStaysWithinTheLimit) {
    const std::size_t limit = 100000;
    EditHistory h(limit);
    // The size is taken from a real step, since a step may count more than its image bytes. The
    // expected count below is how many such steps fit whole into the limit.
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
    // The last step pushed is number 39, so if five were kept they would be steps 35 to 39, and
    // the oldest is 40 - 5.
    EXPECT_EQ(names.back(), "step " + std::to_string(40 - int(limit / one)));
    // The saved start is out of reach: the state shown is not the saved one.
    EXPECT_TRUE(h.Unsaved());
}

// The small step has to go too: it leads back from the state before the huge change, and undoing
// it from the state after that change would skip the huge one.
TEST(EditHistory, AStepLargerThanTheLimitIsNotKept) {
    EditHistory h(50000);
    h.Push(StepOfBytes("small", 100));
    h.Push(StepOfBytes("huge", 60000));
    EXPECT_EQ(h.Count(), 0u);
    EXPECT_EQ(h.Bytes(), 0u);
    EXPECT_FALSE(h.CanUndo());
    EXPECT_TRUE(h.Unsaved());
    h.Push(StepOfBytes("after", 100));
    EXPECT_EQ(h.UndoName(), "after");
    h.Undo();
    // Undoing "after" reaches the beginning of what is kept, but that is the state after the huge
    // step and not the saved start.
    EXPECT_TRUE(h.Unsaved());
}

}  // namespace
}  // namespace kx
