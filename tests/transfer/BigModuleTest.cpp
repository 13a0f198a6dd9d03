// A module of 16 MiB, the most the commands address, against kxvaze-sim:
// its size is taken, a project of several MiB goes down and comes back the
// same, and one too large for a smaller module is refused.
#include "TransferFixture.h"
#include "files/ProjectFile.h"

#include <fstream>

namespace kx::test {
namespace {

constexpr std::int32_t kMiB = 1 << 20;

void WriteFile(const std::string& path, const Bytes& b) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// A one-phase image of n varied audio bytes, or three phases of n / 3.
ProjectSlot Sound(Bytes& image, std::int32_t n, bool three, int seed) {
    SampleHeader h;
    image.clear();
    if (n == 0) return {h, image};  // an empty slot
    auto audio = [&](std::int32_t count) {
        for (std::int32_t i = 0; i < count; ++i) image.push_back(std::uint8_t(1 + (i * 7 + seed * 31) % 254));
    };
    if (three) {
        h.ThreePhases = h.Loop = 1;
        h.Phase1Len = h.Phase2Len = h.Phase3Len = n / 3;
        audio(n / 3);
        image.push_back(0xFF);
        audio(n / 3);
        image.push_back(0xFF);
        audio(n / 3);
    } else {
        h.Phase1Len = n;
        audio(n);
    }
    image.push_back(0x00);
    h.TotalLen = std::int32_t(image.size());
    return {h, image};
}

TEST_F(TransferTest, SixteenMiBModuleTakesAProjectOfSeveralMiBAndGivesItBack) {
    StartSim({"--memory", "16777216"});
    OpenForm(true);
    EXPECT_EQ(form->ModuleMemorySize, 16 * kMiB);

    // A2 and B2 of several MiB, B1 in three phases; A1 and A3 small (A1's
    // first byte of every block carries the servo curve).
    std::array<Bytes, kSlotCount> images;
    std::array<ProjectSlot, kSlotCount> slots{};
    slots[0] = Sound(images[0], 1000, false, 1);
    slots[1] = Sound(images[1], 3 * kMiB + 5, false, 2);
    slots[2] = Sound(images[2], 2 * kMiB, true, 3);
    slots[3] = Sound(images[3], kMiB + 77, false, 4);
    slots[4] = Sound(images[4], 0, false, 5);
    WriteFile(dir.File("big.KXP"), EncodeProjectFile(slots, Bytes(4096, 127)));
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
        const SampleHeader& sent = slots[std::size_t(k - 1)].Header;
        EXPECT_EQ(got.TotalLen, sent.TotalLen);
        EXPECT_EQ(got.Phase1Len, sent.Phase1Len);
        EXPECT_EQ(got.ThreePhases, sent.ThreePhases);
        if (k == 1) continue;  // its block starts hold the curve
        const Bytes& data = form->SlotData[k];
        ASSERT_GE(data.size(), images[std::size_t(k - 1)].size());
        EXPECT_TRUE(std::equal(images[std::size_t(k - 1)].begin(), images[std::size_t(k - 1)].end(), data.begin()));
    }
}

TEST_F(TransferTest, ProjectTooLargeForTheModuleFoundChangesNothing) {
    StartSim({"--memory", "1048576"});
    OpenForm(true);
    Fill(2, 500, 0x33);
    std::array<Bytes, kSlotCount> images;
    std::array<ProjectSlot, kSlotCount> slots{};
    slots[3] = Sound(images[3], 2 * kMiB, false, 4);
    WriteFile(dir.File("big.KXP"), EncodeProjectFile(slots, Bytes(4096, 127)));
    app.FileAnswers.push_back(dir.File("big.KXP"));
    const Bytes a2 = form->SlotData[2];
    form->Projektladen1Click(&form->Projektladen1);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{form->Gross1.Caption() +
                                                       " 2097153 bytes (limit 1048576 bytes)"});
    EXPECT_EQ(form->SlotData[2], a2);
    EXPECT_EQ(form->Slots[2].Header.TotalLen, 501);
    EXPECT_EQ(form->Slots[4].Header.TotalLen, 0);
}

}  // namespace
}  // namespace kx::test
