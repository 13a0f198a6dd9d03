// "Save phases" on a shown window.
#include "FileFormFixture.h"

#include <filesystem>

namespace kx {
namespace {

using test::Bytes;
using test::ReadBytes;

// Runs the phase export of a slot through its menu handler and checks the dialogs offered, the
// files written and the names the slot remembers. Slot images are built directly in the form's
// records, and file answers are used up in the order queued, one per dialog, so both must be ready
// before Save is called. Phases with data get a dialog each, and the servo companion goes with
// phase 1.
class PhaseExportTest : public test::FileFormTest {
protected:
    void Save(int slot) { form->POSaveClick(form->SlotMenuItem(slot, TSlotMenuRow::SavePhases)); }
    void ThreePhases(int k, int p1, int p2, int p3) {
        SampleHeader& h = form->Slots[std::size_t(k)].Header;
        h.Loop = h.ThreePhases = 1;
        h.Phase1Len = p1;
        h.Phase2Len = p2;
        h.Phase3Len = p3;
        // The 3 extra bytes are two 0xFF separators and the final 0x00, so lengths 4, 3, 2 give
        // 12. An empty phase keeps its separator. Each phase has its own fill value, so a mix-up
        // shows in the files.
        h.TotalLen = p1 + p2 + p3 + 3;
        Bytes& d = form->SlotData[std::size_t(k)].Edit();
        d.assign(std::size_t(p1), 0x11);
        d.push_back(0xFF);
        d.insert(d.end(), std::size_t(p2), 0x22);
        d.push_back(0xFF);
        d.insert(d.end(), std::size_t(p3), 0x33);
        d.push_back(0x00);
    }
};

TEST_F(PhaseExportTest, SinglePhaseSlotOffersOneDialogAndWritesWaveAndCompanion) {
    Fill(3, 5000, 0x42);
    form->Slots[3].Header.Rate8k = 1;
    Answer(dir.File("tone.wav"));
    Save(3);
    ASSERT_EQ(app.FileDialogs.size(), 1u);
    EXPECT_EQ(app.FileDialogs[0].Title, form->Speicher2.Caption());
    const Bytes f = ReadBytes(dir.File("tone.wav"));
    // 44 header bytes and 5000 samples; the image's end byte is not exported.
    ASSERT_EQ(f.size(), 5044u);
    EXPECT_EQ(f[24] | f[25] << 8, 7812);
    EXPECT_EQ(f[44], 0x42);
    EXPECT_TRUE(std::filesystem::exists(dir.File("tone.srv")));
    EXPECT_EQ(std::filesystem::file_size(dir.File("tone.srv")), 0u);  // B1: empty companion
    EXPECT_EQ(form->Slots[3].Phase1File, dir.File("tone.wav"));
    EXPECT_EQ(Status(), form->Ok1.Caption());
    EXPECT_TRUE(app.Messages.empty());
}

TEST_F(PhaseExportTest, CompanionWrittenWhenThePhaseFileCannotBeCreated) {
    Fill(1, 100);
    std::filesystem::create_directory(dir.File("taken.wav"));  // cannot be created as a file
    Answer(dir.File("taken.wav"));
    Save(1);
    // The companion is written even though the phase itself failed, while the slot's file name
    // stays empty.
    EXPECT_EQ(ReadBytes(dir.File("taken.srv")), form->ServoCurve);
    EXPECT_EQ(form->Slots[1].Phase1File, "");
}

TEST_F(PhaseExportTest, NameWithoutExtensionBecomesAWaveFileButKeepsItsName) {
    Fill(1, 100);
    Answer(dir.File("engine"));
    Save(1);
    EXPECT_EQ(std::filesystem::file_size(dir.File("engine.wav")), 144u);
    // The record keeps the name as typed, although the file on disk gained ".wav".
    EXPECT_EQ(form->Slots[1].Phase1File, dir.File("engine"));
    EXPECT_EQ(ReadBytes(dir.File("engine.srv")), form->ServoCurve);  // A1: the whole curve
    EXPECT_EQ(form->ServoCurve.size(), 4096u);
}

TEST_F(PhaseExportTest, ThreePhasesGoToThreeFilesRawOrWave) {
    ThreePhases(2, 4, 3, 2);
    Answer(dir.File("start.raw"));
    Answer(dir.File("loop.WAV"));
    Answer(dir.File("end.wav"));
    Save(2);
    ASSERT_EQ(app.FileDialogs.size(), 3u);
    EXPECT_EQ(app.FileDialogs[1].Title, form->Speicher3.Caption());
    EXPECT_EQ(app.FileDialogs[2].Title, form->Speicher4.Caption());
    EXPECT_EQ(ReadBytes(dir.File("start.raw")), Bytes(4, 0x11));
    EXPECT_EQ(ReadBytes(dir.File("loop.WAV")), Bytes(3, 0x22));  // upper case: no header
    // Header and two samples; the raw file above holds its samples alone.
    EXPECT_EQ(ReadBytes(dir.File("end.wav")).size(), 46u);
    EXPECT_EQ(form->Slots[2].Phase3File, dir.File("end.wav"));
}

TEST_F(PhaseExportTest, EmptyPhaseOneOffersOnlyTheLaterPhasesAndNoCompanion) {
    ThreePhases(1, 0, 3, 2);
    // One answer for each of the two phases that have data.
    Cancel();
    Cancel();
    Save(1);
    ASSERT_EQ(app.FileDialogs.size(), 2u);
    EXPECT_EQ(app.FileDialogs[0].Title, form->Speicher3.Caption());
    // Slot 1 would otherwise write the servo curve, so an empty folder shows that no companion was
    // made without phase 1.
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST_F(PhaseExportTest, UncreatableFileIsShownAndTheRestStillOffered) {
    ThreePhases(4, 2, 2, 2);
    Answer(dir.File("no-such-folder/a.raw"));
    Answer(dir.File("b.raw"));
    Cancel();
    const std::string before = form->Slots[4].Phase1File;
    Save(4);
    // The phase and its companion, each shown.
    ASSERT_EQ(app.Messages.size(), 2u);
    // Ends at "a." so that both messages can be built from it, one with "raw" and one with "srv".
    const std::string missing = form->Fehler1.Caption() + " " + std::to_string(ENOENT) + " (cannot write " +
                                dir.File("no-such-folder/a.");
    EXPECT_EQ(app.Messages[0].Text, missing + "raw: No such file or directory)");
    EXPECT_EQ(app.Messages[1].Text, missing + "srv: No such file or directory)");
    // The status line still shows the phase's error, not the companion's later one.
    EXPECT_EQ(Status(), missing + "raw: No such file or directory)");
    EXPECT_EQ(form->Slots[4].Phase1File, before);
    EXPECT_EQ(ReadBytes(dir.File("b.raw")), Bytes(2, 0x22));
    EXPECT_EQ(app.FileDialogs.size(), 3u);
}

TEST_F(PhaseExportTest, WriteWaveHeaderOnAnOpenFile) {
    Fill(2, 10);
    form->Slots[2].Header.Rate8k = 1;
    std::FILE* f = std::fopen(dir.File("h.wav").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(form->WriteWaveHeader(f, 2, 10));
    // Closing flushes the buffered header, which is read back from disk next.
    std::fclose(f);
    const Bytes h = ReadBytes(dir.File("h.wav"));
    ASSERT_EQ(h.size(), 44u);
    // The RIFF size is the whole file less 8 bytes: 44 + 10 - 8 = 46. It counts the 10 announced
    // samples, though none are written here.
    EXPECT_EQ(h[4], 46);
    EXPECT_EQ(h[24] | h[25] << 8, 7812);
    EXPECT_EQ(h[40], 10);
}

}  // namespace
}  // namespace kx
