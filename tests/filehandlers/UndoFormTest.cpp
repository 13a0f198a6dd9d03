// Undo and redo on a shown window: every kind of edit of the slots is one
// step that gives back the whole state byte for byte, the Edit items name
// it, and the title marks unsaved changes.
#include "FileFormFixture.h"
#include "files/ProjectFile.h"
#include "files/SampleFile.h"
#include "files/WaveBuilder.h"
#include "model/ServoCurve.h"

#include <filesystem>

namespace kx {
namespace {

using test::Bytes;
using test::WriteBytes;

class UndoTest : public test::FileFormTest {
protected:
    void SetUp() override {
        FileFormTest::SetUp();
        // A1 long enough for the servo sliders, B1 with a sound of its own.
        Fill(1, 36 * 256 - 1, 0x30);
        Fill(3, 500, 0x60);
        Sync();
        // As after a download: an undo must not mark slots it did not touch.
        for (int k = 1; k <= kSlotCount; ++k) form->Slots[std::size_t(k)].Changed = 0;
        form->SteuerSchalt.SetEnabled(true);
    }
    std::string Wave(const std::string& name, std::size_t n, std::uint32_t rate = 15625) {
        test::WaveLayout layout;
        layout.rate = rate;
        layout.samples.assign(n, 0x90);
        const std::string path = dir.File(name);
        WriteBytes(path, test::MakeWave(layout));
        return path;
    }
    std::string Sample(const std::string& name) {
        SampleHeader h;
        h.Phase1Len = 700;
        h.TotalLen = 701;
        h.Rate8k = 1;
        Bytes image(700, 0x22);
        image.push_back(0);
        const std::string path = dir.File(name);
        WriteBytes(path, EncodeSampleFile(h, image));
        return path;
    }
    std::string Project(const std::string& name) { return B2Project(name, DistinctCurve()); }
    TTrackBar& Slider(int n) { return *form->ServoSlider(n); }
};

TEST_F(UndoTest, EveryKindOfEditIsOneStepThatComesBackByteForByte) {
    const auto none = [] {};
    const struct {
        const char* name;
        std::function<void()> prepare;  // a step of its own, before
        std::function<void()> edit;
    } edits[] = {
        {"Load phase1 A2", none, [&] { Answer(Wave("a2.wav", 3000)); form->SlotMenuItem(2, TSlotMenuRow::LoadPhase1)->Click(); }},
        {"Load phase2 B1", [&] { form->ModeGroup(3)->SetItemIndex(2); },
         [&] { Answer(Wave("b1p2.wav", 800)); form->SlotMenuItem(3, TSlotMenuRow::LoadPhase2)->Click(); }},
        {"Load sample A3", none, [&] { Answer(Sample("x.KXS")); form->SlotMenuItem(5, TSlotMenuRow::LoadSample)->Click(); }},
        {"Clear sample A1", none, [&] { form->SlotMenuItem(1, TSlotMenuRow::Clear)->Click(); }},
        {"Drop b2.wav onto B2", none, [&] { form->SlotFileDropped(4, Wave("b2.wav", 1200)); }},
        {"Drop low.wav onto A1", none, [&] { form->SlotFileDropped(1, Wave("low.wav", 40 * 256, 7812)); }},
        {"8kHz channel A", [&] { form->A16kHz.Click(); }, [&] { form->A8kHz.Click(); }},
        {"16kHz channel B", [&] { form->B8kHz.Click(); }, [&] { form->B16kHz.Click(); }},
        {"Momentary function channel B", none, [&] { form->BMomentary.Click(); }},
        {"Mode of A1", none, [&] { form->ModeGroup(1)->SetItemIndex(1); }},
        {"Switch. function A1", none, [&] { form->A1Schalt.Click(); }},
        {"Move servo slider", none,
         [&] {  // a drag, press to release
             form->ServoSliderPressed(Slider(4));
             for (int p : {-10, -40, -90}) Slider(4).SetPosition(p);
             form->ServoSliderReleased(Slider(4));
         }},
        {"Move servo slider", none,
         [&] {  // a key: a step of its own, ended by the loop
             unsigned short key = 0x28;
             Slider(7).KeyDown(key, {});
             Slider(7).SetPosition(Slider(7).Position() + 1);
         }},
        {"Reset sliders to 0",
         [&] {
             form->ServoSliderPressed(Slider(2));
             Slider(2).SetPosition(55);
             form->ServoSliderReleased(Slider(2));
         },
         [&] { form->A1SetToZero.Click(); }},
        {"Switch Control", none, [&] { form->SteuerSchalt.Click(); }},
        {"Load project p.KXP", [&] { app.MessageAnswers = {1}; },  // unsaved changes: Discard
         [&] { Answer(Project("p.KXP")); form->Projektladen1.Click(); }},
    };
    for (const auto& e : edits) {
        e.prepare();
        ExpectUndoRoundTrip(e.name, e.edit);
        for (const TMessageBox& m : app.Messages)
            EXPECT_EQ(m.Type, TMsgDlgType::mtConfirmation) << e.name << ": " << m.Text;
        app.Messages.clear();
    }
}

// A drag builds its curve when released, not 750 ms later: the step holds
// the curve the sliders made, and undo takes it back at once.
TEST_F(UndoTest, ADragIsOneStepWithItsCurve) {
    const Bytes curve = form->ServoCurve;
    form->ServoSliderPressed(Slider(1));
    for (int p = 0; p >= -100; p -= 5) Slider(1).SetPosition(p);
    EXPECT_EQ(form->History.Count(), 0u) << "the drag is still under way";
    EXPECT_TRUE(form->MIUndo.Enabled());
    form->ServoSliderReleased(Slider(1));
    EXPECT_EQ(form->History.Count(), 1u);
    EXPECT_NE(form->ServoCurve, curve) << "built at the release";
    form->MIUndo.Click();
    EXPECT_EQ(form->ServoCurve, curve);
    EXPECT_EQ(Slider(1).Position(), 0);
    EXPECT_FALSE(form->Timer2.Enabled()) << "no rebuild from the sliders after the undo";
}

TEST_F(UndoTest, TheEditItemsAreGreyWithNothingToDoAndCarryTheirKeys) {
    EXPECT_FALSE(form->MIUndo.Enabled());
    EXPECT_FALSE(form->MIRedo.Enabled());
    EXPECT_EQ(form->MIUndo.Caption(), "Undo");
    EXPECT_EQ(form->MIUndo.ShortCut(), "Ctrl+Z");
    EXPECT_EQ(form->MIRedo.ShortCut(), "Ctrl+Shift+Z;Ctrl+Y");
    // The Edit menu sits between File and the next menu.
    EXPECT_EQ(form->MainMenu1.Items.IndexOf(&form->MEdit), form->MainMenu1.Items.IndexOf(&form->MFile) + 1);
    // A click that changes nothing makes no step.
    Cancel();
    form->SlotMenuItem(2, TSlotMenuRow::LoadPhase1)->Click();
    EXPECT_FALSE(form->MIUndo.Enabled());
    form->MIUndo.Click();  // harmless
    EXPECT_EQ(form->History.Count(), 0u);
}

TEST_F(UndoTest, TheTitleMarksUnsavedChanges) {
    const std::string base = "KX+Vaze - Download tool for KX+";
    EXPECT_EQ(form->Caption(), base);
    form->A8kHz.Click();
    EXPECT_TRUE(form->UnsavedChanges());
    EXPECT_EQ(form->Caption(), "Untitled* - " + base) << "edits that no file holds are marked too";
    form->MIUndo.Click();
    EXPECT_EQ(form->Caption(), base) << "undone: nothing to save";
    form->MIRedo.Click();
    Answer(dir.File("demo.KXP"));
    form->Projektspeichern1.Click();
    EXPECT_FALSE(form->UnsavedChanges());
    EXPECT_EQ(form->Caption(), "demo.KXP - " + base);
    form->SlotMenuItem(3, TSlotMenuRow::Clear)->Click();
    EXPECT_EQ(form->Caption(), "demo.KXP* - " + base);
    form->MIUndo.Click();
    EXPECT_EQ(form->Caption(), "demo.KXP - " + base) << "back to the saved state";
    form->MIRedo.Click();
    EXPECT_EQ(form->Caption(), "demo.KXP* - " + base);
    // A load clears the mark.
    Answer(Project("other.KXP"));
    app.MessageAnswers = {1};  // Discard
    form->Projektladen1.Click();
    ASSERT_TRUE(app.RunUntil([&] { return form->Caption() == "other.KXP - " + base; }, 5000)) << form->Caption();
    // A save that fails keeps it.
    form->A8kHz.Click();
    Answer(dir.File("no/such/folder/x.KXP"));  // the write fails
    form->MISaveAs.Click();
    EXPECT_EQ(form->Caption(), "other.KXP* - " + base);
}

// Steps hold only the images they changed, shared with the window's own
// capture; the waveform summary is made again only when the bytes changed,
// and any change of them, also one made in place, is seen.
TEST_F(UndoTest, StepsShareTheImagesTheyDidNotChange) {
    Fill(1, 1 << 20, 0x30);
    Sync();
    const std::size_t before = form->History.Bytes();
    const WavePage* pages = form->WaveSummaries[1].Pages.data();
    form->A8kHz.Click();
    form->ModeGroup(1)->SetItemIndex(1);
    EXPECT_EQ(form->History.Count(), 2u);
    EXPECT_LT(form->History.Bytes() - before, 8u * 1024) << "no copy of A1 in an option's step";
    EXPECT_EQ(form->WaveSummaries[1].Pages.data(), pages) << "A1's bytes did not change";
    const TBitmap picture = form->A1Paint.Canvas();

    // The same size, other bytes, changed in place: the summary, the
    // picture and the next step see it.
    std::fill(form->SlotData[1].Edit().begin(), form->SlotData[1].Edit().begin() + 200000, std::uint8_t(0xE0));
    form->ApplySlotOptions(1);
    EXPECT_NE(form->A1Paint.Canvas(), picture);
    const WaveformSummary fresh = SummariseWaveform(form->SlotData[1], form->A1Paint.Canvas().Height);
    EXPECT_EQ(form->WaveSummaries[1].Pages.front().First, fresh.Pages.front().First);
    EXPECT_NE(form->WaveSummaries[1].Pages.front().First, WaveY(0x30, fresh.Height));
    form->SlotMenuItem(1, TSlotMenuRow::Clear)->Click();  // Clear sample A1
    form->MIUndo.Click();
    EXPECT_EQ(Bytes(form->SlotData[1].begin(), form->SlotData[1].begin() + 200000), Bytes(200000, 0xE0));
    form->MIUndo.Click();  // the mode
    form->MIUndo.Click();  // the rate
    EXPECT_EQ(form->SlotData[1][0], 0xE0) << "the change in place was no step; undo leaves it";
}

// Undo of a load gives back the project it came from, not only its slots:
// the title, the name and folder Save suggests, and so the file a save
// writes. The newer project is left as it is on disk.
TEST_F(UndoTest, UndoOfALoadGivesBackTheProjectAndSaveWritesItsOwnFile) {
    const std::string base = "KX+Vaze - Download tool for KX+";
    std::filesystem::create_directories(dir.File("d"));
    std::filesystem::create_directories(dir.File("p"));
    const std::string d = B2Project("d/D.KXP", DistinctCurve());
    std::array<ProjectSlot, kSlotCount> slots;
    SampleHeader h;
    h.Phase1Len = 299;
    h.TotalLen = 300;
    h.StartPage = 464;
    const Bytes pImage(300, 0x55);  // outlives the encoding: a slot only points at it
    slots[2] = {h, pImage};
    const std::string p = dir.File("p/P.KXP");
    WriteBytes(p, EncodeProjectFile(slots, Bytes(4096, 127)));
    const Bytes dBytes = test::ReadBytes(d), pBytes = test::ReadBytes(p);

    app.MessageAnswers = {1, 1};  // the setup's edits: Discard
    for (const std::string& path : {d, p}) {
        Answer(path);
        form->Projektladen1.Click();
        ASSERT_TRUE(app.RunUntil([&] { return form->ProjectPath == path && !form->IdleWorkPending(); }, 5000));
    }
    EXPECT_EQ(form->Caption(), "P.KXP - " + base);
    form->MIUndo.Click();
    EXPECT_EQ(form->MIRedo.Caption(), "Redo Load project P.KXP");
    EXPECT_EQ(form->ProjectPath, d);
    EXPECT_EQ(form->Caption(), "D.KXP - " + base) << "the state D.KXP holds: nothing to save";
    EXPECT_FALSE(form->UnsavedChanges());

    app.FileDialogs.clear();
    Answer(d);
    form->MISaveAs.Click();  // the dialog shows what Save would write
    ASSERT_EQ(app.FileDialogs.size(), 1u);
    EXPECT_EQ(app.FileDialogs[0].FileName, "D.KXP");
    EXPECT_EQ(app.FileDialogs[0].InitialDir, dir.File("d"));
    EXPECT_EQ(test::ReadBytes(d), dBytes);
    EXPECT_EQ(test::ReadBytes(p), pBytes) << "the newer project is untouched";

    // Redo is the newer project again, with its file.
    form->MIRedo.Click();
    EXPECT_EQ(form->Caption(), "P.KXP - " + base);
    app.FileDialogs.clear();
    Answer(p);
    form->MISaveAs.Click();
    ASSERT_EQ(app.FileDialogs.size(), 1u);
    EXPECT_EQ(app.FileDialogs[0].FileName, "P.KXP");
    EXPECT_EQ(app.FileDialogs[0].InitialDir, dir.File("p"));
    EXPECT_EQ(test::ReadBytes(p), pBytes) << "start page and every header field as loaded";
    EXPECT_EQ(test::ReadBytes(d), dBytes);

    // Both loads undone: the untitled project again.
    form->MIUndo.Click();
    form->MIUndo.Click();
    EXPECT_EQ(form->ProjectPath, "");
    EXPECT_EQ(form->Caption(), base);
}

}  // namespace
}  // namespace kx
