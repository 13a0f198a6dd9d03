// "Make loop…" through the form, without a window: the menu item, the
// borders, Apply with its budget, the preview, and the same sample as
// `kxvaze-cli split` for the same settings.
#include "app/MakeLoop.h"
#include "audio/FakeOutput.h"
#include "cli/CliRun.h"
#include "convert/LoopSounds.h"
#include "convert/Quantise.h"
#include "filehandlers/FileFormFixture.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace kx {
namespace {

using test::Bytes;

// Float samples keep every period of the tone the same.
void WriteFloatWav(const std::string& path, const std::vector<float>& s) {
    SF_INFO info{};
    info.samplerate = 15625;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    // An ASSERT leaves its function with a bare return, so this helper has to return void.
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(sf_writef_float(f, s.data(), sf_count_t(s.size())), sf_count_t(s.size()));
    sf_close(f);
}

class MakeLoopTest : public test::FileFormTest {
protected:
    void SetUp() override {
        FileFormTest::SetUp();
        form->MakeAudioOutput = test::FakeFactory(sound);
        form->ShowMakeLoop = [this] { ++shown; };
        tone = dir.File("tone.wav");
        WriteFloatWav(tone, test::PeriodicSound(3 * 15625, 100.0));
    }
    TMakeLoop& Open(int k) {
        form->SlotMenuItem(k, TSlotMenuRow::MakeLoop)->Click();
        EXPECT_TRUE(form->MakeLoop);
        return *form->MakeLoop;
    }
    // Slot k with three phases of the given lengths.
    void PutThreePhases(int k, int p1, int p2, int p3) {
        SampleHeader& h = form->Slots[std::size_t(k)].Header;
        h.Phase1Len = p1, h.Phase2Len = p2, h.Phase3Len = p3, h.Loop = 1, h.ThreePhases = 1;
        h.TotalLen = int(ImageLength(h));
        Bytes image;
        for (int i = 0; i < p1; ++i) image.push_back(std::uint8_t(0x40 + i % 64));
        image.push_back(0xFF);
        for (int i = 0; i < p2; ++i) image.push_back(std::uint8_t(0x80 + i % 32));
        image.push_back(0xFF);
        for (int i = 0; i < p3; ++i) image.push_back(0x90);
        image.push_back(0x00);
        form->SlotData[std::size_t(k)] = image;
        Sync();
    }

