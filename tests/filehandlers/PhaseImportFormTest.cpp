// The three "Load phase" commands on a shown window.
#include "FileFormFixture.h"
#include "files/WaveBuilder.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace kx {
namespace {

using test::Bytes;
using test::ReadBytes;
using test::WriteBytes;

// Drives the three phase-loading handlers of a shown form and checks what they leave in the slots,
// the rate boxes, the gauge and the recorded messages. A test writes its input files into the
// fixture's directory, sets the file dialog's answer and then calls the handler; the answer has to
// come first because the handler asks for it while it runs. The form and its message list live
// through a whole test, so loops that expect refusals clear app.Messages before each load. Where
// nothing may change, State() is taken before the load and compared afterwards.
class PhaseImportTest : public test::FileFormTest {
protected:
    // The phase picks both the menu row and the handler, so the two cannot disagree; a value other
    // than 1 or 2 goes to the phase 3 handler. Slots count from 1: A1, A2, B1, B2, then slot 5.
    void LoadPhase(int slot, int phase, const std::string& path) {
        Answer(path);
        TMenuItem* item = form->SlotMenuItem(slot, LoadPhaseRow(phase));
        if (phase == 1) form->POPhase1Click(item);
        else if (phase == 2) form->POPhase2Click(item);
        else form->POPhase3Click(item);
    }
    // Returns the full path, which LoadPhase takes as it is. Cases may reuse a name:
    // PhaseOneRateRule writes r.wav anew for each of its waves.
    std::string Wave(const std::string& name, test::WaveLayout layout) {
        std::string path = dir.File(name);
        WriteBytes(path, test::MakeWave(layout));
        return path;
    }
};

TEST_F(PhaseImportTest, DialogTakesItsTitleAndFilterFromTheTexts) {
    // A cancelled dialog is recorded too, so its title and filter can be checked without a file to
    // load.
    Cancel();
    form->POPhase2Click(form->SlotMenuItem(3, TSlotMenuRow::LoadPhase2));
    ASSERT_EQ(app.FileDialogs.size(), 1u);
    EXPECT_EQ(app.FileDialogs[0].Title, form->Phase2.Caption());
    EXPECT_EQ(app.FileDialogs[0].Filter, form->Filt1.Caption() + " (*.wav;*.raw;*.pcm)|*.wav;*.raw;*.pcm");
    EXPECT_EQ(app.FileDialogs[0].FileName, "");
    EXPECT_TRUE(app.Messages.empty());
}

TEST_F(PhaseImportTest, EightKilohertzWaveInA2SwitchesChannelA) {
    test::WaveLayout layout;
    layout.rate = 8000;
    // Both extremes are in the data because the import moves them inwards: 0x00 is stored as 0x01
    // and 0xFF as 0xFE, while 0x7F and 0x80 pass unchanged. That leaves 0x00 in this image only as
    // its last byte.
    layout.samples = {0x00, 0x7F, 0xFF, 0x80};
    const std::string path = Wave("low.wav", layout);
    LoadPhase(2, 1, path);
    EXPECT_TRUE(app.Messages.empty());
    const SampleDesc_T& a2 = form->Slots[2];
    EXPECT_EQ(a2.Header.Phase1Len, 4);
    // One more than the phase length, for the closing 0x00: 4 + 1 = 5.
    EXPECT_EQ(a2.Header.TotalLen, 5);
    EXPECT_EQ(a2.Phase1File, path);
    EXPECT_EQ(a2.Changed, 1);
    EXPECT_EQ(Bytes(form->SlotData[2].begin(), form->SlotData[2].begin() + 5), (Bytes{0x01, 0x7F, 0xFE, 0x80, 0x00}));
    EXPECT_TRUE(form->A8kHz.Checked());
    // The rate belongs to the channel, so a load into A2 also switches slots 1 and 5; channel B's
    // slots 3 and 4 keep theirs.
    for (int k : {1, 2, 5}) EXPECT_EQ(form->Slots[std::size_t(k)].Header.Rate8k, 1) << k;
    for (int k : {3, 4}) EXPECT_EQ(form->Slots[std::size_t(k)].Header.Rate8k, 0) << k;
}

// Phase 1 of B1: a WAV file sets the channel's rate from its own, a RAW
// file keeps the rate the slot had.
TEST_F(PhaseImportTest, PhaseOneRateRule) {
    // For the raw cases rate is 0 and serves only the trace text. 7812 counts as the 8 kHz setting
    // and 15625 as the 16 kHz one. The waves start from the opposite setting, so a load that left
    // the rate alone would fail.
    struct Case {
        bool wave;
        std::uint32_t rate;
        std::uint8_t before, after;
    } cases[] = {
        {true, 8000, 0, 1}, {true, 7812, 0, 1}, {true, 16000, 1, 0}, {true, 15625, 1, 0},
        {false, 0, 1, 1},   {false, 0, 0, 0},
    };
    WriteBytes(dir.File("plain.raw"), Bytes(20, 0x40));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.wave ? "wav " : "raw ") + std::to_string(c.rate) + " after " +
                     std::to_string(c.before));
        // Both slots of channel B get the starting rate and Sync() brings the form in line with
        // them; the assertion on B8kHz ends the test if that starting state was not reached.
        form->Slots[3].Header.Rate8k = form->Slots[4].Header.Rate8k = c.before;
        Sync();
        ASSERT_EQ(form->B8kHz.Checked(), c.before == 1);
        test::WaveLayout layout;
        layout.rate = c.rate;
        LoadPhase(3, 1, c.wave ? Wave("r.wav", layout) : dir.File("plain.raw"));
        EXPECT_TRUE(app.Messages.empty());
        EXPECT_EQ(form->Slots[3].Header.Rate8k, c.after);
        EXPECT_EQ(form->Slots[4].Header.Rate8k, c.after);
        EXPECT_EQ(form->B8kHz.Checked(), c.after == 1);
    }
}

