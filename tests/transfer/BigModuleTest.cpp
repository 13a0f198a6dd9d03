// A module of 16 MiB, the most the commands address, against kxvaze-sim:
// its size is taken, a project of several MiB goes down and comes back the
// same, and one too large for a smaller module is refused.
#include "TransferFixture.h"
#include "support/ProjectWriter.h"
#include "files/ProjectFile.h"
#include "link/DownloadPlan.h"
#include "model/ServoCurve.h"

#include <algorithm>
#include <fstream>

namespace kx::test {
namespace {

constexpr std::int32_t kMiB = 1 << 20;


TEST_F(TransferTest, SixteenMiBModuleTakesAProjectOfSeveralMiBAndGivesItBack) {
    StartSim({"--memory", "16777216"});
    OpenForm(true);
    EXPECT_EQ(form->ModuleMemorySize, 16 * kMiB);

    // A2 and B2 of several MiB, B1 in three phases; A1 and A3 small (A1's
    // first byte of every block carries the servo curve).
    TestProject big;
    big.Slots[0] = OnePhase(1000, 1);
    big.Slots[1] = OnePhase(3 * kMiB + 5, 2);
    big.Slots[2] = ThreePhases(2 * kMiB / 3, 2 * kMiB / 3, 2 * kMiB / 3, 3);
    big.Slots[3] = OnePhase(kMiB + 77, 4);
    WriteProject(dir.File("big.KXP"), big);
    app.FileAnswers.push_back(dir.File("big.KXP"));
    form->Projektladen1Click(&form->Projektladen1);
    ASSERT_TRUE(MessageTexts().empty());
    // About 6 MiB of 16: the budget counts whole blocks.
    EXPECT_EQ(form->Gauge.Progress(), 38);

    form->DownLoadClick(nullptr);
    ASSERT_TRUE(MessageTexts().empty());
    EXPECT_EQ(form->Slots[2].Header.StartPage, 0x10);
    for (int k = 1; k <= kSlotCount; ++k) {
        TMenuItem clear("clear");
        clear.Tag = k;
        form->POClearClick(&clear);
    }
    form->SteuerSchalt.SetChecked(true);  // so that A3 is read back as well
    form->MIUploadallClick(nullptr);
    EXPECT_TRUE(MessageTexts().empty());
    for (int k = 1; k <= kSlotCount; ++k) {
        SCOPED_TRACE(k);
        const SampleHeader& got = form->Slots[k].Header;
        const SampleHeader& sent = big.Slots[std::size_t(k - 1)].Header;
        EXPECT_EQ(got.TotalLen, sent.TotalLen);
        EXPECT_EQ(got.Phase1Len, sent.Phase1Len);
        EXPECT_EQ(got.ThreePhases, sent.ThreePhases);
        if (k == 1) continue;  // its block starts hold the curve
        const Bytes& data = form->SlotData[k];
        const Bytes& image = big.Slots[std::size_t(k - 1)].Image;
        ASSERT_GE(data.size(), image.size());
        EXPECT_TRUE(std::equal(image.begin(), image.end(), data.begin()));
    }
}

TEST_F(TransferTest, ProjectTooLargeForTheModuleFoundChangesNothing) {
    StartSim({"--memory", "1048576"});
    OpenForm(true);
    Fill(2, 500, 0x33);
    TestProject big;
    big.Slots[3] = OnePhase(2 * kMiB, 4);
    WriteProject(dir.File("big.KXP"), big);
    app.FileAnswers.push_back(dir.File("big.KXP"));
    const Bytes a2 = form->SlotData[2];
    form->Projektladen1Click(&form->Projektladen1);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{form->Gross1.Caption() +
                                                       " 2097153 bytes (limit 1048575 bytes)"});
    EXPECT_EQ(form->SlotData[2], a2);
    EXPECT_EQ(form->Slots[2].Header.TotalLen, 501);
    EXPECT_EQ(form->Slots[4].Header.TotalLen, 0);
}

// Every slot header the module received, from the simulator's trace.
std::vector<SlotHeaderFields> HeadersIn(const std::vector<TraceEntry>& trace) {
    std::vector<SlotHeaderFields> out;
    for (const auto& e : trace)
        if (e.Rx && e.Bytes.size() == std::size_t(kSlotHeaderSize))
            if (auto h = DecodeSlotHeader(e.Bytes)) out.push_back(*h);
    return out;
}

// Slot A1's length and first block as the module holds them, read through
// a raw port (the form's port is closed first).
struct HeldA1 {
    int StartPage = -1;
    std::int32_t Length = -1;
    Bytes FirstBlock;
};
HeldA1 ReadA1(const std::string& portPath) {
    HeldA1 held;
    TRawPort raw(portPath);
    if (!raw.IsOpen()) return held;
    raw.Write({kSlotRead, 0x00});
    const Bytes reply = raw.Read(kSlotReadReplySize, 10000);
    if (auto r = DecodeSlotRead(reply)) {
        held.StartPage = r->StartPage;
        held.Length = r->Length;
    }
    raw.Write({kBlockRequest});
    const Bytes frame = raw.Read(kBlockFrameSize, 10000);
    if (frame.size() == std::size_t(kBlockFrameSize)) held.FirstBlock.assign(frame.begin() + 2, frame.end());
    raw.Write({kReadEnd});
    return held;
}

// The borders of a 16 MiB module: slot A1 ending 1 byte, 1 page and 1 block
// before 16 MiB, at it and past it, and a later slot that would begin on
// page 65536. No header may carry a page or length its field cannot hold
// (page 65536 went out as page 0 and wrote over A1's first byte; a length
// of 16 MiB went out as 0), and whatever is lost is said.
constexpr std::int64_t k16MiB = 16 * kMiB;
struct BorderCase {
    const char* what;  // the test's name
    std::int64_t a1TotalLen;
    bool a2HasData;
    std::int32_t a1Kept;  // TotalLen of A1 afterwards
    bool lost;
};
void PrintTo(const BorderCase& c, std::ostream* os) { *os << c.what; }
// One test per border: each runs a download of about 16 MiB.
class SixteenMiBBorders : public TransferTest, public ::testing::WithParamInterface<BorderCase> {};

TEST_P(SixteenMiBBorders, NeitherWrapNorLoseDataSilently) {
    const BorderCase& c = GetParam();
    StartSim({"--memory", "16777216"});
    OpenForm(true);
    ASSERT_EQ(form->ModuleMemorySize, k16MiB);
    const TestSlot a1 = OnePhase(int(c.a1TotalLen - 1), 1);
    form->Slots[1].Header = a1.Header;
    form->SlotData[1] = a1.Image;
    for (int k = 2; k <= kSlotCount; ++k) Clear(k);
    if (c.a2HasData) Fill(2, 300);
    form->ServoCurve.assign(4096, 127);
    form->ServoCurve[0] = 90;
    const SlotDataPlan sent = PlanSlotData(form->SlotData[1], false, form->ServoCurve, 0, k16MiB);

    form->DownLoadClick(nullptr);

    const std::vector<std::string> errors = ErrorTexts();
    if (c.lost) {
        EXPECT_EQ(errors, std::vector<std::string>{form->Flash1.Caption()});
        ExpectEndState(form->Flash1.Caption());
    } else {
        EXPECT_TRUE(errors.empty()) << errors.front();
        ExpectEndState();
    }
    EXPECT_EQ(form->Slots[1].Header.TotalLen, c.a1Kept);
    EXPECT_EQ(form->Slots[2].Header.TotalLen, 0);

    form->Serial1->SetActive(false);
    const HeldA1 held = ReadA1(portPath);
    EXPECT_EQ(held.StartPage, 0);
    EXPECT_EQ(held.Length, c.a1Kept);
    EXPECT_EQ(held.FirstBlock.size(), 256u);
    if (held.FirstBlock.size() == 256u) {
        EXPECT_EQ(held.FirstBlock[0], 90);  // the servo byte, not an end byte from a wrapped page
        EXPECT_TRUE(std::equal(held.FirstBlock.begin(), held.FirstBlock.end(), sent.Bytes.begin()));
    }

    sim->Stop();
    const auto headers = HeadersIn(ReadTrace(TracePath()));
    ASSERT_FALSE(headers.empty());
    for (const auto& fields : headers) {
        EXPECT_EQ(fields.SlotCode, 0) << "only A1 begins inside the memory";
        EXPECT_EQ(fields.StartPage, 0);
        EXPECT_NE(fields.Length, 0);
    }
    EXPECT_EQ(headers.back().Length, c.a1Kept);
}

INSTANTIATE_TEST_SUITE_P(
    TransferTest, SixteenMiBBorders,
    ::testing::Values(BorderCase{"OneByteBefore", k16MiB - 1, false, std::int32_t(k16MiB - 1), false},
                      BorderCase{"OnePageBefore", k16MiB - 256, false, std::int32_t(k16MiB - 256), false},
                      BorderCase{"OneBlockBeforeA2OnPage65536", k16MiB - 4096, true, std::int32_t(k16MiB - 4096),
                                 true},
                      BorderCase{"At16MiB", k16MiB, false, 0xFFFFFF, true},
                      BorderCase{"Past16MiB", k16MiB + 1, false, 0xFFFFFF, true}),
    [](const ::testing::TestParamInfo<BorderCase>& info) { return std::string(info.param.what); });

// A download that cuts a slot, or skips one that begins past the memory's
// end, leaves every record saying what went down: for each slot the last
// header the module received carries the rate, momentary and mode bits the
// record holds afterwards, and a slot that got no header is empty. The
// channels keep their controls (clearing a skipped A2 once reset channel A
// to 16 kHz without momentary after A1 had gone down as 8 kHz with it).
TEST_F(TransferTest, DownloadPastTheEndLeavesRecordsAsSent) {
    constexpr std::int64_t k1MiB = kMiB, k16MiB = 16 * kMiB;
    struct Case {
        const char* what;
        std::int64_t memory;
        int big;              // the slot that reaches the end: A1, A2 or B1
        std::int64_t total;   // its TotalLen
        bool three;           // in three phases
        std::uint8_t loop = 1;  // its Loop byte (2: from another program's file)
    };
    const Case cases[] = {
        {"A1 ends 4096 before 1 MiB, A2 past the end", k1MiB, 1, k1MiB - 4095, false},
        {"A1 ends 2 before 1 MiB", k1MiB, 1, k1MiB - 1, true},
        {"A1 of three phases cut on the last byte", k1MiB, 1, k1MiB, true},
        {"B1 cut, B2 and A3 cleared", k1MiB, 3, k1MiB - 8192 + 100, true},
        {"A2 with a Loop byte of 2 cut", k1MiB, 2, k1MiB - 4096 + 10, false, 2},
        {"A1 ends 2048 before 16 MiB, A2 past the end", k16MiB, 1, k16MiB - 2048, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartSim({"--memory", std::to_string(c.memory)});
        OpenForm();
        form->ModuleMemorySize = std::int32_t(c.memory);
        for (int k = 1; k <= kSlotCount; ++k) Fill(k, 100 + 10 * k, std::uint8_t(0x20 + k));
        const std::int32_t audio = std::int32_t(c.total - (c.three ? 3 : 1));
        if (c.three)
            FillPhases(c.big, audio - 200, 100, 100);
        else
            Fill(c.big, audio);
        form->Slots[c.big].Header.Loop = c.loop;
        // As a load brings the records in, then the user's clicks.
        for (int k : {1, 2, 5, 3, 4}) {
            form->ShowSlotOptions(k);
            form->ApplySlotOptions(k);
        }
        form->A8kHz.SetChecked(true);
        form->AMomentary.SetChecked(true);
        form->B8kHz.SetChecked(true);
        form->BMomentary.SetChecked(true);
        ASSERT_EQ(form->Slots[1].Header.Rate8k, 1);
        ASSERT_EQ(form->Slots[1].Header.Momentary, 1);

        form->DownLoadClick(nullptr);
        EXPECT_EQ(ErrorTexts(), std::vector<std::string>{form->Flash1.Caption()});

        EXPECT_TRUE(form->A8kHz.Checked());
        EXPECT_TRUE(form->AMomentary.Checked());
        EXPECT_TRUE(form->B8kHz.Checked());
        EXPECT_TRUE(form->BMomentary.Checked());
        sim->Stop();
        std::array<std::optional<SlotHeaderFields>, kSlotCount> last;
        for (const auto& h : HeadersIn(ReadTrace(TracePath())))
            if (h.SlotCode < kSlotCount) last[h.SlotCode] = h;
        ASSERT_TRUE(last[0]);
        for (int k = 1; k <= kSlotCount; ++k) {
            SCOPED_TRACE(k);
            const SampleHeader& after = form->Slots[k].Header;
            const auto& sent = last[std::size_t(k - 1)];
            if (!sent) {
                EXPECT_EQ(after.TotalLen, 0) << "a slot not sent holds nothing";
                continue;
            }
            constexpr std::uint16_t kModeRateMomentary = kFlagLoop | kFlagThreePhases | kFlagRate8k | kFlagMomentary;
            EXPECT_EQ(sent->Flags & kModeRateMomentary, SlotFlags(after, false) & kModeRateMomentary);
            EXPECT_EQ(sent->Length, after.TotalLen);
            EXPECT_EQ(sent->StartPage, after.StartPage);
        }
        EXPECT_EQ(form->Slots[1].Header.Rate8k, 1);
        EXPECT_EQ(form->Slots[1].Header.Momentary, 1);
        sim.reset();
        form.reset();
        app.Messages.clear();
    }
}

// Above 1 MiB the sliders shape every page of A1: a 4 MiB A1 sends, and
// gives back, the curve they build over all its 16384 pages, and sliders
// 7 to 19 (whose points lie past the first 1 MiB) change what is sent.
TEST_F(TransferTest, ServoCurveCoversEveryPageOfAFourMiBA1) {
    StartSim({"--memory", "8388608"});
    OpenForm(true);
    const TestSlot a1 = OnePhase(4 * kMiB - 1, 2);
    form->Slots[1].Header = a1.Header;
    form->SlotData[1] = a1.Image;
    for (int k = 2; k <= kSlotCount; ++k) Clear(k);
    form->ApplySlotOptions(1);
    SliderPositions positions{};
    for (int n = 1; n <= ServoPointCount; ++n) {
        positions[std::size_t(n - 1)] = (n * 37) % 201 - 100;
        form->ServoSlider(n)->SetPosition(positions[std::size_t(n - 1)]);
    }
    form->Timer2Timer(nullptr);  // the rebuild 750 ms after the last move
    ASSERT_EQ(form->ServoCurve.size(), 16384u);
    std::vector<std::uint8_t> want(16384, 0);
    BuildServoCurve(want, form->Slots[1].Header.TotalLen, ServoPointsFromSliders(positions));

    form->DownLoadClick(nullptr);
    ASSERT_TRUE(MessageTexts().empty()) << MessageTexts().front();

    form->ServoCurve.assign(4096, 127);
    for (int n = 1; n <= ServoPointCount; ++n) form->ServoSlider(n)->SetPosition(0);
    TMenuItem upload("upload");
    upload.Tag = 1;
    form->POUploadClick(&upload);
    ASSERT_TRUE(MessageTexts().empty()) << MessageTexts().front();
    ASSERT_GE(form->ServoCurve.size(), 16384u);
    for (std::size_t p = 0; p < 16384; ++p)
        ASSERT_EQ(form->ServoCurve[p], ServoByteToSend(want[p])) << "page " << p;
    for (int n = 1; n <= ServoPointCount; ++n)
        EXPECT_EQ(form->ServoSlider(n)->Position(), positions[std::size_t(n - 1)]) << "slider " << n;
}

}  // namespace
}  // namespace kx::test