    std::shared_ptr<test::FakeSound> sound = std::make_shared<test::FakeSound>();
    std::string tone;
    int shown = 0;
};

TEST_F(MakeLoopTest, EverySlotMenuOffersIt) {
    for (int k = 1; k <= kSlotCount; ++k) {
        TMenuItem& item = *form->SlotMenuItem(k, TSlotMenuRow::MakeLoop);
        EXPECT_EQ(item.Caption(), "Make loop\u2026");
        EXPECT_EQ(item.Tag, k);
        EXPECT_TRUE(item.Enabled());
        TMakeLoop& m = Open(k);
        EXPECT_EQ(m.Slot(), k);
        EXPECT_FALSE(m.HasSound());  // an empty slot brings no sound
        EXPECT_EQ(shown, k);
    }
    // The channel's rate: B at 8 kHz.
    form->B8kHz.SetChecked(true);
    EXPECT_EQ(Open(3).Rate(), 7812);
    EXPECT_EQ(Open(2).Rate(), 15625);
}

// A press takes hold of a border only on or near its line.
TEST(MakeLoopBorders, APressTakesABorderOnlyNearItsLine) {
    using B = TMakeLoop::TBorder;
    const struct {
        double x;
        std::optional<B> taken;
    } rows[] = {
        {100.0, B::Start}, {104.0, B::Start}, {96.0, B::Start}, {104.5, std::nullopt}, {95.0, std::nullopt},
        {150.0, std::nullopt}, {300.0, B::End}, {297.0, B::End}, {310.0, std::nullopt}, {0.0, std::nullopt},
    };
    for (const auto& r : rows) EXPECT_EQ(TMakeLoop::BorderAt(r.x, 100.0, 300.0), r.taken) << r.x;
    // Borders closer than the grab distance: the nearer one.
    EXPECT_EQ(TMakeLoop::BorderAt(101.0, 100.0, 103.0), B::Start);
    EXPECT_EQ(TMakeLoop::BorderAt(102.0, 100.0, 103.0), B::End);
}

// Each action is one step of the dialog's own history: a key, a whole
// drag, a typed value, a setting, a found loop, a sound opened.
TEST_F(MakeLoopTest, TheDialogHasItsOwnUndo) {
    PutThreePhases(2, 900, 500, 200);
    TMakeLoop& m = Open(2);
    EXPECT_FALSE(m.CanUndo());
    const LoopBorders slots = m.Borders();
    m.MoveBorder(TMakeLoop::TBorder::Start, 5);
    for (std::size_t to : {1300u, 1320u, 1350u}) m.DragBorder(TMakeLoop::TBorder::End, to);
    m.NoteStep();  // the drag's end
    m.CrossfadeMs = 12.0;
    m.NoteStep();
    m.TypeBorders({700, 1200});
    EXPECT_EQ(m.Borders(), (LoopBorders{700, 1200}));
    const auto formSteps = form->History.Count();
    m.Undo();
    EXPECT_EQ(m.Borders(), (LoopBorders{905, 1350}));
    EXPECT_EQ(m.CrossfadeMs, 12.0);
    m.Undo();
    EXPECT_EQ(m.CrossfadeMs, 0.0);
    m.Undo();
    EXPECT_EQ(m.Borders(), (LoopBorders{905, 1400})) << "the drag was one step";
    m.Undo();
    EXPECT_EQ(m.Borders(), slots);
    EXPECT_FALSE(m.CanUndo());
    m.Redo();
    m.Redo();
    EXPECT_EQ(m.Borders(), (LoopBorders{905, 1350}));
    // A new action drops what could be redone.
    m.MoveBorder(TMakeLoop::TBorder::End, 1);
    EXPECT_FALSE(m.CanRedo());
    // A sound opened is a step too; undo gives the slot's sound back.
    ASSERT_EQ(m.OpenFile(tone), "");
    m.Undo();
    EXPECT_EQ(m.Sound().size(), 1600u);
    EXPECT_EQ(m.Borders(), (LoopBorders{905, 1351}));
    EXPECT_EQ(form->History.Count(), formSteps) << "the window's history is not touched";
}

// Closing keeps the work: reopened on the same slot the dialog is where
// the user left it, until Apply or until the slot (or its channel's rate)
// changes; a close with work not applied asks.
TEST_F(MakeLoopTest, ReopeningComesBackToTheWorkLeft) {
    PutThreePhases(2, 900, 500, 200);
    {
        TMakeLoop& m = Open(2);
        EXPECT_EQ(m.CloseQuestion(), "") << "the slot's own sound: nothing to lose";
        ASSERT_EQ(m.OpenFile(tone), "");
        m.TypeBorders({4000, 30000});
        m.CrossfadeMs = 20.0;
        m.NoteStep();
        EXPECT_EQ(m.CloseQuestion(), "Apply the loop to A2?");
    }
    form->MakeLoopClosed();
    ASSERT_TRUE(form->MakeLoop) << "kept";
    {
        TMakeLoop& m = Open(2);
        EXPECT_EQ(m.SoundName(), tone);
        EXPECT_EQ(m.Borders(), (LoopBorders{4000, 30000}));
        EXPECT_EQ(m.CrossfadeMs, 20.0);
        EXPECT_TRUE(m.CanUndo());
    }
    form->MakeLoopClosed();
    // Another slot starts anew, and so does A2 afterwards.
    EXPECT_EQ(Open(3).Borders(), (LoopBorders{}));
    form->MakeLoopClosed();
    EXPECT_EQ(Open(2).Borders(), (LoopBorders{900, 1400}));

    // A change of the slot while the dialog is closed: anew.
    Open(2).TypeBorders({800, 1300});
    form->MakeLoopClosed();
    form->SlotMenuItem(2, TSlotMenuRow::Clear)->Click();  // Clear sample A2
    form->MIUndo.Click();               // and back: the bytes were changed all the same
    EXPECT_EQ(Open(2).Borders(), (LoopBorders{900, 1400}));
    Open(2).TypeBorders({800, 1300});
    form->MakeLoopClosed();
    form->A8kHz.Click();
    EXPECT_EQ(Open(2).Rate(), kRate8k) << "at the channel's new rate";

    // A download gives the slot its place in the module (its start page):
    // what it holds is the same, and so is the work.
    Open(2).TypeBorders({800, 1300});
    form->MakeLoopClosed();
    form->Slots[2].Header.StartPage = 16;
    EXPECT_EQ(Open(2).Borders(), (LoopBorders{800, 1300}));
    form->MakeLoopClosed();

    // After Apply there is nothing to come back to.
    TMakeLoop& m = Open(2);
    ASSERT_EQ(m.OpenFile(tone), "");
    ASSERT_TRUE(m.Apply());
    EXPECT_EQ(m.CloseQuestion(), "");
    form->MakeLoopClosed();
    EXPECT_FALSE(form->MakeLoop);
}

TEST_F(MakeLoopTest, TakesTheSlotsSoundWithItsLoop) {
    PutThreePhases(2, 900, 500, 200);
    TMakeLoop& m = Open(2);
    ASSERT_TRUE(m.HasSound());
    // 900 + 500 + 200: the image's three marks are not part of the sound.
    EXPECT_EQ(m.Sound().size(), 1600u);
    EXPECT_EQ(m.Borders(), (LoopBorders{900, 1400}));
    // A byte b stands for (b - 128) / 128, so 0x40 becomes -0.5.
    EXPECT_FLOAT_EQ(m.Sound()[0], (0x40 - 128) / 128.0f);
}

TEST_F(MakeLoopTest, BordersStayInsideAndInOrder) {
    TMakeLoop& m = Open(1);
    ASSERT_EQ(m.OpenFile(tone), "");
    const std::size_t n = m.Sound().size();
    EXPECT_EQ(m.Borders(), DefaultLoopBorders(n));
    // The start and end phases keep a sample each, so 0 is raised to 1 and n lowered to n - 1.
    m.SetBorders({0, n});
    EXPECT_EQ(m.Borders(), (LoopBorders{1, n - 1}));
    m.SetBorders({5000, 20000});
    m.MoveBorder(TMakeLoop::TBorder::Start, -1);
    m.MoveBorder(TMakeLoop::TBorder::End, 10);
    EXPECT_EQ(m.Borders(), (LoopBorders{4999, 20010}));
    m.MoveBorder(TMakeLoop::TBorder::Start, -100000);
    EXPECT_EQ(m.Borders().Start, 1u);
    // The loop keeps at least one sample: 1 + 100000 is cut to 20010 - 1 = 20009.
    m.MoveBorder(TMakeLoop::TBorder::Start, 100000);  // not past the end
    EXPECT_EQ(m.Borders(), (LoopBorders{20009, 20010}));
    m.DragBorder(TMakeLoop::TBorder::End, 3);          // not before the start
    EXPECT_EQ(m.Borders(), (LoopBorders{20009, 20010}));
    m.DragBorder(TMakeLoop::TBorder::End, n + 100);
    EXPECT_EQ(m.Borders().End, n - 1);
    // DragBorder takes a position where MoveBorder takes a distance. The borders set here are
    // 27034 samples apart, 34 more than whole periods, so the search has to move them.
    m.DragBorder(TMakeLoop::TBorder::Start, 3013);
    m.DragBorder(TMakeLoop::TBorder::End, 30047);
    m.FindLoopPoints();
    EXPECT_EQ((m.Borders().End - m.Borders().Start) % 100, 0u);
    EXPECT_DOUBLE_EQ(m.Quality(), 1.0);
    // The seam view: the end of the loop, then its start, over the sound's
    // own run into the start; after Find they are the same.
    const TMakeLoop::TSeamView v = m.SeamView(40);
    EXPECT_EQ(v.SeamAt, 40u);
    // 40 samples on either side of the seam.
    ASSERT_EQ(v.Played.size(), 80u);
    // The loop is now a whole number of periods long, so the 40 samples before its end equal the
    // 40 before its start, and what follows is the same in both.
    EXPECT_EQ(v.Played, v.Natural);
}

// Find loop points ranks the loops of the whole sustain; the dialog steps
// through them, each step undoable, and a new sound forgets them.
TEST_F(MakeLoopTest, FindOffersTheRankedLoopsToStepThrough) {
    TMakeLoop& m = Open(1);
    ASSERT_EQ(m.OpenFile(tone), "");
    EXPECT_FALSE(m.CandidateIndex());
    EXPECT_FALSE(m.CanStepCandidate(1));
    m.FindLoopPoints();
    const std::vector<LoopCandidate> found = m.Candidates();
    ASSERT_GE(found.size(), 3u);
    EXPECT_LE(found.size(), kLoopCandidates);
    // The search split makes, on the same sound.
    const std::vector<LoopCandidate> split = FindSustainLoops(m.Sound(), m.Rate(), kLoopCandidates);
    ASSERT_EQ(split.size(), found.size());
    for (std::size_t i = 0; i < found.size(); ++i) EXPECT_EQ(found[i].Borders, split[i].Borders) << i;
    EXPECT_EQ(m.Borders(), found[0].Borders);
    EXPECT_EQ(m.CandidateIndex(), 0u);
    EXPECT_TRUE(m.OnCandidate());
    EXPECT_FALSE(m.CanStepCandidate(-1)) << "the best is the first";

    m.StepCandidate(1);
    EXPECT_EQ(m.Borders(), found[1].Borders);
    m.StepCandidate(100);  // stops at the last
    EXPECT_EQ(m.CandidateIndex(), found.size() - 1);
    EXPECT_EQ(m.Borders(), found.back().Borders);
    EXPECT_FALSE(m.CanStepCandidate(1));
    m.Undo();
    EXPECT_EQ(m.Borders(), found[1].Borders) << "each step is a step of the work";
    // Moved off a candidate, a step takes it back first.
    m.StepCandidate(-1);
    EXPECT_EQ(m.CandidateIndex(), 0u);
    m.MoveBorder(TMakeLoop::TBorder::End, 7);
    EXPECT_FALSE(m.OnCandidate());
    EXPECT_TRUE(m.CanStepCandidate(-1));
    m.StepCandidate(-1);
    EXPECT_EQ(m.Borders(), found[0].Borders);

    // Another sound has other loops.
    ASSERT_EQ(m.OpenFile(tone), "");
    EXPECT_TRUE(m.Candidates().empty());
    EXPECT_FALSE(m.CanStepCandidate(1));
}

// Too short for the long comparison: the borders still find the best seam
// nearby, with nothing to step through.
TEST_F(MakeLoopTest, AShortSoundFindsTheSeamNearItsBorders) {
    const std::string shortTone = dir.File("short.wav");
    WriteFloatWav(shortTone, test::PeriodicSound(3000, 100.0));
    TMakeLoop& m = Open(1);
    ASSERT_EQ(m.OpenFile(shortTone), "");
    m.SetBorders({613, 2391});
    m.FindLoopPoints();
    EXPECT_TRUE(m.Candidates().empty());
    EXPECT_EQ((m.Borders().End - m.Borders().Start) % 100, 0u);
    EXPECT_DOUBLE_EQ(m.Quality(), 1.0);
}

TEST_F(MakeLoopTest, BordersAreTypedInMsOrSamples) {
    TMakeLoop& m = Open(1);
    ASSERT_EQ(m.OpenFile(tone), "");
    EXPECT_EQ(m.Unit, TBorderUnit::Ms);
    m.TypeBorder(TMakeLoop::TBorder::Start, 200.0);
    m.TypeBorder(TMakeLoop::TBorder::End, 800.0);
    EXPECT_EQ(m.Borders(), (LoopBorders{3125, 12500}));
    EXPECT_DOUBLE_EQ(m.BorderValue(TMakeLoop::TBorder::End), 800.0);
    m.Unit = TBorderUnit::Samples;
    EXPECT_DOUBLE_EQ(m.BorderValue(TMakeLoop::TBorder::End), 12500.0);
    m.TypeBorder(TMakeLoop::TBorder::Start, 4000);
    EXPECT_EQ(m.Borders(), (LoopBorders{4000, 12500}));
    // A start typed past the end takes the end along, and the other way.
    m.TypeBorder(TMakeLoop::TBorder::Start, 20000);
    EXPECT_EQ(m.Borders(), (LoopBorders{20000, 20001}));
    m.TypeBorder(TMakeLoop::TBorder::End, 500);
    EXPECT_EQ(m.Borders(), (LoopBorders{499, 500}));
    m.Undo();
    EXPECT_EQ(m.Borders(), (LoopBorders{20000, 20001})) << "a typed border is a step";
    // At 8 kHz a ms is fewer samples.
    form->B8kHz.SetChecked(true);
    TMakeLoop& b = Open(3);
    ASSERT_EQ(b.OpenFile(tone), "");
    b.TypeBorder(TMakeLoop::TBorder::End, 1000.0);
    EXPECT_EQ(b.Borders().End, 7812u);
}

// The ramp follows split's rule: on when the loop would step by more than
// 1 dB; on, off or auto as chosen, and written into the phases.
TEST_F(MakeLoopTest, ADecayingLoopIsRampedByDefault) {
    std::vector<float> fading = test::PeriodicSound(3 * 15625, 100.0);
    for (std::size_t i = 0; i < fading.size(); ++i) fading[i] *= float(std::exp(-double(i) / 15625.0));
    const std::string file = dir.File("fading.wav");
    WriteFloatWav(file, fading);
    TMakeLoop& m = Open(1);
    ASSERT_EQ(m.OpenFile(tone), "");
    EXPECT_EQ(m.Ramp, DecayRamp::Auto);
    EXPECT_DOUBLE_EQ(m.RampDb(), 0.0) << "a steady tone steps by nothing";
    ASSERT_EQ(m.OpenFile(file), "");
    m.SetBorders({3125, 12500});
    const double step = LoopLevelStepDb(m.Sound(), m.Borders(), m.Rate());
    ASSERT_GT(step, 1.0);
    EXPECT_DOUBLE_EQ(m.RampDb(), step);
    const SplitResult ramped = m.Split();
    EXPECT_DOUBLE_EQ(ramped.RampDb, step);
    m.Ramp = DecayRamp::Off;
    EXPECT_DOUBLE_EQ(m.RampDb(), 0.0);
    EXPECT_NE(m.Split().Phases[1], ramped.Phases[1]);
    m.NoteStep();
    m.Undo();
    EXPECT_EQ(m.Ramp, DecayRamp::Auto) << "the choice is part of the work";
    // A loop short enough to step by less than 1 dB is left alone on auto
    // and ramped when asked.
    m.SetBorders({3125, 3125 + 500});
    const double small = LoopLevelStepDb(m.Sound(), m.Borders(), m.Rate());
    ASSERT_LT(std::abs(small), 1.0);
    EXPECT_DOUBLE_EQ(m.RampDb(), 0.0);
    m.Ramp = DecayRamp::On;
    EXPECT_DOUBLE_EQ(m.RampDb(), small);
}

// A recording at -40 dBFS fills one or two steps of the 8-bit bytes;
// normalised it fills them all, by convert --normalize's rule.
TEST_F(MakeLoopTest, NormalizeBringsAQuietRecordingToFullScale) {
    const std::string quiet = dir.File("quiet.wav");
    WriteFloatWav(quiet, test::PeriodicSound(3 * 15625, 100.0, 0.01));
    TMakeLoop& m = Open(1);
    ASSERT_EQ(m.OpenFile(quiet), "");
    m.Dither = DitherKind::None;
    const auto spread = [](const SplitResult& r) {
        const auto [lo, hi] = std::minmax_element(r.Phases[1].begin(), r.Phases[1].end());
        return std::pair{int(*lo), int(*hi)};
    };
    EXPECT_DOUBLE_EQ(m.NormalizeDb(), 0.0);
    const auto plain = spread(m.Split());
    EXPECT_LE(plain.second - plain.first, 4);
    m.Normalize = true;
    EXPECT_NEAR(m.NormalizeDb(), 20 * std::log10(NormaliseGain(m.Sound())), 1e-4);
    EXPECT_GT(m.NormalizeDb(), 39.0);
    // The loudest side reaches its end of the bytes.
    const auto full = spread(m.Split());
    EXPECT_TRUE(full.first == kLowestAudioByte || full.second == kHighestAudioByte) << full.first << ".." << full.second;
    EXPECT_GT(full.second - full.first, 200);
    // The seam view shows what the phases hold.
    const std::vector<float> seam = m.SeamView(200).Played;
    const auto [lo, hi] = std::minmax_element(seam.begin(), seam.end());
    EXPECT_NEAR(std::max(-*lo, *hi), 126.0 / 128, 0.01);
    m.NoteStep();
    m.Undo();
    EXPECT_FALSE(m.Normalize);
}

// The picture's stretch: zoomed around a point, scrolled, and the whole
// sound again for a new one.
TEST_F(MakeLoopTest, ThePictureZoomsAndScrollsOverTheWholeSound) {
    TMakeLoop& m = Open(1);
    EXPECT_EQ(m.View(), (TViewSpan{0, 0}));
    ASSERT_EQ(m.OpenFile(tone), "");
    const std::size_t n = m.Sound().size();
    EXPECT_EQ(m.View(), WholeView(n));
    m.ZoomAt(double(n) / 2, 0.25);
    EXPECT_NEAR(double(m.View().Width()), n / 4.0, 1.0);
    m.ScrollTo(n);
    EXPECT_EQ(m.View().To, n) << "not past the end";
    m.ZoomToBorder(TMakeLoop::TBorder::Start);
    const std::size_t at = m.Borders().Start;
    EXPECT_TRUE(m.View().From < at && at < m.View().To);
    EXPECT_LT(m.View().Width(), n / 10);
    m.ShowWhole();
    EXPECT_EQ(m.View(), WholeView(n));
    PutThreePhases(1, 900, 500, 200);
    ASSERT_TRUE(m.TakeSlotSound());
    EXPECT_EQ(m.View(), WholeView(1600));
    // A longer sound is shown whole too, not at the old stretch.
    m.ZoomAt(0, 0.5);
    ASSERT_EQ(m.OpenFile(tone), "");
    EXPECT_EQ(m.View(), WholeView(n));
}

TEST_F(MakeLoopTest, ApplyWritesAThreePhaseLoopIntoTheSlot) {
    TMakeLoop& m = Open(2);
    ASSERT_EQ(m.OpenFile(tone), "");
    m.FindLoopPoints();
    m.CrossfadeMs = 20;
    // Taken once the borders and the crossfade are set, since both shape the result that Apply has
    // to write.
    const SplitResult expected = m.Split();
    ASSERT_TRUE(expected.Ok());
    ASSERT_TRUE(m.Apply());
    EXPECT_TRUE(app.Messages.empty());
    const SampleDesc_T& slot = form->Slots[2];
    EXPECT_EQ(slot.Header.Loop, 1);
    EXPECT_EQ(slot.Header.ThreePhases, 1);
    EXPECT_EQ(form->RdGrpA2.ItemIndex(), 2);
    EXPECT_EQ(slot.Header.Phase1Len, int(expected.Phases[0].size()));
    EXPECT_EQ(slot.Header.Phase2Len, int(expected.Phases[1].size()));
    EXPECT_EQ(slot.Header.Phase3Len, int(expected.Phases[2].size()));
    EXPECT_EQ(slot.Changed, 1);
    EXPECT_EQ(slot.Phase1File, tone);
    // The image is put together by hand from the phases and their marks, so that the slot's bytes
    // are checked without the code that lays them out.
    Bytes image = expected.Phases[0];
    image.push_back(0xFF);
    image.insert(image.end(), expected.Phases[1].begin(), expected.Phases[1].end());
    image.push_back(0xFF);
    image.insert(image.end(), expected.Phases[2].begin(), expected.Phases[2].end());
    image.push_back(0x00);
    EXPECT_EQ(form->SlotData[2], image);
    // The three marks take no playing time: 46875 samples at 15625 Hz are shown as 3000ms.
    EXPECT_EQ(form->A2Time.Caption(), "  Time:     " + std::to_string(std::lround(
                                          (image.size() - 3) * 1000.0 / 15625)) + "ms");
}

// A slot read from the module keeps saying so after a loop is made of its
// own sound; a sound opened from a file names that file.
TEST_F(MakeLoopTest, ApplyKeepsWhereTheSoundCameFrom) {
    PutThreePhases(2, 900, 500, 200);
    form->Slots[2].Phase1File = form->Slots[2].Phase2File = form->Slots[2].Phase3File = "";
    form->ShowSlotCaptions();
    ASSERT_NE(form->A2Group.Caption().find("from the module"), std::string::npos) << form->A2Group.Caption();
    ASSERT_TRUE(Open(2).Apply());
    EXPECT_EQ(form->Slots[2].Phase1File, "");
    EXPECT_NE(form->A2Group.Caption().find("from the module"), std::string::npos) << form->A2Group.Caption();
}

// Apply is one step of the undo history.
TEST_F(MakeLoopTest, ApplyIsTakenBackByUndo) {
    ExpectUndoRoundTrip("Make loop A2", [&] {
        TMakeLoop& m = Open(2);
        ASSERT_EQ(m.OpenFile(tone), "");
        m.FindLoopPoints();
        // A failed ASSERT leaves only the lambda; the round trip around it still goes on.
        ASSERT_TRUE(m.Apply());
    });
}

TEST_F(MakeLoopTest, ApplyOverTheBudgetIsRefusedAndChangesNothing) {
    form->ModuleMemoryKnown = true;
    form->ModuleMemorySize = 60000;
    TMakeLoop& m = Open(4);
    ASSERT_EQ(m.OpenFile(tone), "");  // 46875 samples fit into 60000 bytes
    // The dialog stays open while the user fills B1: 768 + 15001 + the new
    // image of 46875 + 3 bytes are over by 2647.
    Fill(3, 15000);
    Sync();
    const test::FormState before = State();
    EXPECT_FALSE(m.Apply());
    ASSERT_EQ(app.Messages.size(), 1u);
    EXPECT_EQ(app.Messages[0].Text, "Memory limit reached!          ");
    EXPECT_TRUE(State() == before) << test::Difference(State(), before);
    // With less in B1 the room takes it, but a sound in A3 would then begin
    // past the memory's end (B2's image takes 12 blocks from 12288 on), and
    // the download would clear it.
    Fill(3, 1000);
    Fill(5, 100);
    Sync();
    const test::FormState withA3 = State();
    EXPECT_FALSE(m.Apply());
    ASSERT_EQ(app.Messages.size(), 1u);
    EXPECT_EQ(app.Messages[0].Text, "Memory limit reached!          ");
    EXPECT_TRUE(State() == withA3) << test::Difference(State(), withA3);
    // Without it, it fits.
    Fill(5, 0);
    Sync();
    EXPECT_TRUE(m.Apply());
    // A sound longer than all the memory left is not even taken.
    form->ModuleMemorySize = 30000;
    EXPECT_NE(m.OpenFile(tone).find("longer than the module's memory left"), std::string::npos);
    EXPECT_EQ(m.Sound().size(), 3u * 15625);
}

// Before a module is found, a made loop may be as long as a loaded phase:
// the memory is not known yet; the gauge tells of the start-up figure, as
// it does for the phase.
TEST_F(MakeLoopTest, WithoutAModuleTheLoopMayBeAsLongAsALoadedPhase) {
    form->ModuleMemoryKnown = false;
    form->ModuleMemorySize = 30000;  // the start-up figure, not a module's
    TMakeLoop& m = Open(4);
    ASSERT_EQ(m.OpenFile(tone), "");
    m.FindLoopPoints();
    EXPECT_TRUE(m.Apply());
    for (const auto& msg : app.Messages) EXPECT_EQ(msg.Text, form->Mem2.Caption());
    EXPECT_GT(form->Slots[4].Header.TotalLen, 30000);
}

TEST_F(MakeLoopTest, PreviewPlaysStartLoopsAndEndThenTheLoopAlone) {
    TMakeLoop& m = Open(1);
    ASSERT_EQ(m.OpenFile(tone), "");
    m.SetBorders({1000, 2000});
    const SplitResult r = m.Split();
    ASSERT_EQ(m.Preview(2), "");
    Bytes expected = r.Phases[0];
    for (int i = 0; i < 2; ++i) expected.insert(expected.end(), r.Phases[1].begin(), r.Phases[1].end());
    expected.insert(expected.end(), r.Phases[2].begin(), r.Phases[2].end());
    ASSERT_TRUE(test::Eventually([&] { return !form->PcPlayer->Playing(); }));
    EXPECT_EQ(sound->Bytes(), expected);

    sound->bytes.clear();
    ASSERT_EQ(m.PreviewLoop(), "");
    EXPECT_TRUE(m.Previewing());
    ASSERT_TRUE(test::Eventually([&] { return sound->Size() >= 3 * r.Phases[1].size(); }));
    m.StopPreview();
    EXPECT_FALSE(m.Previewing());
    const Bytes played = sound->Bytes();
    for (std::size_t i = 0; i < played.size(); ++i) ASSERT_EQ(played[i], r.Phases[1][i % r.Phases[1].size()]) << i;
    // "Play on PC" keeps its caption: no slot was playing.
    EXPECT_EQ(form->SlotMenuItem(1, TSlotMenuRow::PlayOnPc)->Caption(), "Play on PC");
}

// The cursor shows the sample heard: the player's own position in what it
// plays, mapped back into the sound.
TEST_F(MakeLoopTest, PreviewShowsWhereInTheSoundItIs) {
    TMakeLoop& m = Open(1);
    ASSERT_EQ(m.OpenFile(tone), "");
    m.SetBorders({1000, 2000});
    EXPECT_FALSE(m.PreviewCursor());
    // The output holds after the start and a little of the loop's third
    // pass; 16 ms (250 bytes) are still to be heard.
    sound->holdAt = 1000 + 2 * 1000 + 512;
    sound->latencyUsec = 16000;
    ASSERT_EQ(m.Preview(3), "");
    ASSERT_TRUE(test::Eventually([&] { return sound->Size() >= sound->holdAt; }));
    std::optional<std::size_t> at;
    ASSERT_TRUE(test::Eventually([&] {
        at = m.PreviewCursor();
        return at && *at >= 1000 + 512 - 250 - 256;
    }));
    EXPECT_GE(*at, 1000u) << "in the loop, not further on in the sound";
    EXPECT_LT(*at, 2000u);
    sound->holdAt = SIZE_MAX;
    m.StopPreview();
    EXPECT_FALSE(m.PreviewCursor());

    // The loop alone: always inside it.
    sound->bytes.clear();
    sound->holdAt = 2048 + 512;
    ASSERT_EQ(m.PreviewLoop(), "");
    ASSERT_TRUE(test::Eventually([&] { return sound->Size() >= sound->holdAt; }));
    ASSERT_TRUE(test::Eventually([&] {
        at = m.PreviewCursor();
        return at.has_value();
    }));
    EXPECT_GE(*at, 1000u);
    EXPECT_LT(*at, 2000u);
    sound->holdAt = SIZE_MAX;
    m.StopPreview();
}

// Find loop points is split's own search, and Normalize its --normalize:
// the same sample for the same settings.
TEST_F(MakeLoopTest, TheCommandLineWritesWhatTheDialogApplies) {
    // A quiet decaying tone: the search, the ramp and the gain all matter.
    std::vector<float> quiet = test::PeriodicSound(3 * 15625, 100.0, 0.02);
    for (std::size_t i = 0; i < quiet.size(); ++i) quiet[i] *= float(std::exp(-double(i) / 15625.0));
    const std::string fading = dir.File("fading.wav");
    WriteFloatWav(fading, quiet);
    struct Case {
        std::string file;
        std::vector<std::string> options;
        bool normalize;
    };
    const std::vector<std::string> common = {"--crossfade", "20", "--dither", "shaped", "--fade-in", "30"};
    for (const Case& c : {Case{tone, {}, false}, Case{fading, {}, false}, Case{fading, {"--normalize"}, true}}) {
        SCOPED_TRACE(c.file + (c.normalize ? " normalised" : ""));
        const std::string out = dir.File("split.KXS");
        std::vector<std::string> args = {"split", c.file, out};
        args.insert(args.end(), common.begin(), common.end());
        args.insert(args.end(), c.options.begin(), c.options.end());
        const test::CliResult r = test::RunCli(args, "");
        ASSERT_EQ(r.ExitCode, 0) << r.Err;
        const Bytes file = test::ReadBytes(out);
        ASSERT_GT(file.size(), std::size_t(kSampleHeaderSize));
        const SampleHeader cli = *DecodeSampleHeader(file, kSampleHeaderSize);

        form->MakeLoop.reset();
        TMakeLoop& m = Open(2);
        ASSERT_EQ(m.OpenFile(c.file), "");
        m.Normalize = c.normalize;
        m.FindLoopPoints();
        ASSERT_FALSE(m.Candidates().empty());
        m.CrossfadeMs = 20;
        m.Dither = DitherKind::Shaped;
        m.FadeInMs = 30;
        ASSERT_TRUE(m.Apply());
        const SampleHeader& h = form->Slots[2].Header;
        EXPECT_EQ(h.Phase1Len, cli.Phase1Len);
        EXPECT_EQ(h.Phase2Len, cli.Phase2Len);
        EXPECT_EQ(h.Phase3Len, cli.Phase3Len);
        EXPECT_EQ(h.TotalLen, cli.TotalLen);
        EXPECT_EQ(h.Loop, cli.Loop);
        EXPECT_EQ(h.ThreePhases, cli.ThreePhases);
        EXPECT_EQ(h.Rate8k, cli.Rate8k);
        EXPECT_TRUE(std::equal(form->SlotData[2].begin(), form->SlotData[2].end(), file.begin() + kSampleHeaderSize,
                               file.end()));
    }
}

}  // namespace
}  // namespace kx