// Replacing phase 2 or 3 frees that phase's bytes, not phase 1's.
TEST_F(PhaseImportTest, BudgetOfLaterPhases) {
    form->ModuleMemoryKnown = true;  // a module of ModuleMemorySize was found
    form->RdGrpA1.SetItemIndex(2);
    form->RdGrpA1Click(&form->RdGrpA1);
    WriteBytes(dir.File("p1.raw"), Bytes(10, 0x40));
    WriteBytes(dir.File("p2.raw"), Bytes(1000, 0x40));
    WriteBytes(dir.File("p3.raw"), Bytes(500, 0x40));
    LoadPhase(1, 1, dir.File("p1.raw"));
    LoadPhase(1, 2, dir.File("p2.raw"));
    LoadPhase(1, 3, dir.File("p3.raw"));
    // Each of the three phases brings one byte beyond its samples: 10 + 1000 + 500 + 3 = 1513.
    ASSERT_EQ(form->Slots[1].Header.TotalLen, 1513);
    // Phase 2 may grow to fill the memory exactly; then phase 3 may only be
    // replaced by as many bytes as it holds.
    const std::int64_t room = form->ModuleMemorySize - 768 - 1513 + 1000;
    // With this file the slot's total becomes 10 + room + 500 + 3, which is exactly
    // ModuleMemorySize - 768.
    WriteBytes(dir.File("p2big.raw"), Bytes(std::size_t(room), 0x40));
    WriteBytes(dir.File("p2over.raw"), Bytes(std::size_t(room + 1), 0x40));
    WriteBytes(dir.File("p3over.raw"), Bytes(501, 0x40));
    // The steps build on each other and must keep their order: p3over.raw, only one byte longer
    // than the phase it replaces, is refused because p2big.raw has used up the room before it.
    struct Step {
        int phase;
        const char* file;
        bool loads;
    } steps[] = {
        {2, "p2over.raw", false}, {2, "p2big.raw", true}, {3, "p3over.raw", false}, {3, "p3.raw", true},
    };
    for (const auto& st : steps) {
        SCOPED_TRACE(st.file);
        app.Messages.clear();
        LoadPhase(1, st.phase, dir.File(st.file));
        const bool refused = !app.Messages.empty() && app.Messages.front().Text == form->Flash1.Caption();
        EXPECT_EQ(refused, !st.loads);
        const SampleDesc_T& a1 = form->Slots[1];
        // After a refusal the slot must still name the earlier file: p2.raw in the first step,
        // p3.raw in the third.
        EXPECT_EQ(st.phase == 2 ? a1.Phase2File : a1.Phase3File,
                  dir.File(st.loads ? st.file : st.phase == 2 ? "p2.raw" : "p3.raw"));
    }
}

TEST_F(PhaseImportTest, LaterPhasesChangeNoRate) {
    form->RdGrpA1.SetItemIndex(2);
    form->RdGrpA1Click(&form->RdGrpA1);
    Fill(1, 10);
    test::WaveLayout layout;
    layout.rate = 8000;
    LoadPhase(1, 2, Wave("p2.wav", layout));
    EXPECT_TRUE(app.Messages.empty());
    // The new length proves that the wave was really loaded, so the unchanged rate below is not
    // just the result of a refusal.
    EXPECT_EQ(form->Slots[1].Header.Phase2Len, 3);
    EXPECT_EQ(form->Slots[1].Header.Rate8k, 0);
    EXPECT_TRUE(form->A16kHz.Checked());
}

