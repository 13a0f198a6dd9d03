// A long chain of edits, transfers, undos and redos against kxvaze-sim:
// wherever undo and redo lead, the project a save writes is byte for byte
// the one the state had when the user was last there, start pages and
// every header field included.
#include "TransferFixture.h"
#include "files/ProjectFile.h"
#include "files/SampleFile.h"
#include "files/WaveBuilder.h"

#include <fstream>
#include <iterator>
#include <map>
#include <random>

namespace kx::test {
namespace {

class UndoChainTest : public TransferTest {
protected:
    Bytes Encoded() const {
        std::array<ProjectSlot, kSlotCount> slots;
        for (int s = 1; s <= kSlotCount; ++s) slots[std::size_t(s - 1)] = {form->Slots[s].Header, form->SlotData[s]};
        return EncodeProjectFile(slots, form->ServoCurve);
    }
    std::string Write(const std::string& name, const Bytes& b) {
        const std::string path = dir.File(name);
        WriteBytes(path, b);
        return path;
    }
    static Bytes Read(const std::string& path) { return ReadBytes(path); }
    std::string Wave(const std::string& name, std::size_t n, std::uint8_t v) {
        WaveLayout layout;
        layout.rate = 15625;
        layout.samples.assign(n, v);
        return Write(name, MakeWave(layout));
    }
    // A project with start pages and flags of its own in every slot.
    std::string Project(const std::string& name, int seed) {
        std::array<ProjectSlot, kSlotCount> slots;
        std::array<Bytes, kSlotCount> images;  // outlive the encoding: a slot only points at its image
        for (int s = 0; s < kSlotCount; ++s) {
            SampleHeader h;
            h.Phase1Len = 100 + 37 * s + seed;
            h.TotalLen = h.Phase1Len + 1;
            h.StartPage = 160 + 101 * s + seed;
            h.Loop = std::uint8_t((s + seed) % 2);
            Bytes& image = images[std::size_t(s)];
            image.assign(std::size_t(h.Phase1Len), std::uint8_t(0x30 + s + seed));
            image.push_back(0);
            slots[std::size_t(s)] = {h, image};
        }
        Bytes curve(4096, std::uint8_t(100 + seed));
        return Write(name, EncodeProjectFile(slots, curve));
    }
    std::string Sample(const std::string& name) {
        SampleHeader h;
        h.Phase1Len = 700;
        h.TotalLen = 701;
        h.StartPage = 999;
        Bytes image(700, 0x22);
        image.push_back(0);
        return Write(name, EncodeSampleFile(h, image));
    }
    // Until any question is answered and what it asked for has run.
    void Settle() {
        ASSERT_TRUE(app.RunUntil([&] { return app.OpenQuestions() == 0 && !form->IdleWorkPending(); }, 10000));
    }
};

TEST_F(UndoChainTest, TwoHundredStepsOfEditsUndosAndRedosSaveTheBytesOfTheStateReached) {
    StartSim();
    OpenForm();
    const std::string waves[] = {Wave("w1.wav", 300, 0x90), Wave("w2.wav", 900, 0x70)};
    const std::string projects[] = {Project("p1.KXP", 0), Project("p2.KXP", 3)};
    const std::string sample = Sample("s.KXS");
    std::mt19937 rng(35);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    // Per position of the history, the bytes its state had when last shown.
    std::map<std::uint64_t, Bytes> known{{0, Encoded()}};
    int undos = 0, saves = 0, transfers = 0;
    for (int i = 0; i < 200; ++i) {
        SCOPED_TRACE("action " + std::to_string(i));
        app.MessageAnswers = {1, 1};  // any question about unsaved work: Discard
        const int slot = 1 + pick(kSlotCount);
        const int action = pick(20);
        bool moved = false;  // an undo or redo
        const std::uint64_t before = form->History.Position();
        switch (action) {
            case 0: app.FileAnswers.push_back(waves[pick(2)]); form->SlotMenuItem(slot, TSlotMenuRow::LoadPhase1)->Click(); break;
            case 1: form->SlotMenuItem(slot, TSlotMenuRow::Clear)->Click(); break;
            case 2: form->ModeGroup(slot)->SetItemIndex(pick(2)); break;
            case 3: (pick(2) ? form->A8kHz : form->B8kHz).Click(); break;
            case 4: (pick(2) ? form->A16kHz : form->B16kHz).Click(); break;
            case 5: (pick(2) ? form->AMomentary : form->BMomentary).Click(); break;
            case 6: {
                TTrackBar& s = *form->ServoSlider(1 + pick(ServoPointCount));
                form->ServoSliderPressed(s);
                s.SetPosition(pick(200) - 100);
                form->ServoSliderReleased(s);
                break;
            }
            case 7: (pick(2) ? form->SteuerSchalt : form->SteuerMem).Click(); break;
            case 8: app.FileAnswers.push_back(projects[pick(2)]); form->Projektladen1.Click(); break;
            case 9: app.FileAnswers.push_back(sample); form->SlotMenuItem(slot, TSlotMenuRow::LoadSample)->Click(); break;
            case 10: ++transfers; form->DownLoad.Click(); break;
            case 11: ++transfers; form->SlotMenuItem(slot, TSlotMenuRow::Upload)->Click(); break;
            case 12:
            case 13: moved = form->History.CanUndo(); form->MIUndo.Click(); break;
            case 14:
            case 16:
            case 17: moved = form->History.CanRedo(); form->MIRedo.Click(); break;
            case 18:
            case 19: moved = form->History.CanUndo(); form->MIUndo.Click(); break;
            case 15: {
                ++saves;
                const std::string path = dir.File("saved.KXP");
                app.FileAnswers.push_back(path);
                form->MISaveAs.Click();
                EXPECT_EQ(Read(path), Encoded());
                EXPECT_FALSE(form->UnsavedChanges());
                break;
            }
        }
        Settle();
        for (const TMessageBox& m : app.Messages) EXPECT_NE(m.Type, TMsgDlgType::mtError) << m.Text;
        app.Messages.clear();
        app.FileAnswers.clear();
        const std::uint64_t p = form->History.Position();
        EXPECT_LE(p, before + 1) << "one step at most, action " << action;
        if (moved) {
            ++undos;
            ASSERT_TRUE(known.count(p));
            ASSERT_EQ(Encoded(), known[p]) << "after " << (action == 14 || action == 16 || action == 17 ? "redo" : "undo") << " to " << p;
            // What a save writes is that.
            const std::string path = dir.File("after-undo.KXP");
            app.FileAnswers.push_back(path);
            form->MISaveAs.Click();
            ASSERT_EQ(Read(path), known[p]);
            app.Messages.clear();
        } else {
            // A new step leaves the steps that could be redone behind.
            if (p != before) known.erase(known.upper_bound(p), known.end());
            known[p] = Encoded();
        }
    }
    EXPECT_GT(undos, 40);
    EXPECT_GT(transfers, 10);
    EXPECT_GT(saves, 5);
}

}  // namespace
}  // namespace kx::test
