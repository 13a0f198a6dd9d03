// "Save sample" and "Load sample" on a shown window.
#include "FileFormFixture.h"
#include "files/SampleFile.h"

#include <filesystem>

namespace kx {
namespace {

using test::Bytes;
using test::ReadBytes;
using test::WriteBytes;

class SampleFileTest : public test::FileFormTest {
protected:
    void Save(int slot) { form->POSampleClick(form->SlotMenuItem(slot, TSlotMenuRow::SaveSample)); }
    void Load(int slot) { form->POLoadClick(form->SlotMenuItem(slot, TSlotMenuRow::LoadSample)); }
};

TEST_F(SampleFileTest, SavedFromA1LoadedIntoA2AndB1) {
    Fill(1, 300, 0x55);
    form->Slots[1].Header.Momentary = 1;
    form->Slots[1].Header.StartPage = 3;
    form->ServoCurve[1] = 200;
    Answer(dir.File("kick"));
    Save(1);
    EXPECT_TRUE(app.Messages.empty());
    // The answer had no extension, so KXS is added. The size is the 48-byte header, 300 samples
    // and the end byte: 349.
    EXPECT_EQ(ReadBytes(dir.File("kick.KXS")).size(), 48u + 301u);
    EXPECT_EQ(ReadBytes(dir.File("kick.srv")), form->ServoCurve);
    EXPECT_EQ(Status(), form->Ok1.Caption());

    // Moved away from the saved 200, so that a load which takes the curve can be told from one
    // which does not.
    form->ServoCurve[1] = 127;
    Answer(dir.File("kick.KXS"));
    Load(2);
    EXPECT_TRUE(app.Messages.empty());
    const SampleDesc_T& a2 = form->Slots[2];
    EXPECT_EQ(a2.Header.Phase1Len, 300);
    EXPECT_EQ(a2.Header.StartPage, 3);
    // The file carries Momentary = 1, but A2 does not take it; B1 does, as the load into slot 3
    // shows.
    EXPECT_EQ(a2.Header.Momentary, 0);
    EXPECT_EQ(a2.Phase1File, dir.File("kick.KXS"));
    EXPECT_EQ(a2.ServoLoaded, 1);
    EXPECT_EQ(form->ServoCurve[1], 127);  // only A1 takes the curve
    EXPECT_EQ(form->SlotData[2].size(), 301u);
    EXPECT_EQ(Status(), form->Ok1.Caption());

    Answer(dir.File("kick.KXS"));
    Load(3);
    EXPECT_EQ(form->Slots[3].Header.Momentary, 1);
    EXPECT_TRUE(form->BMomentary.Checked());

    Answer(dir.File("kick.KXS"));
    Load(1);
    EXPECT_EQ(form->ServoCurve[1], 200);
}

TEST_F(SampleFileTest, EmptySlotOffersNoDialog) {
    // The slot holds nothing, so the handler ends before asking for a name, yet still refreshes
    // the status.
    Save(5);
    EXPECT_TRUE(app.FileDialogs.empty());
    EXPECT_EQ(Status(), form->Ok1.Caption());
}

TEST_F(SampleFileTest, SavedFromB2WritesAnEmptyCompanion) {
    Fill(4, 10);
    Answer(dir.File("b2.smp"));
    Save(4);
    EXPECT_TRUE(std::filesystem::exists(dir.File("b2.smp")));  // an extension is kept
    // Only a save from A1 puts the curve into the companion. The .srv name replaces the sample's
    // own extension, here .smp.
    EXPECT_EQ(std::filesystem::file_size(dir.File("b2.srv")), 0u);
}

TEST_F(SampleFileTest, SaveIntoAMissingFolderReportsTheError) {
    Fill(1, 10);
    Answer(dir.File("gone/x.KXS"));
    Save(1);
    EXPECT_EQ(OnlyMessage(),
              form->Fehler1.Caption() + " 2 (cannot write " + dir.File("gone/x.KXS") + ": No such file or directory)");
}

TEST_F(SampleFileTest, CancelledOrMissingFileStillRefreshes) {
    Cancel();
    Load(1);
    EXPECT_EQ(Status(), form->Ok1.Caption());
    EXPECT_TRUE(app.Messages.empty());

    // Overwrites the status left by the cancelled load, so the check below can only pass on text
    // set by this one.
    form->Status.SetPanelText(0, "x");
    Answer(dir.File("none.KXS"));
    Load(1);
    EXPECT_EQ(OnlyMessage(), form->Fehler1.Caption() + " 2");
    EXPECT_EQ(Status(), form->Fehler1.Caption() + " 2") << "a failure is no \"Ok.\"";
}

TEST_F(SampleFileTest, CompanionMovesTheSliders) {
    SampleHeader h;
    h.Phase1Len = 36 * 256 - 1;  // 36 pages: step 2
    h.TotalLen = 36 * 256;
    WriteBytes(dir.File("long.KXS"), EncodeSampleFile(h, Bytes(std::size_t(h.TotalLen), 0x40)));
    WriteBytes(dir.File("long.srv"), DistinctCurve());
    Answer(dir.File("long.KXS"));
    Load(1);
    EXPECT_TRUE(app.Messages.empty());
    EXPECT_EQ(SliderPositions(), DistinctPositions());
}

TEST_F(SampleFileTest, MissingCompanionLeavesTheCurve) {
    Fill(1, 10);
    Answer(dir.File("a.KXS"));
    Save(1);
    std::filesystem::remove(dir.File("a.srv"));
    // Changed after the save, so a curve restored from anywhere would differ from the copy taken
    // next.
    form->ServoCurve[0] = 9;
    const Bytes curve = form->ServoCurve;
    Answer(dir.File("a.KXS"));
    Load(1);
    EXPECT_EQ(form->ServoCurve, curve);
    EXPECT_EQ(form->Slots[1].ServoLoaded, 0);
}

// Every broken file: a message, and every slot and the curve as they were.
TEST_F(SampleFileTest, BrokenFilesChangeNothing) {
    Fill(1, 40, 0x31);
    Fill(3, 20, 0x33);
    SampleHeader h;
    h.Phase1Len = 10;
    h.TotalLen = 11;
    Bytes good = EncodeSampleFile(h, Bytes(11, 0x44));
    // Edits a copy, so changes do not pile up from case to case.
    auto edit = [&](auto change) {
        Bytes b = good;
        change(b);
        return b;
    };
    // Writes the value low byte first. Offset 4 holds the phase 1 length and offset 20 TotalLen;
    // 0xFFFFFF00 at offset 4 reads back as -256.
    auto put32 = [](Bytes& b, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
    };
    // Each says what is wrong with the file, not only a number.
    const std::string ioError = form->Fehler1.Caption() + " 5 (";
    const std::string foreign = "               Unkkown or not supported sample format! (";
    // The good file has 48 + 11 = 59 bytes, numbered 0 to 58. Cutting two leaves 57, and a
    // TotalLen of 12 asks for byte 59, one past the end.
    struct Case {
        const char* name;
        Bytes file;
        std::string text;
    } cases[] = {
        {"empty", {}, ioError + "the file is empty, in its signature, bytes 0 to 3)"},
        {"not a sample", Bytes(100, 'x'), foreign + "it begins with \"xxxx\", not \"KXS0\" or \"KXS1\")"},
        {"version 2", edit([](Bytes& b) { b[3] = '2'; }), foreign + "it begins with \"KXS2\", not \"KXS0\" or \"KXS1\")"},
        {"header cut", Bytes(good.begin(), good.begin() + 30),
         ioError + "the file ends after 30 bytes, in the header of A1, bytes 0 to 47)"},
        {"data cut", Bytes(good.begin(), good.end() - 2),
         ioError + "the file ends after 57 bytes, in the sound its header announces, bytes 48 to 58)"},
        {"negative length", edit([&](Bytes& b) { put32(b, 4, 0xFFFFFF00); }),
         foreign + "the header of A1: its phase 1 length is -256, expected 0 to 16777215)"},
        {"length past any module's memory", edit([&](Bytes& b) { put32(b, 4, 0x01000000); put32(b, 20, 0x01000001); }),
         form->Gross1.Caption() + " 16777217 bytes (limit 16777215 bytes)"},
        {"TotalLen past the data", edit([&](Bytes& b) { put32(b, 20, 12); }),
         ioError + "the file ends after 59 bytes, in the sound its header announces, bytes 48 to 59)"},
    };
    // A complete companion lies beside the broken sample, so a load that took the curve before
    // accepting the sample would be caught by the State() comparison.
    WriteBytes(dir.File("bad.srv"), Bytes(4096, 1));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(dir.File("bad.KXS"), c.file);
        const test::FormState before = State();
        app.Messages.clear();
        Answer(dir.File("bad.KXS"));
        Load(1);
        EXPECT_EQ(OnlyMessage(), c.text);
        EXPECT_EQ(test::Difference(State(), before), "");
        EXPECT_EQ(Status(), c.text) << "a failure is no \"Ok.\"";
    }
}

}  // namespace
}  // namespace kx