TEST_F(PhaseImportTest, RefusalsShowTheirTextAndChangeNothing) {
    form->ModuleMemoryKnown = true;
    // The filled slots enter the sum for huge.raw and give every refusal something it could
    // damage. Slot 4 is the target, so its 50 bytes count as freed.
    Fill(1, 100);
    Fill(4, 50);
    test::WaveLayout rate;
    rate.rate = 22050;
    test::WaveLayout stereo;
    stereo.channels = 2;
    test::WaveLayout list;
    list.otherChunk = "LIST";
    test::WaveLayout float32;
    float32.tag = 3;
    test::WaveLayout bits16;
    bits16.bits = 16;
    test::WaveLayout cutData;
    cutData.announced = 500;
    WriteBytes(dir.File("song.mp3"), Bytes{1, 2, 3});
    // The upper-case extension is accepted as a wave, since the refusal is about the content and
    // not the extension. The file is long enough to be read and judged, whereas the four bytes of
    // tiny.wav end in a read error.
    WriteBytes(dir.File("TONE.WAV"), Bytes(5000, 0x40));
    WriteBytes(dir.File("tiny.wav"), Bytes{'R', 'I', 'F', 'F'});
    // 768 + 101 + 51 - 50 + n: one byte over.
    WriteBytes(dir.File("huge.raw"), Bytes(std::size_t(form->ModuleMemorySize - 870 + 1), 0x40));
    // The numbers in the I/O texts are errno values: 2 (ENOENT) for the missing file, 5 (EIO) for
    // files that end too early.
    struct Case {
        std::string file;
        std::string text;
    } cases[] = {
        {"song.mp3", "Unknown file extension!   "},
        {"missing.wav", "     I/O error: 2"},
        {Wave("fast.wav", rate), "      Wrong sample rate: 22050Sps!"},
        {Wave("stereo.wav", stereo), "         Only mono samples supported!        "},
        {Wave("list.wav", list), "   Unkown file format!   "},
        {Wave("float.wav", float32), "    No PCM format!    "},
        {Wave("16bit.wav", bits16), "        Only 8-bit samples supported!         "},
        {Wave("cut.wav", cutData), "     I/O error: 5"},
        {"tiny.wav", "     I/O error: 5"},
        {"TONE.WAV", "     No wave file!     "},
        {"huge.raw", "Memory limit reached!          "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const test::FormState before = State();
        app.Messages.clear();
        // A sound that could be converted is offered so first; declined, it
        // gets its refusal.
        app.MessageAnswers = {1};
        // Names with a slash come from Wave() and are full paths already; bare names are placed in
        // the test's directory here.
        LoadPhase(4, 1, c.file.find('/') == std::string::npos ? dir.File(c.file) : c.file);
        ASSERT_FALSE(app.Messages.empty());
        // Two messages mean that the offer to convert came first. It is removed so that
        // OnlyMessage() sees the refusal alone.
        if (app.Messages.size() == 2) {
            EXPECT_EQ(app.Messages[0].Type, TMsgDlgType::mtConfirmation);
            app.Messages.erase(app.Messages.begin());
        }
        EXPECT_EQ(OnlyMessage(), c.text);
        EXPECT_EQ(test::Difference(State(), before), "");
        app.MessageAnswers.clear();
    }
}

TEST_F(PhaseImportTest, NoWaveFileUsesTheToolkitsOwnBox) {
    WriteBytes(dir.File("x.wav"), Bytes(64, 0x20));
    LoadPhase(1, 1, dir.File("x.wav"));
    ASSERT_EQ(app.Messages.size(), 1u);
    // This box has neither a caption nor button captions of its own, unlike the refusal of the
    // .mp3 further down.
    EXPECT_EQ(app.Messages[0].Caption, "");
    EXPECT_TRUE(app.Messages[0].ButtonCaptions.empty());
    EXPECT_EQ(app.Messages[0].Type, TMsgDlgType::mtError);

    app.Messages.clear();
    LoadPhase(1, 1, dir.File("x.mp3"));
    ASSERT_EQ(app.Messages.size(), 1u);
    EXPECT_FALSE(app.Messages[0].ButtonCaptions.empty());  // through ShowMessageDialog
}

// An empty raw file is neither reported nor stored as a phase of length zero, unlike a wave that
// ends too early, which gives an I/O error.
TEST_F(PhaseImportTest, EmptyRawFileLoadsNothingSilently) {
    WriteBytes(dir.File("empty.raw"), {});
    const test::FormState before = State();
    LoadPhase(3, 1, dir.File("empty.raw"));
    EXPECT_TRUE(app.Messages.empty());
    EXPECT_EQ(test::Difference(State(), before), "");
}

// Two rules refuse a phase: the room the import keeps (768 bytes beside
// every slot's TotalLen) and the download's placement, which would begin A2
// past the memory's end behind an A1 that the room alone still takes.
TEST_F(PhaseImportTest, BudgetCountsEverySlotAndFreesTheReplacedPhase) {
    form->ModuleMemoryKnown = true;
    const std::int64_t mem = form->ModuleMemorySize;
    Fill(2, 1000);  // TotalLen 1001
    const std::int64_t room = mem - 768 - 1001;
    // A1's image must end before A2's block, the last one: A2 then ends on
    // the memory's last byte but one.
    const std::int64_t placed = mem - 4096 - 2;
    // With 1 MiB of memory, room is 1048576 - 768 - 1001 = 1046807 and placed is 1048576 - 4098 =
    // 1044478, so the placement is the tighter rule here by 2329 bytes.
    struct Case { const char* what; std::int64_t n; bool loads; };
    const Case cases[] = {
        {"one byte over the room", room + 1, false},
        {"the room, but A2 would begin at the memory's end", room, false},
        {"one byte more than the placement takes", placed + 1, false},
        {"what the placement takes", placed, true},
    };
    // Looks through all messages, so another notice ahead of the refusal cannot hide it.
    auto refused = [&] {
        for (const auto& m : app.Messages)
            if (m.Text == form->Flash1.Caption()) return true;
        return false;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(dir.File("a1.raw"), Bytes(std::size_t(c.n), 0x40));
        app.Messages.clear();
        LoadPhase(1, 1, dir.File("a1.raw"));
        EXPECT_EQ(refused(), !c.loads);
        // A1 stays empty through the three refusals. Only the last case fills it, and the checks
        // after the loop depend on that.
        EXPECT_EQ(form->Slots[1].Header.Phase1Len, c.loads ? c.n : 0);
    }
    // Exactly full: the gauge agrees, without its notice.
    EXPECT_EQ(form->Gauge.Progress(), 100);
    EXPECT_TRUE(app.Messages.empty());
    EXPECT_EQ(form->ProgGroup.Caption(), "     Memory usage: 1024kB");

    // Replacing A2's phase frees its 1000 bytes, and the room binds again:
    // 768 bytes are kept beside A1's image and A2's new one.
    const std::int64_t a2room = mem - 768 - (placed + 1) - 1;
    // With 1 MiB, a2room is 1048576 - 768 - 1044479 - 1 = 3328. The final 1 is what remains of
    // A2's TotalLen of 1001 once its 1000 bytes are freed. The refused size goes first, so it
    // meets the old phase still in place.
    for (const std::int64_t n : {a2room + 1, a2room}) {
        SCOPED_TRACE(n);
        WriteBytes(dir.File("a2.raw"), Bytes(std::size_t(n), 0x40));
        app.Messages.clear();
        LoadPhase(2, 1, dir.File("a2.raw"));
        EXPECT_EQ(refused(), n > a2room);
        EXPECT_EQ(form->Slots[2].Header.Phase1Len, n > a2room ? 1000 : n);
    }
}

// One memory for every import: a phase of 3 MiB loads while no module is
// found, as a sample of 3 MiB does, and is refused once a 1 MiB module is.
TEST_F(PhaseImportTest, WithoutAModuleEveryImportIsMeasuredAgainstSixteenMiB) {
    constexpr std::size_t k3MiB = 3 << 20;
    WriteBytes(dir.File("long.raw"), Bytes(k3MiB, 0x40));
    test::WaveLayout wave;
    wave.samples = Bytes(k3MiB, 0x50);
    const std::string longWave = Wave("long.wav", wave);
    // 16777216 - 768 = 16776448 bytes are the most an otherwise empty form takes; over16.raw has
    // one more.
    const std::int64_t sixteen = (16 << 20) - 768;
    WriteBytes(dir.File("over16.raw"), Bytes(std::size_t(sixteen + 1), 0x40));
    struct Case { const char* file; bool known; bool loads; };
    const Case cases[] = {
        {"long.raw", false, true}, {"long.wav", false, true}, {"over16.raw", false, false},
        {"long.raw", true, false}, {"long.wav", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.known ? " with a 1 MiB module" : " without a module"));
        // Every case loads into B1, so all slots are emptied first to keep an earlier load out of
        // the sum. The clear handler is told its slot by the sender's Tag, so a local menu item
        // will do.
        for (int k = 1; k <= kSlotCount; ++k) {
            TMenuItem clear("clear");
            clear.Tag = k;
            form->POClearClick(&clear);
        }
        // The size is 1 MiB in every case, known or not. A budget that ignored ModuleMemoryKnown
        // would therefore refuse the 3 MiB files in the first two cases.
        form->ModuleMemoryKnown = c.known;
        form->ModuleMemorySize = 1 << 20;
        app.Messages.clear();
        LoadPhase(3, 1, dir.File(c.file));
        bool refused = false;
        for (const auto& m : app.Messages) refused = refused || m.Text == form->Flash1.Caption();
        EXPECT_EQ(refused, !c.loads);
        EXPECT_EQ(form->Slots[3].Phase1File, c.loads ? dir.File(c.file) : "");
    }
}

