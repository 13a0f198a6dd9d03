/*
 * Checks how file names are cut and completed. The rules differ in which dot counts: companions
 * and slot names end at the first dot of the file name, extensions start at the last, and dots in
 * folder names count for neither.
 */
#include "files/FileNames.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

TEST(FileNames, CompanionTakesTheNameUpToItsFirstDot) {
    // The last case starts with its first dot, so nothing is left in front of .srv.
    struct {
        const char* path;
        const char* companion;
    } cases[] = {
        {"/snd/engine.idle.wav", "/snd/engine.srv"},
        {"/snd/horn.wav", "/snd/horn.srv"},
        {"/my.sounds/horn", "/my.sounds/horn.srv"},       // a dot in a folder does not count
        {"/my.sounds/a.b.KXS", "/my.sounds/a.srv"},
        {"horn.wav", "horn.srv"},
        {"/snd/.hidden.wav", "/snd/.srv"},
    };
    for (const auto& c : cases) EXPECT_EQ(CompanionName(c.path), c.companion) << c.path;
}

TEST(FileNames, ExtensionIsFromTheLastDotOfTheFileName) {
    EXPECT_EQ(FileExtension("/a.b/TRACK.RAW"), ".RAW");
    EXPECT_EQ(FileExtension("/a.b/track"), "");
    EXPECT_EQ(FileExtension("x.final.KXP"), ".KXP");
    EXPECT_EQ(LowerAscii(FileExtension("TONE.WaV")), ".wav");
}

TEST(FileNames, DefaultExtensionOnlyWhenThereIsNone) {
    EXPECT_EQ(WithDefaultExtension("/d/song", ".KXS"), "/d/song.KXS");
    // Any extension counts, even a foreign one; .KXS is not added behind .bak.
    EXPECT_EQ(WithDefaultExtension("/d/song.bak", ".KXS"), "/d/song.bak");
    EXPECT_EQ(WithDefaultExtension("/d.x/song", ".KXP"), "/d.x/song.KXP");
}

TEST(FileNames, DefaultExtensionFromTheDialogFilter) {
    // The first pattern behind the bar decides, without its star.
    EXPECT_EQ(DefaultExtensionFromFilter("Sound files  (*.wav;*.raw;*.pcm)|*.wav;*.raw;*.pcm"), ".wav");
    EXPECT_EQ(DefaultExtensionFromFilter("Sample files (*.KXS) |*.KXS"), ".KXS");
    EXPECT_EQ(DefaultExtensionFromFilter("no pattern"), "");
}

TEST(FileNames, ProjectSlotNames) {
    // The number is the second argument, not part of the path; "show.final" is cut to "show".
    EXPECT_EQ(ProjectSlotName("/home/u/show.final.KXP", 4), "show 4.KXS");
    EXPECT_EQ(ProjectSlotName("/p.d/live.KXP", 1), "live 1.KXS");
}

}  // namespace
}  // namespace kx
