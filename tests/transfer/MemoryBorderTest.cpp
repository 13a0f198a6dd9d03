// The memory gauge against a download to kxvaze-sim at the memory's end:
// the gauge says "over" exactly when the download cuts.
#include "TransferFixture.h"
#include "app/SlotMenuRows.h"
#include "model/GaugeBudget.h"

namespace kx::test {
namespace {

class MemoryBorderTest : public TransferTest {
protected:
    // 16 KiB in blocks of 4 KiB, as the module reports it.
    void SetUp() override {
        StartSim({"--memory", "16384"});
        OpenForm(true);
        ASSERT_EQ(form->ModuleMemorySize, 16384);
        ASSERT_EQ(form->BlockSize, 4096);
    }

    // "Load phase1" of slot k with n bytes of v, as the user does it.
    void LoadPhase1(int k, int n, std::uint8_t v) {
        const std::string path = dir.File("p" + std::to_string(k) + "-" + std::to_string(n) + ".raw");
        WriteBytes(path, Bytes(std::size_t(n), v));
        app.FileAnswers.push_back(path);
        form->POPhase1Click(form->SlotMenuItem(k, TSlotMenuRow::LoadPhase1));
    }

    bool Shown(const TMenuItem& text) const {
        for (const auto& m : app.Messages)
            if (m.Text == text.Caption()) return true;
        return false;
    }

    // What the module holds of slot k, read back by the window's upload.
    Bytes ReadBack(int k) {
        form->UploadSlot(k);
        const SampleHeader& h = form->Slots[k].Header;
        const Bytes& d = form->SlotData[k];
        return Bytes(d.begin(), d.begin() + std::min<std::ptrdiff_t>(h.TotalLen, std::ptrdiff_t(d.size())));
    }
};

// Loaded through the import to the last byte the placement takes (B1 ends
// on the memory's last byte but one, behind A1's block and the empty A2's):
// the gauge reads full without its notice, and every byte goes down.
TEST_F(MemoryBorderTest, ExactlyFullGoesDownWhole) {
    LoadPhase1(1, 4000, 0x41);
    LoadPhase1(3, 8191, 0x43);  // one byte more than fits: refused
    EXPECT_TRUE(Shown(form->Flash1));
    EXPECT_EQ(form->Slots[3].Header.TotalLen, 0);
    app.Messages.clear();
    LoadPhase1(3, 8190, 0x43);
    ASSERT_EQ(form->Slots[3].Header.Phase1Len, 8190);
    EXPECT_FALSE(Shown(form->Flash1));

    EXPECT_FALSE(Shown(form->Mem2));
    EXPECT_EQ(form->Gauge.Progress(), 100);
    EXPECT_EQ(form->ProgGroup.Caption(), "     Memory usage: 16kB");

    const Bytes b1(form->SlotData[3].begin(), form->SlotData[3].begin() + 8191);
    form->DownLoadClick(nullptr);
    EXPECT_EQ(ErrorTexts(), std::vector<std::string>{});
    EXPECT_FALSE(Shown(form->Mem2));
    for (int k = 1; k <= kSlotCount; ++k) EXPECT_EQ(form->Slots[k].Changed, 0) << k;
    EXPECT_EQ(form->Slots[3].Header.Phase1Len, 8190);
    EXPECT_EQ(ReadBack(3), b1);
    EXPECT_EQ(ReadBack(1).size(), 4001u);  // its block starts carry the servo curve
}

// Records as a project brings them, where whole blocks of audio bytes add
// up to exactly the memory (12288 + 4096) while A2 would begin where the
// memory ends: the gauge tells so, and the download cuts there.
TEST_F(MemoryBorderTest, OverByTheBlockAnEmptyEndTakesIsSaidAndCut) {
    Fill(1, 12287, 0x41);
    Fill(2, 4095, 0x42);
    form->ApplySlotOptions(0);
    EXPECT_TRUE(Shown(form->Mem2));
    EXPECT_EQ(form->Gauge.Progress(), 100);
    EXPECT_EQ(form->Gauge.ForeColor(), kGaugeRed);
    EXPECT_EQ(form->ProgGroup.Caption(), "     Memory usage: 24kB");  // where A2 would end

    app.Messages.clear();
    form->DownLoadClick(nullptr);
    EXPECT_EQ(ErrorTexts(), std::vector<std::string>{form->Flash1.Caption()});
    EXPECT_EQ(form->Slots[1].Header.Phase1Len, 12287);
    EXPECT_EQ(form->Slots[2].Header.TotalLen, 0);  // not sent, cleared
    // What is left fits, and the gauge says that too.
    app.Messages.clear();
    form->ShowMemoryUsage();
    EXPECT_FALSE(Shown(form->Mem2));
}

}  // namespace
}  // namespace kx::test
