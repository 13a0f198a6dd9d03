/*
 * Checks the names, folders and replace questions offered around the file dialogs. The expected
 * values follow from the strings and flags passed in; only the folder search depends on what
 * exists on the disk.
 */
#include "files/DialogSuggestions.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

TEST(DialogSuggestions, Names) {
    EXPECT_EQ(SuggestedSampleName("/x/horn.wav", "A1"), "horn.KXS");
    EXPECT_EQ(SuggestedSampleName("/x.d/horn", "A1"), "horn.KXS");
    EXPECT_EQ(SuggestedSampleName("show 4.KXS", "B2"), "show 4.KXS");
    // With no file name, or one that is nothing but an extension, the slot's name is used.
    EXPECT_EQ(SuggestedSampleName("", "A3"), "A3.KXS");
    EXPECT_EQ(SuggestedSampleName("/x/.wav", "A3"), "A3.KXS");

    // The first path wins if given. Otherwise the second lends its name, unchanged for phase 1 and
    // with a suffix for later phases.
    EXPECT_EQ(SuggestedPhaseName("/x/idle.RAW", "/x/start.wav", "A1", 2), "idle.RAW");
    EXPECT_EQ(SuggestedPhaseName("", "/x/start.wav", "A1", 1), "start.wav");
    EXPECT_EQ(SuggestedPhaseName("", "/x/start.wav", "A1", 3), "start_phase3.wav");
    EXPECT_EQ(SuggestedPhaseName("/x/s.KXS", "/x/s.KXS", "A1", 1), "s.wav");
    EXPECT_EQ(SuggestedPhaseName("", "", "B1", 2), "B1_phase2.wav");

    EXPECT_EQ(FolderPart("/a/b/c.wav"), "/a/b");
    EXPECT_EQ(FolderPart("/c.wav"), "/");
    EXPECT_EQ(FolderPart("show 1.KXS"), "");
}

TEST(DialogSuggestions, ReplaceQuestions) {
    // An empty result means there is nothing to ask.
    EXPECT_EQ(ReplaceQuestion("/d/a.KXS", false, "/d/a.srv", false), "");
    EXPECT_EQ(ReplaceQuestion("/d/a.KXS", true, "", true), "a.KXS already exists.\nReplace it?");
    // A name that is its own companion ("x.srv" saved as a phase) is asked once.
    EXPECT_EQ(ReplaceQuestion("/d/x.srv", true, "/d/x.srv", true), "x.srv already exists.\nReplace it?");
    EXPECT_EQ(ReplaceQuestion("/d/a.KXS", false, "/d/a.srv", true),
              "The servo file a.srv already exists and will be replaced.\nReplace it?");
}

TEST(DialogSuggestions, FirstExistingFolder) {
    // /proc/self/status exists but is no folder, so it is passed over.
    EXPECT_EQ(FirstExistingFolder({"", "/no/such/folder", "/proc/self/status", "/tmp", "/"}), "/tmp");
    EXPECT_EQ(FirstExistingFolder({"", "/no/such"}), "");
}

}  // namespace
}  // namespace kx
