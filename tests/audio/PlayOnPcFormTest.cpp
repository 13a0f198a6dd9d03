// "Play on PC" on a shown window with no module: the pop-up menu entry, the
// space bar held or pressed twice, and the message when there is no sound.
#include "FakeOutput.h"
#include "audio/PulseOutput.h"
#include "filehandlers/FileFormFixture.h"
#include "link/ServoAtPlayback.h"
#include "model/PlayCursor.h"
#include "model/WaveformRaster.h"

#include <algorithm>
#include <cstdlib>

namespace kx {
namespace {

using test::Bytes;

Bytes Ramp(std::size_t n, std::uint8_t from) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = std::uint8_t(from + i % 60);
    return b;
}

class PlayOnPcTest : public test::FileFormTest {
protected:
    void SetUp() override {
        FileFormTest::SetUp();
        form->MakeAudioOutput = test::FakeFactory(sound);
    }
    // Slot k with the given phases; three phases when loop or end is given.
    void Put(int k, const Bytes& p1, const Bytes& p2 = {}, const Bytes& p3 = {}, int mode = 0) {
        SampleHeader& h = form->Slots[std::size_t(k)].Header;
        h.Phase1Len = int(p1.size()), h.Phase2Len = int(p2.size()), h.Phase3Len = int(p3.size());
        h.Loop = mode >= 1, h.ThreePhases = mode == 2;
        h.TotalLen = int(ImageLength(h));
        Bytes image = p1;
        if (mode == 2) {
            image.push_back(0xFF);
            image.insert(image.end(), p2.begin(), p2.end());
            image.push_back(0xFF);
            image.insert(image.end(), p3.begin(), p3.end());
        }
        image.push_back(0x00);
        form->SlotData[std::size_t(k)] = image;
        Sync();
    }
    TMenuItem& PlayItem(int k) { return *form->SlotMenuItem(k, TSlotMenuRow::PlayOnPc); }
    bool Ended() {
        app.ProcessMessages();  // the play timer notices the end
        return !form->PcPlayer->Playing() && !form->PlayTimer.Enabled();
    }

