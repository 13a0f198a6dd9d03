/*
 * Checks the path from a float sound to the bytes of a sample slot. SplitIntoPhases settles the
 * loop borders, prepares the sound with crossfade and fades, quantises it and cuts it into start,
 * loop and end; ThreePhaseLoopSlot then joins three such phases with mark bytes and fills the
 * header. Periodic sounds serve where a seam can be exact, noise where borders, levels or single
 * samples are compared.
 */
#include "convert/LoopSample.h"
#include "convert/LoopSounds.h"
#include "convert/LoopSplit.h"
#include "convert/ModuleWav.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kx {
namespace {

std::vector<std::uint8_t> Joined(const SplitResult& r) {
    std::vector<std::uint8_t> all;
    for (const auto& p : r.Phases) all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST(SplitIntoPhases, CutsWhereTheLoopIsAndQuantisesInOnePass) {
    const auto s = test::PeriodicSound(10000, 100.0);
    SplitSettings settings;
    settings.Loop = LoopBorders{2013, 8051};
    settings.Find = true;
    settings.SearchRange = 200;
    const SplitResult r = SplitIntoPhases(s, settings);
    ASSERT_TRUE(r.Ok()) << r.Error;
    // The wanted loop is 6038 samples long, no multiple of the period of 100, so the search has to
    // move a border to pass.
    EXPECT_EQ((r.Borders.End - r.Borders.Start) % 100, 0u);
    EXPECT_DOUBLE_EQ(r.Quality, 1.0);
    EXPECT_EQ(r.Phases[0].size(), r.Borders.Start);
    EXPECT_EQ(r.Phases[1].size(), r.Borders.End - r.Borders.Start);
    EXPECT_EQ(r.Phases[2].size(), s.size() - r.Borders.End);
    // The phases joined must equal one quantiser run over the whole prepared sound, so a cut may
    // neither drop, repeat nor alter a byte at a border.
    EXPECT_EQ(Joined(r), QuantiseDithered(r.Prepared, DitherKind::Tpdf, settings.Rate));
    // Without a crossfade or fades nothing but the quantiser touches it.
    EXPECT_EQ(r.Prepared, s);
    EXPECT_EQ(r.CrossfadeUsed, 0u);
}

TEST(SplitIntoPhases, GivenBordersAreKeptAndChecked) {
    const auto s = test::Noise(1000);
    // A loop needs a sample before it and one after it: {1, 999} leaves exactly one on each side,
    // {100, 1000} leaves no end phase.
    const struct {
        LoopBorders loop;
        bool ok;
    } cases[] = {{{1, 999}, true}, {{0, 500}, false}, {{500, 500}, false}, {{600, 500}, false},
                 {{100, 1000}, false}, {{100, 2000}, false}};
    for (const auto& c : cases) {
        SplitSettings settings;
        settings.Loop = c.loop;
        const SplitResult r = SplitIntoPhases(s, settings);
        EXPECT_EQ(r.Ok(), c.ok) << c.loop.Start << ".." << c.loop.End << ": " << r.Error;
        if (c.ok) {
            EXPECT_EQ(r.Borders, c.loop);
        }
    }
    EXPECT_FALSE(SplitIntoPhases(std::vector<float>(2, 0.0f), {}).Ok());
    const SplitResult dflt = SplitIntoPhases(s, {});
    // The default loop runs from one fifth to four fifths of the sound; a fifth of 3 samples is
    // less than one, hence the tiny lengths below.
    EXPECT_EQ(dflt.Borders, (LoopBorders{200, 800}));
    // However short, the default leaves every phase a sample.
    for (std::size_t n : {3, 4, 5, 7, 9}) {
        const SplitResult tiny = SplitIntoPhases(std::vector<float>(n, 0.1f), {});
        EXPECT_TRUE(tiny.Ok()) << n << ": " << tiny.Error;
    }
}

TEST(SplitIntoPhases, NoMarkByteInAnyPhaseOfALoudSound) {
    // Peaks of 1.8 lie well beyond full scale, so many samples land on the extreme byte values.
    auto s = test::Noise(6000, 1.8f);
    for (DitherKind k : {DitherKind::None, DitherKind::Tpdf, DitherKind::Shaped}) {
        SplitSettings settings;
        settings.Dither = k;
        settings.Crossfade = 300;
        settings.Find = true;
        settings.SearchRange = 500;
        const SplitResult r = SplitIntoPhases(s, settings);
        ASSERT_TRUE(r.Ok());
        for (const auto& p : r.Phases) {
            ASSERT_FALSE(p.empty());
            // In the slot image 0xFF closes a phase and 0x00 the sample, so neither may occur as
            // audio.
            EXPECT_EQ(std::count(p.begin(), p.end(), 0x00), 0);
            EXPECT_EQ(std::count(p.begin(), p.end(), 0xFF), 0);
        }
    }
}

TEST(SplitIntoPhases, FadesStayOutOfTheLoopAndTheCrossfadeIsSeamless) {
    const auto s = test::Noise(8000, 0.5f, 11);
    SplitSettings settings;
    settings.Loop = LoopBorders{2000, 6000};
    settings.Crossfade = 400;
    settings.FadeIn = 5000;   // longer than the start phase: cut to it
    settings.FadeOut = 500;
    settings.Dither = DitherKind::None;
    const SplitResult r = SplitIntoPhases(s, settings);
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ(r.CrossfadeUsed, 400u);
    // The crossfade of 400 rewrites only the loop's tail, 5600 to 5999; a fade-in not cut to 2000
    // samples would show here.
    for (std::size_t i = 2000; i < 5600; ++i) ASSERT_EQ(r.Prepared[i], s[i]) << "loop touched at " << i;
    EXPECT_EQ(r.Prepared[5999], s[1999]);           // ends as the material before it ends
    EXPECT_EQ(r.Prepared[6000], r.Prepared[2000]);  // and leaves as it goes round
    EXPECT_LT(std::abs(r.Prepared[0]), 0.001f);
    EXPECT_LT(std::abs(r.Prepared.back()), 0.001f);
}

TEST(ThreePhaseLoopSlot, LaysOutTheImageAsTheModuleKeepsIt) {
    const std::array<std::vector<std::uint8_t>, 3> phases = {
        std::vector<std::uint8_t>{0x10, 0x00}, std::vector<std::uint8_t>{0xFF, 0x80, 0x81},
        std::vector<std::uint8_t>{0x7F}};
    for (int rate : {kRate16k, kRate8k}) {
        const SplicedSlot slot = ThreePhaseLoopSlot(phases, rate);
        // Audio bytes equal to a mark move one step inward, 0x00 to 0x01 and 0xFF to 0xFE.
        EXPECT_EQ(slot.Image, (std::vector<std::uint8_t>{0x10, 0x01, 0xFF, 0xFE, 0x80, 0x81, 0xFF, 0x7F, 0x00}));
        EXPECT_EQ(slot.Header.Phase1Len, 2);
        EXPECT_EQ(slot.Header.Phase2Len, 3);
        EXPECT_EQ(slot.Header.Phase3Len, 1);
        // Six audio bytes and three marks; the phase lengths above count audio only.
        EXPECT_EQ(slot.Header.TotalLen, 9);
        EXPECT_EQ(slot.Header.Loop, 1);
        EXPECT_EQ(slot.Header.ThreePhases, 1);
        EXPECT_EQ(slot.Header.Rate8k, rate == kRate8k ? 1 : 0);
    }
}

}  // namespace
}  // namespace kx
