// "Save Project" and "Load Project" on a shown window.
#include "FileFormFixture.h"
#include "files/ProjectFile.h"

#include <algorithm>
#include <filesystem>

namespace kx {
namespace {

using test::Bytes;
using test::ReadBytes;
using test::WriteBytes;

class ProjectFileTest : public test::FileFormTest {
protected:
    void Save() { form->MISaveAsClick(&form->MISaveAs); }  // under the name answered
    void Load() { form->Projektladen1Click(&form->Projektladen1); }
};

TEST_F(ProjectFileTest, SavedAndLoadedBackWithGeneratedNames) {
    Fill(1, 1802, 0x11);
    Fill(4, 99, 0x44);
    form->Slots[1].Header.Momentary = 1;
    form->ServoCurve[7] = 250;
    Sync();
    Answer(dir.File("show.final.KXP"));
    Save();
    ASSERT_EQ(app.FileDialogs.size(), 1u);
    EXPECT_EQ(app.FileDialogs[0].Title, form->Speicher5.Caption());
    EXPECT_EQ(app.FileDialogs[0].Filter, form->Filt3.Caption() + " (*.KXP) |*.KXP");
    EXPECT_EQ(ReadBytes(dir.File("show.final.KXP")).size(), 4336u + 1803u + 100u);
    const test::FormState saved = State();

    // Change everything, then load.
    Fill(1, 5, 0x66);
    Fill(4, 0);
    form->ServoCurve[7] = 127;
    Answer(dir.File("show.final.KXP"));
    Load();
    EXPECT_TRUE(app.Messages.empty());
    for (int k = 1; k <= kSlotCount; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(form->Slots[std::size_t(k)].Header, saved.Slots[std::size_t(k)].Header);
        Bytes data = form->SlotData[std::size_t(k)];
        data.resize(std::size_t(form->Slots[std::size_t(k)].Header.TotalLen));
        Bytes want = saved.Slots[std::size_t(k)].Data;
        want.resize(data.size());
        EXPECT_EQ(data, want);
    }
    EXPECT_EQ(form->Slots[4].Phase1File, "show 4.KXS");
    EXPECT_EQ(form->Slots[4].Phase2File, "");
    EXPECT_EQ(form->ServoCurve[7], 250);
    EXPECT_EQ(Status(), form->Ok1.Caption());
}

TEST_F(ProjectFileTest, LoadMovesTheSliders) {
    std::array<ProjectSlot, kSlotCount> slots;
    SampleHeader a1;
    a1.Phase1Len = 36 * 256 - 1;  // 36 pages: step 2
    a1.TotalLen = 36 * 256;
    const Bytes image(std::size_t(a1.TotalLen), 0x40);
    slots[0] = {a1, image};
    WriteBytes(dir.File("sliders.KXP"), EncodeProjectFile(slots, DistinctCurve()));
    Answer(dir.File("sliders.KXP"));
    Load();
    EXPECT_TRUE(app.Messages.empty());
    EXPECT_EQ(SliderPositions(), DistinctPositions());
}

// Files of the earlier layout (the curve is 4096 bytes whatever A1's size)
// load and save: one whose A1 fits in 1 MiB comes back byte for byte; one
// with a 2 MiB A1 gets a byte for each further page, the curve's last, as
// those pages were sent, and the sliders past 1 MiB read from it.
// Save writes a project that has its file there, with no dialog; without
// one it asks; Save As always asks and the project moves to the new file.
TEST_F(ProjectFileTest, SaveWritesInPlaceSaveAsAsks) {
    Fill(1, 100, 0x11);
    Sync();
    Answer(dir.File("first.KXP"));
    form->Projektspeichern1.Click();
    ASSERT_EQ(app.FileDialogs.size(), 1u) << "no file yet: the dialog";
    ASSERT_EQ(ReadBytes(dir.File("first.KXP")).size(), 4336u + 101u);

    Fill(1, 200, 0x22);
    Sync();
    form->Projektspeichern1.Click();
    EXPECT_EQ(app.FileDialogs.size(), 1u) << "in place: no dialog";
    EXPECT_EQ(ReadBytes(dir.File("first.KXP")).size(), 4336u + 201u);
    EXPECT_EQ(Status(), form->Ok1.Caption());

    Fill(1, 300, 0x33);
    Sync();
    Answer(dir.File("second.KXP"));
    form->MISaveAs.Click();
    ASSERT_EQ(app.FileDialogs.size(), 2u);
    EXPECT_EQ(app.FileDialogs[1].FileName, "first.KXP") << "Save As starts from the project's name";
    EXPECT_EQ(ReadBytes(dir.File("second.KXP")).size(), 4336u + 301u);
    EXPECT_EQ(ReadBytes(dir.File("first.KXP")).size(), 4336u + 201u) << "the old file stays";
    EXPECT_EQ(form->ProjectPath, dir.File("second.KXP"));

    // A Save As cancelled writes nothing and keeps the project's file.
    Fill(1, 400, 0x44);
    Sync();
    app.FileAnswers.push_back(std::nullopt);
    form->MISaveAs.Click();
    EXPECT_EQ(ReadBytes(dir.File("second.KXP")).size(), 4336u + 301u);
    EXPECT_EQ(form->ProjectPath, dir.File("second.KXP"));
}

TEST_F(ProjectFileTest, EarlierFilesLoadAndSaveAsTheyWere) {
    for (std::int32_t a1Total : {1 << 20, 2 << 20}) {
        SCOPED_TRACE(a1Total);
        Bytes old;
        for (int k = 1; k <= kSlotCount; ++k) {
            SampleHeader h;
            if (k == 1) {
                h.Phase1Len = a1Total - 1;
                h.TotalLen = a1Total;
            }
            const auto raw = EncodeSampleHeader(h);
            old.insert(old.end(), raw.begin(), raw.end());
            if (k == 1) {
                old.insert(old.end(), std::size_t(a1Total - 1), 0x40);
                old.push_back(0x00);
            }
        }
        const std::size_t curveAt = old.size();
        for (int i = 0; i < 4096; ++i) old.push_back(std::uint8_t(20 + i % 200));
        WriteBytes(dir.File("old.KXP"), old);
        Answer(dir.File("old.KXP"));
        Load();
        for (const auto& m : app.Messages)  // the budget's note on a 1 MiB module may come
            EXPECT_NE(m.Type, TMsgDlgType::mtError) << m.Text;
        app.Messages.clear();
        Answer(dir.File("again.KXP"));
        Save();
        const Bytes again = ReadBytes(dir.File("again.KXP"));
        if (a1Total <= (1 << 20)) {
            EXPECT_EQ(again, old);
            continue;
        }
        const std::size_t pages = std::size_t(a1Total) / 256;
        ASSERT_EQ(again.size(), curveAt + pages);
        EXPECT_TRUE(std::equal(old.begin(), old.end(), again.begin()));
        for (std::size_t p = 4096; p < pages; ++p) ASSERT_EQ(again[curveAt + p], old.back()) << p;
        EXPECT_EQ(form->ServoSlider(19)->Position(), 127 - int(old.back()));
    }
}

TEST_F(ProjectFileTest, NameWithoutExtensionGetsKxp) {
    Answer(dir.File("live"));
    Save();
    EXPECT_EQ(std::filesystem::file_size(dir.File("live.KXP")), 4336u);
    // The dialog knows the extension, so its overwrite question is about
    // the file that is written.
    EXPECT_EQ(app.FileDialogs.back().DefaultExt, "KXP");
}

TEST_F(ProjectFileTest, DialogsStartInTheFolderLastUsedForProjects) {
    std::filesystem::create_directory(dir.File("shows"));
    Answer(dir.File("shows/a.KXP"));
    Save();
    Answer(dir.File("shows/a.KXP"));
    Load();
    ASSERT_EQ(app.FileDialogs.size(), 2u);
    EXPECT_EQ(app.FileDialogs[1].InitialDir, dir.File("shows"));
    // Samples have no folder of their own yet: they start where the
    // project in use is. The project's folder is kept across runs.
    TMenuItem item("Load");
    item.Tag = 2;
    Cancel();
    form->POLoadClick(&item);
    EXPECT_EQ(app.FileDialogs.back().InitialDir, dir.File("shows"));
    form->Close();
    form = std::make_unique<TMainForm>(app, TFormEnvironment{dir.Path()});
    form->FormShow();
    Cancel();
    Load();
    EXPECT_EQ(app.FileDialogs.back().InitialDir, dir.File("shows"));
}

TEST_F(ProjectFileTest, CancelledLoadStillRefreshesEverySlot) {
    form->Status.SetPanelText(0, "x");
    Cancel();
    Load();
    EXPECT_EQ(Status(), form->Ok1.Caption());
    EXPECT_TRUE(app.Messages.empty());
}

TEST_F(ProjectFileTest, BrokenProjectsChangeNothing) {
    Fill(2, 30, 0x22);
    form->ServoCurve[3] = 3;
    std::array<ProjectSlot, kSlotCount> slots;
    SampleHeader one;
    one.Phase1Len = 2;
    one.TotalLen = 3;
    Bytes image{0x40, 0x41, 0x00};
    for (auto& s : slots) s = {one, image};
    const Bytes good = EncodeProjectFile(slots, Bytes(4096, 200));
    // Each says what is wrong with the file, not only a number.
    const std::string ioError = form->Fehler1.Caption() + " 5 (";
    const std::string foreign = "               Unkkown or not supported sample format! (";
    Bytes badThird = good;
    badThird[2 * 51 + 23] = 0x7F;  // slot B1's TotalLen far above any module
    struct Case {
        const char* name;
        Bytes file;
        std::string text;
    } cases[] = {
        {"empty", {}, ioError + "the file is empty, in its signature, bytes 0 to 3)"},
        {"foreign", Bytes(5000, 'z'), foreign + "it begins with \"zzzz\", not \"KXS0\" or \"KXS1\")"},
        {"curve cut", Bytes(good.begin(), good.end() - 100),
         ioError + "the file ends after 4251 bytes, in the servo curve, bytes 255 to 4350)"},
        {"cut inside slot 4", Bytes(good.begin(), good.begin() + 3 * 51 + 20),
         ioError + "the file ends after 173 bytes, in the header of B2, bytes 153 to 200)"},
        {"slot 3 too long", badThird, form->Gross1.Caption() + " 2130706435 bytes (limit 16777215 bytes)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(dir.File("bad.KXP"), c.file);
        const test::FormState before = State();
        app.Messages.clear();
        form->A1Group.SetCaption("stale");  // a refresh rebuilds it
        Answer(dir.File("bad.KXP"));
        Load();
        EXPECT_EQ(OnlyMessage(), c.text);
        EXPECT_EQ(test::Difference(State(), before), "");
        const bool refreshed = c.text.rfind(foreign, 0) != 0;
        EXPECT_EQ(form->A1Group.Caption() == "stale", !refreshed);
        // A failed load keeps its message in the status bar, refreshed or not.
        EXPECT_EQ(Status(), c.text);
    }
}

// A slot must fit the memory of the module found on the port, or, with none
// found, the most any module can have; a project that does not is refused
// whole, with its size and the limit, and changes nothing.
TEST_F(ProjectFileTest, ProjectsLargerThanTheModuleAreRefused) {
    constexpr std::int32_t kMiB = 1 << 20;
    struct Case {
        const char* name;
        bool moduleKnown;
        std::int32_t moduleMemory;
        std::int32_t b1Total;
        std::int64_t limit;  // 0: loads
    } cases[] = {
        {"1 MiB module, 2 MiB slot", true, kMiB, 2 * kMiB + 1, kMiB - 1},
        {"1 MiB module, its whole memory", true, kMiB, kMiB, kMiB - 1},
        {"1 MiB module, one byte less", true, kMiB, kMiB - 1, 0},
        {"no module, 2 MiB slot", false, kMiB, 2 * kMiB + 1, 0},
        {"no module, 16 MiB", false, kMiB, 16 * kMiB, 16 * kMiB - 1},
        // the largest length the header's 24-bit field holds
        {"16 MiB module, one byte less than its memory", true, 16 * kMiB, 16 * kMiB - 1, 0},
        {"16 MiB module, its whole memory", true, 16 * kMiB, 16 * kMiB, 16 * kMiB - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fill(2, 30, 0x22);
        form->ModuleMemoryKnown = c.moduleKnown;
        form->ModuleMemorySize = c.moduleMemory;
        std::array<ProjectSlot, kSlotCount> slots{};
        SampleHeader big;
        big.Phase1Len = c.b1Total - 1;
        big.TotalLen = c.b1Total;
        Bytes image(std::size_t(c.b1Total), 0x41);
        image.back() = 0x00;
        slots[2] = {big, image};
        Bytes file = EncodeProjectFile(slots, Bytes(4096, 127));
        if (c.limit != 0) file.resize(48 * 3 + 20);  // the header alone already tells
        WriteBytes(dir.File("big.KXP"), file);
        std::vector<std::uint8_t>().swap(image);
        std::vector<std::uint8_t>().swap(file);

        const test::FormState before = State();
        app.Messages.clear();
        Answer(dir.File("big.KXP"));
        Load();
        std::vector<std::string> errors;  // the budget's notes may come besides
        for (const auto& m : app.Messages)
            if (m.Type == TMsgDlgType::mtError) errors.push_back(m.Text);
        if (c.limit == 0) {
            EXPECT_TRUE(errors.empty());
            EXPECT_EQ(form->Slots[3].Header.TotalLen, c.b1Total);
        } else {
            EXPECT_EQ(errors, std::vector<std::string>{form->Gross1.Caption() + " " + std::to_string(c.b1Total) +
                                                       " bytes (limit " + std::to_string(c.limit) + " bytes)"});
            EXPECT_EQ(test::Difference(State(), before), "");
            if (!errors.empty()) {
                EXPECT_EQ(Status(), errors.front());
            }
        }
    }
}

}  // namespace
}  // namespace kx
