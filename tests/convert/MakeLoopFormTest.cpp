// "Make loop…" through the form, without a window: the menu item, the
// borders, Apply with its budget, the preview, and the same sample as
// `kxvaze-cli split` for the same settings.
#include "app/MakeLoop.h"
#include "audio/FakeOutput.h"
#include "cli/CliRun.h"
#include "convert/LoopSounds.h"
#include "filehandlers/FileFormFixture.h"

#include <sndfile.h>

#include <algorithm>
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
    EXPECT_EQ(m.Sound().size(), 1600u);
    EXPECT_EQ(m.Borders(), (LoopBorders{900, 1400}));
    EXPECT_FLOAT_EQ(m.Sound()[0], (0x40 - 128) / 128.0f);
}

TEST_F(MakeLoopTest, BordersStayInsideAndInOrder) {
    TMakeLoop& m = Open(1);
    ASSERT_EQ(m.OpenFile(tone), "");
    const std::size_t n = m.Sound().size();
    EXPECT_EQ(m.Borders(), DefaultLoopBorders(n));
    m.SetBorders({0, n});
    EXPECT_EQ(m.Borders(), (LoopBorders{1, n - 1}));
    m.SetBorders({5000, 20000});
    m.MoveBorder(TMakeLoop::TBorder::Start, -1);
    m.MoveBorder(TMakeLoop::TBorder::End, 10);
    EXPECT_EQ(m.Borders(), (LoopBorders{4999, 20010}));
    m.MoveBorder(TMakeLoop::TBorder::Start, -100000);
    EXPECT_EQ(m.Borders().Start, 1u);
    m.MoveBorder(TMakeLoop::TBorder::Start, 100000);  // not past the end
    EXPECT_EQ(m.Borders(), (LoopBorders{20009, 20010}));
    m.DragBorder(TMakeLoop::TBorder::End, 3);          // not before the start
    EXPECT_EQ(m.Borders(), (LoopBorders{20009, 20010}));
    m.DragBorder(TMakeLoop::TBorder::End, n + 100);
    EXPECT_EQ(m.Borders().End, n - 1);
    m.DragBorder(TMakeLoop::TBorder::Start, 3013);
    m.DragBorder(TMakeLoop::TBorder::End, 30047);
    m.FindLoopPoints();
    EXPECT_EQ((m.Borders().End - m.Borders().Start) % 100, 0u);
    EXPECT_DOUBLE_EQ(m.Quality(), 1.0);
    // The seam view: the end of the loop, then its start, over the sound's
    // own run into the start; after Find they are the same.
    const TMakeLoop::TSeamView v = m.SeamView(40);
    EXPECT_EQ(v.SeamAt, 40u);
    ASSERT_EQ(v.Played.size(), 80u);
    EXPECT_EQ(v.Played, v.Natural);
}

TEST_F(MakeLoopTest, ApplyWritesAThreePhaseLoopIntoTheSlot) {
    TMakeLoop& m = Open(2);
    ASSERT_EQ(m.OpenFile(tone), "");
    m.FindLoopPoints();
    m.CrossfadeMs = 20;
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
    Bytes image = expected.Phases[0];
    image.push_back(0xFF);
    image.insert(image.end(), expected.Phases[1].begin(), expected.Phases[1].end());
    image.push_back(0xFF);
    image.insert(image.end(), expected.Phases[2].begin(), expected.Phases[2].end());
    image.push_back(0x00);
    EXPECT_EQ(form->SlotData[2], image);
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
        ASSERT_TRUE(m.Apply());
    });
}

TEST_F(MakeLoopTest, ApplyOverTheBudgetIsRefusedAndChangesNothing) {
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

TEST_F(MakeLoopTest, TheCommandLineWritesWhatTheDialogApplies) {
    const std::string out = dir.File("split.KXS");
    const test::CliResult r = test::RunCli(
        {"split", tone, out, "--auto", "--crossfade", "20", "--dither", "shaped", "--fade-in", "30"}, "");
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    const Bytes file = test::ReadBytes(out);
    ASSERT_GT(file.size(), std::size_t(kSampleHeaderSize));
    const SampleHeader cli = *DecodeSampleHeader(file, kSampleHeaderSize);

    TMakeLoop& m = Open(2);
    ASSERT_EQ(m.OpenFile(tone), "");
    m.FindLoopPoints();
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

}  // namespace
}  // namespace kx