TEST_F(PhaseImportTest, CompanionCurveOnlyForA1ButMarkedForAnySlot) {
    WriteBytes(dir.File("horn.raw"), Bytes(600, 0x40));
    // The companion is found by the sample's base name. It is deliberately shorter than the curve,
    // to show what happens to the entries it does not cover.
    WriteBytes(dir.File("horn.srv"), Bytes{10, 20, 30});
    const Bytes curveBefore = form->ServoCurve;

    LoadPhase(3, 1, dir.File("horn.raw"));
    EXPECT_EQ(form->Slots[3].ServoLoaded, 1);
    EXPECT_EQ(form->ServoCurve, curveBefore);

    LoadPhase(1, 1, dir.File("horn.raw"));
    EXPECT_EQ(form->Slots[1].ServoLoaded, 1);
    EXPECT_EQ(form->ServoCurve[0], 10);
    EXPECT_EQ(form->ServoCurve[2], 30);
    // Three bytes replace entries 0 to 2; from entry 3 on the curve keeps its values.
    EXPECT_EQ(form->ServoCurve[3], curveBefore[3]);
    EXPECT_TRUE(app.Messages.empty());
}

// A socket exists but cannot be opened, even by root.
TEST_F(PhaseImportTest, CompanionThatCannotBeOpened) {
    WriteBytes(dir.File("horn.raw"), Bytes(600, 0x40));
    const std::string socketPath = dir.File("horn.srv");
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // sun_path is a fixed array. The strict comparison leaves room for the zero that strcpy
    // appends, and a directory path that is too long stops the test before the copy.
    ASSERT_LT(socketPath.size(), sizeof addr.sun_path);
    std::strcpy(addr.sun_path, socketPath.c_str());
    // bind() is what creates horn.srv in the file system; the entry stays there after close().
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    const Bytes curveBefore = form->ServoCurve;
    LoadPhase(1, 1, dir.File("horn.raw"));
    ::close(fd);
    // Opening a socket as a file fails with ENXIO. The phase itself is kept with its 600 bytes;
    // only the curve and its mark stay as they were.
    EXPECT_EQ(OnlyMessage(), form->Fehler1.Caption() + " " + std::to_string(ENXIO));
    EXPECT_EQ(form->Slots[1].Header.Phase1Len, 600);
    EXPECT_EQ(form->Slots[1].ServoLoaded, 0);
    EXPECT_EQ(form->ServoCurve, curveBefore);
}

TEST_F(PhaseImportTest, CompanionMovesTheSliders) {
    // 9215 samples and the end byte make 9216 bytes, exactly 36 pages of 256.
    WriteBytes(dir.File("long.raw"), Bytes(36 * 256 - 1, 0x40));  // 36 pages: step 2
    WriteBytes(dir.File("long.srv"), DistinctCurve());
    LoadPhase(1, 1, dir.File("long.raw"));
    EXPECT_TRUE(app.Messages.empty());
    EXPECT_EQ(SliderPositions(), DistinctPositions());
}

TEST_F(PhaseImportTest, CancelledDialogChangesNothing) {
    // With content in the slot, a handler that emptied it before asking for a file would show up
    // in the comparison.
    Fill(1, 10);
    const test::FormState before = State();
    Cancel();
    form->POPhase1Click(form->SlotMenuItem(1, TSlotMenuRow::LoadPhase1));
    EXPECT_TRUE(app.Messages.empty());
    EXPECT_EQ(test::Difference(State(), before), "");
}

}  // namespace
}  // namespace kx