    std::shared_ptr<test::FakeSound> sound = std::make_shared<test::FakeSound>();
    const Bytes start = Ramp(900, 1), loop = Ramp(500, 80), end = Ramp(200, 160);
};

TEST_F(PlayOnPcTest, EverySlotMenuEndsWithPlayOnPc) {
    for (int k = 1; k <= kSlotCount; ++k) {
        // A1's menu goes on with "Servo from sound…".
        ASSERT_EQ(form->SlotPopup(k)->Items.Count(), k == 1 ? 14 : 13);
        EXPECT_TRUE(form->SlotMenuItem(k, TSlotMenuRow::LineBeforePlay)->IsLine());
        EXPECT_EQ(PlayItem(k).Caption(), "Play on PC");
        EXPECT_EQ(PlayItem(k).Tag, k);
        EXPECT_TRUE(PlayItem(k).Enabled());
    }
}

TEST_F(PlayOnPcTest, MenuStartsTheLoopAndStopsIntoTheEndPhase) {
    form->RdGrpA1.SetItemIndex(2);
    form->RdGrpA1Click(&form->RdGrpA1);
    Put(1, start, loop, end, 2);
    PlayItem(1).Click();
    EXPECT_TRUE(app.Messages.empty());
    EXPECT_EQ(Status(), "Playing A1 on the PC (8-bit, 15625 Hz)");
    EXPECT_EQ(PlayItem(1).Caption(), "Stop on PC");
    EXPECT_EQ(PlayItem(2).Caption(), "Play on PC");
    ASSERT_TRUE(test::Eventually([&] { return sound->Size() > start.size() + 2 * loop.size(); }));
    PlayItem(1).Click();
    EXPECT_EQ(PlayItem(1).Caption(), "Play on PC");
    ASSERT_TRUE(test::Eventually([&] { return Ended(); }));
    EXPECT_TRUE(test::StartLoopEnd(sound->Bytes(), start, loop, end, 2 * loop.size()));
    EXPECT_EQ(Status(), form->Ok1.Caption());
}

TEST_F(PlayOnPcTest, SpaceBarMirrorsTheTestButtons) {
    // B1: "1 phase loop" without momentary toggles; A1 with the momentary
    // box plays while held; A2 in "No loop" plays while held.
    form->RdGrpB1.SetItemIndex(1);
    form->RdGrpA1Click(&form->RdGrpB1);
    Put(3, loop, {}, {}, 1);
    form->PlayKeyDown(3);
    form->PlayKeyUp();
    ASSERT_TRUE(test::Eventually([&] { return sound->Size() > 3 * loop.size(); }));
    EXPECT_TRUE(form->PcPlayer->Playing()) << "a toggle slot plays on after the release";
    form->PlayKeyDown(3);
    form->PlayKeyUp();
    ASSERT_TRUE(test::Eventually([&] { return Ended(); }));
    EXPECT_TRUE(test::StartLoopEnd(sound->Bytes(), {}, loop, {}, 3 * loop.size()));

    sound->bytes.clear();
    form->AMomentary.SetChecked(true);
    form->AMomentaryClick(&form->AMomentary);
    Put(1, loop, {}, {}, 1);
    ASSERT_EQ(form->RdGrpA1.ItemIndex(), 1);
    form->PlayKeyDown(1);
    ASSERT_TRUE(test::Eventually([&] { return sound->Size() > 2 * loop.size(); }));
    EXPECT_TRUE(form->PcPlayer->Playing());
    form->PlayKeyUp();
    ASSERT_TRUE(test::Eventually([&] { return Ended(); })) << "a momentary slot ends on the release";
    EXPECT_TRUE(test::StartLoopEnd(sound->Bytes(), {}, loop, {}, 2 * loop.size()));

    sound->bytes.clear();
    const Bytes longSound = Ramp(500000, 1);
    Put(5, longSound);
    form->PlayKeyDown(5);
    ASSERT_TRUE(test::Eventually([&] { return sound->Size() > 0; }));
    form->PlayKeyUp();
    ASSERT_TRUE(test::Eventually([&] { return Ended(); }));
    EXPECT_LT(sound->Size(), longSound.size()) << "cut on the release";
    EXPECT_EQ(sound->rates.back(), 15625);
}

TEST_F(PlayOnPcTest, PlaysAtTheChannelsRate) {
    Put(4, start);
    form->B8kHz.SetChecked(true);
    form->A16kHzClick(&form->B8kHz);
    PlayItem(4).Click();
    ASSERT_TRUE(test::Eventually([&] { return Ended(); }));
    EXPECT_EQ(sound->Bytes(), start);
    EXPECT_EQ(sound->rates, std::vector<int>{7812});
}

TEST_F(PlayOnPcTest, EmptySlotPlaysNothing) {
    PlayItem(2).Click();
    EXPECT_EQ(Status(), "A2 holds no sound");
    EXPECT_TRUE(sound->rates.empty());
    EXPECT_TRUE(app.Messages.empty());
}

TEST_F(PlayOnPcTest, NoSoundDeviceIsSaidOnceAndTheProgramGoesOn) {
    Put(1, start);
    // The real output, pointed at a sound server that is not there.
    const char* saved = std::getenv("PULSE_SERVER");
    const std::string savedValue = saved ? saved : "";
    setenv("PULSE_SERVER", ("unix:" + dir.File("no-server")).c_str(), 1);
    form->MakeAudioOutput = &MakePulseOutput;
    PlayItem(1).Click();
    PlayItem(1).Click();
    if (saved) setenv("PULSE_SERVER", savedValue.c_str(), 1);
    else unsetenv("PULSE_SERVER");

    ASSERT_EQ(app.Messages.size(), 1u) << "one dialog for both tries";
    EXPECT_EQ(app.Messages[0].Text.rfind("No sound device: the PC cannot play the sample (", 0), 0u)
        << app.Messages[0].Text;
    EXPECT_EQ(Status(), app.Messages[0].Text);
    EXPECT_EQ(PlayItem(1).Caption(), "Play on PC");

    // The window goes on: the other commands and a later play work.
    form->MakeAudioOutput = test::FakeFactory(sound);
    PlayItem(1).Click();
    ASSERT_TRUE(test::Eventually([&] { return Ended(); }));
    EXPECT_EQ(sound->Bytes(), start);
    EXPECT_EQ(app.Messages.size(), 1u);
}

TEST_F(PlayOnPcTest, AFormWithNoSoundOutputSaysSoAndTheProgramGoesOn) {
    // A form made without the window's main (the command-line program's)
    // has no output to open.
    Put(1, start);
    form->PcPlayer.reset();
    form->MakeAudioOutput = nullptr;
    PlayItem(1).Click();
    ASSERT_EQ(app.Messages.size(), 1u);
    EXPECT_EQ(app.Messages[0].Text, "No sound device: the PC cannot play the sample (no audio output)");
    EXPECT_EQ(PlayItem(1).Caption(), "Play on PC");

    // The player asks the form again at each play: an output put in later
    // is taken.
    form->MakeAudioOutput = test::FakeFactory(sound);
    PlayItem(1).Click();
    ASSERT_TRUE(test::Eventually([&] { return Ended(); }));
    EXPECT_EQ(sound->Bytes(), start);
}

int PixelsOf(const TBitmap& b, TColor c) { return int(std::count(b.Pixels.begin(), b.Pixels.end(), c)); }

TEST_F(PlayOnPcTest, ACursorAndTheServoFollowWhatIsHeard) {
    // A1 in three phases; its curve climbs page by page.
    const Bytes p1 = Ramp(3000, 1), p2 = Ramp(2000, 70), p3 = Ramp(1000, 150);
    Put(1, p1, p2, p3, 2);
    for (std::size_t i = 0; i < form->ServoCurve.size(); ++i) form->ServoCurve[i] = std::uint8_t(40 + 7 * (i % 25));
    form->Slots[1].ServoLoaded = 1;
    form->A1Hilf.SetChecked(true);
    // The output takes the first 2048 bytes (8 pieces), then holds: 16 ms
    // (250 bytes) of them are still to be heard.
    sound->holdAt = 2048;
    sound->latencyUsec = 16000;
    PlayItem(1).Click();
    ASSERT_TRUE(test::Eventually([&] { return sound->Size() >= 2048; }));
    // Heard: 250 bytes back, never past what was written.
    ASSERT_TRUE(test::Eventually([&] {
        form->PlayTimerTimer(nullptr);
        return form->PlayCursorSlot == 1 && form->PlayCursorAt >= 2048 - 250;
    }));
    const std::int64_t at = form->PlayCursorAt;
    EXPECT_LE(at, 2047);
    const TBitmap& picture = form->Slots[1].WaveBitmap;
    const int column = CursorColumn(at, ImageLength(form->Slots[1].Header), picture.Width);
    EXPECT_EQ(picture.At(column, 0), kWaveCursor);
    EXPECT_EQ(picture.At(column, picture.Height - 1), kWaveCursor);
    // The servo is what the download sends for that page.
    const auto sent = ServoByteAtOffset(form->SlotData[1], true, form->ServoCurve, at);
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(*sent, form->ServoCurve[std::size_t(at / 256)]);
    EXPECT_EQ(form->A1ServoNow.Caption(), ServoNowText(sent, false));
    EXPECT_GT(PixelsOf(picture, kWaveServo), 0);
    EXPECT_TRUE(form->A1ServoArm.Visible());
    form->A1ServoArm.Paint();
    TBitmap arm = form->A1ServoArm.Canvas();
    EXPECT_GT(PixelsOf(arm, kServoArm), 0) << "the arm is drawn";

    // In switch function the lamp says on or off.
    form->A1Schalt.SetChecked(true);
    sound->holdAt = 2304;
    ASSERT_TRUE(test::Eventually([&] {
        form->PlayTimerTimer(nullptr);
        return form->PlayCursorAt >= 2304 - 250;
    }));
    const auto now = ServoByteAtOffset(form->SlotData[1], true, form->ServoCurve, form->PlayCursorAt);
    EXPECT_EQ(form->A1ServoNow.Caption(), *now > 127 ? "on" : "off");
    form->A1ServoArm.Paint();
    EXPECT_GT(PixelsOf(form->A1ServoArm.Canvas(), *now > 127 ? kLampOn : kLampOff), 0);

    // Once it has ended nothing is shown any more.
    sound->holdAt = SIZE_MAX;
    PlayItem(1).Click();
    ASSERT_TRUE(test::Eventually([&] { return Ended(); }));
    EXPECT_EQ(form->PlayCursorSlot, 0);
    EXPECT_EQ(PixelsOf(form->Slots[1].WaveBitmap, kWaveCursor), 0);
    EXPECT_EQ(form->A1ServoNow.Caption(), "");
    EXPECT_FALSE(form->A1ServoArm.Visible());
}

TEST_F(PlayOnPcTest, TheCursorGoesBackToTheLoopsStartOnEachPass) {
    Put(2, start, loop, end, 2);
    // Start, one pass of the loop and a piece (256 bytes) of the second.
    sound->holdAt = start.size() + loop.size() + 256;
    PlayItem(2).Click();
    ASSERT_TRUE(test::Eventually([&] { return sound->Size() >= sound->holdAt; }));
    ASSERT_TRUE(test::Eventually([&] {
        form->PlayTimerTimer(nullptr);
        return form->PlayCursorSlot == 2;
    }));
    // The last byte written is the 256th of the loop's second pass; the
    // loop starts after phase 1 and its mark.
    const std::int64_t loopAt = std::int64_t(start.size()) + 1;
    EXPECT_EQ(form->PlayCursorAt, loopAt + 255);
    EXPECT_GT(PixelsOf(form->Slots[2].WaveBitmap, kWaveCursor), 0);
    EXPECT_EQ(form->A1ServoNow.Caption(), "") << "only A1 moves the servo";
    sound->holdAt = SIZE_MAX;
    form->PcPlayer->Abort();
}

}  // namespace
}  // namespace kx
