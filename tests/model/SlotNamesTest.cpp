/*
 * Checks that a slot's display name is the path's last part, with everything from its first ## up
 * to the extension cut out; a ## in a directory name has no effect.
 */
#include "model/SlotNames.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

TEST(SlotNames, FileNamePartWithMarksCut) {
    struct Case { const char* path; const char* name; };
    for (auto c : {Case{"", ""}, Case{"/home/u/horn.wav", "horn.wav"}, Case{"horn##loud.wav", "horn.wav"},
                   Case{"/s/engine##2.wav", "engine.wav"}, Case{"/s/a##b##c.raw", "a.raw"},
                   Case{"/s/##x.pcm", ".pcm"}, Case{"/s/noext##1", "noext"},
                   Case{"/dir##x/plain.wav", "plain.wav"}, Case{"Project.KXP", "Project.KXP"}})
        EXPECT_EQ(SlotDisplayName(c.path), c.name) << c.path;
}

}  // namespace
}  // namespace kx
