// "Servo from sound…" on A1's pop-up menu, through the form, and the same
// curve from kxvaze-cli servo-from-sound.
#include "FormFixture.h"
#include "app/ServoFromSoundDialog.h"
#include "audio/FakeOutput.h"
#include "cli/CliRun.h"
#include "convert/ModuleWav.h"
#include "files/ByteSource.h"
#include "model/ServoCurve.h"
#include "model/WaveformRaster.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace kx::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Silence with loud 500 Hz bursts on pages [from, to): a phrase of syllables.
Bytes Syllables(std::size_t pages, std::initializer_list<std::pair<std::size_t, std::size_t>> bursts) {
    // 128 is the zero line of unsigned 8-bit samples. A burst swings 100 either way, to 28..228,
    // so the cast to a byte cannot wrap. At 15625 samples a second a page of 256 lasts 16.384 ms,
    // and 200 pages are 51200 samples, about 3.3 s.
    Bytes b(pages * 256, 128);
    for (auto [from, to] : bursts)
        for (std::size_t i = from * 256; i < to * 256; ++i)
            b[i] = std::uint8_t(std::lround(128 + 100 * std::sin(2 * M_PI * 500.0 * double(i) / 15625)));
    return b;
}

// The tests drive the real menu item and dialog object. Only the window is replaced, by a function
// that makes the user's choices, so a test reads the results from the form's own fields.
class ServoFromSoundForm : public FormTest {
protected:
    // Puts a sound into A1 and leaves a curve built from the sliders. The timer's handler is
    // called directly, so no test has to wait for the delay.
    void A1Holds(const Bytes& sound) {
        Fill(1, int(sound.size()));
        // The copy does not check the target's length, so Fill has to make the slot as long as the
        // sound first.
        std::copy(sound.begin(), sound.end(), form->SlotData[1].Edit().begin());
        form->ShowSlotOptions(1);
        form->ApplySlotOptions(1);
        form->Timer2Timer(nullptr);  // the sliders' curve, as a user would have it
    }
    // Clicks the menu item; the view's part is played by `view`.
    int Open(std::function<void(TServoFromSoundDialog&)> view) {
        // Counts how often the dialog was run: 0 means the click was turned down before it. The
        // hook refers to this local and to `view`, so each later click should go through Open
        // again, which replaces the hook.
        int shown = 0;
        form->RunServoFromSound = [&](TServoFromSoundDialog& d) {
            ++shown;
            view(d);
        };
        form->POServoFromSound.Click();
        return shown;
    }
    // Counts the pixels in the servo line's colour in A1's picture, so anything above 0 means the
    // line is drawn.
    int RedPixels() {
        const auto& px = form->Slots[1].WaveBitmap.Pixels;
        return int(std::count(px.begin(), px.end(), kWaveServo));
    }
    // Bursts of 20, 10 and 40 pages (about 328, 164 and 655 ms) with silence before, between and
    // after them, so the curve has both rests and movement.
    const Bytes sound = Syllables(200, {{20, 40}, {70, 80}, {120, 160}});
};

TEST_F(ServoFromSoundForm, OnlyA1OffersItAndAnEmptyA1SaysSo) {
    EXPECT_EQ(form->POServoFromSound.Caption(), "Servo from sound\u2026");
    EXPECT_EQ(form->POServoFromSound.Parent(), &form->A1Popup.Items);
    for (int s = 2; s <= kSlotCount; ++s)
        for (int i = 0; i < form->SlotPopup(s)->Items.Count(); ++i)
            EXPECT_NE(form->SlotPopup(s)->Items.Items(i)->Caption(), form->POServoFromSound.Caption()) << s;
    // A1 was never filled in this test, so the click must end in the status text without running
    // the dialog.
    EXPECT_EQ(Open([](TServoFromSoundDialog&) {}), 0);
    EXPECT_EQ(form->Status.PanelText(0), "A1 holds no sound");
}

TEST_F(ServoFromSoundForm, ThePreviewIsDrawnAndCancelPutsTheOldCurveBack) {
    A1Holds(sound);
    const Bytes before = form->ServoCurve;
    const std::uint8_t loadedBefore = form->Slots[1].ServoLoaded;
    // Lines must be off beforehand, or the checks that the dialog turns it on and Cancel turns it
    // off again would prove nothing.
    ASSERT_FALSE(form->A1Hilf.Checked());
    // The count of 1 matters: if the dialog never ran, the checks inside the function would be
    // skipped without a failure.
    EXPECT_EQ(Open([&](TServoFromSoundDialog& d) {
                  EXPECT_TRUE(form->A1Hilf.Checked()) << "the curve shows over the waveform";
                  EXPECT_GT(RedPixels(), 0);
                  ServoFromSoundSettings s = d.Settings();
                  s.LagMs = 0;
                  s.HighPercent = 50;
                  EXPECT_EQ(d.Change(s), "");
                  // The preview is written into the form's own curve at its old length, which is
                  // why Cancel has something to put back.
                  EXPECT_EQ(form->ServoCurve, ServoFromSound(form->SlotData[1], 15625, before.size(), s));
                  const Bytes preview = form->ServoCurve;
                  const auto picture = form->Slots[1].WaveBitmap;
                  // One above the limit of 125. Change returns an empty string when it takes the
                  // settings and the reason when it refuses them.
                  s.HighPercent = 126;
                  EXPECT_EQ(d.Change(s), "highest position 126 % is outside -125..125");
                  EXPECT_EQ(form->ServoCurve, preview) << "a bad setting keeps the preview";
                  s.HighPercent = 90;
                  ASSERT_EQ(d.Change(s), "");
                  // The saved picture was drawn for a highest position of 50 %, so at 90 % the
                  // line must lie elsewhere.
                  EXPECT_NE(form->Slots[1].WaveBitmap, picture) << "redrawn as it changes";
                  d.Cancel();
              }),
              1);
    EXPECT_EQ(form->ServoCurve, before);
    EXPECT_EQ(form->Slots[1].ServoLoaded, loadedBefore);
    EXPECT_FALSE(form->A1Hilf.Checked());
    // Closed without an answer counts as Cancel.
    Open([](TServoFromSoundDialog&) {});
    EXPECT_EQ(form->ServoCurve, before);
}

TEST_F(ServoFromSoundForm, ApplyTakesTheCurveAsAServoCompanionWouldBe) {
    A1Holds(sound);
    ServoFromSoundSettings chosen;
    chosen.LowPercent = -60;
    chosen.ThresholdDb = -30;
    chosen.Invert = true;
    Open([&](TServoFromSoundDialog& d) {
        ASSERT_EQ(d.Change(chosen), "");
        d.Apply();
    });
    const Bytes want = ServoCurveFromSound(*form, chosen);
    ASSERT_EQ(form->ServoCurve, want);
    // Ties the form's helper to the plain model function, with the sample rate and curve length
    // given explicitly.
    EXPECT_EQ(want, ServoFromSound(form->SlotData[1], 15625, want.size(), chosen));
    EXPECT_EQ(form->Slots[1].ServoLoaded, 1);
    EXPECT_EQ(form->Slots[1].Changed, 1);
    // The sliders read the curve back, without a pending rebuild from them.
    const auto positions = SlidersFromCurve(want, form->Slots[1].Header.TotalLen);
    // The positions are optional, so this has to stop the test before the loop reads them.
    ASSERT_TRUE(positions.has_value());
    for (int n = 1; n <= ServoPointCount; ++n) EXPECT_EQ(form->ServoSlider(n)->Position(), (*positions)[n - 1]) << n;
    EXPECT_FALSE(form->Timer2.Enabled());
    form->Timer2Timer(nullptr);
    EXPECT_EQ(form->ServoCurve, want) << "the sliders do not rebuild a loaded curve";
    // The next time the dialog opens with what was applied.
    Open([&](TServoFromSoundDialog& d) { EXPECT_EQ(d.Settings().LowPercent, -60); });
    // The second dialog was closed without an answer. That puts back the curve from its opening,
    // which is now the applied one.
    EXPECT_EQ(form->ServoCurve, want);
}

// Apply is one step: undo puts back the curve from before the dialog,
// however the preview changed it meanwhile; redo the applied one.
TEST_F(ServoFromSoundForm, ApplyIsTakenBackByUndo) {
    A1Holds(sound);
    const Bytes before = form->ServoCurve;
    const std::uint8_t loadedBefore = form->Slots[1].ServoLoaded;
    Open([&](TServoFromSoundDialog& d) { d.Apply(); });
    const Bytes applied = form->ServoCurve;
    // If Apply changed nothing, the undo and redo checks below would pass without testing
    // anything.
    ASSERT_NE(applied, before);
    EXPECT_EQ(form->MIUndo.Caption(), "Undo Servo from sound");
    form->MIUndo.Click();
    EXPECT_EQ(form->ServoCurve, before);
    // The loaded mark has to go back with the curve, since it decides whether the sliders may
    // rebuild it.
    EXPECT_EQ(form->Slots[1].ServoLoaded, loadedBefore);
    form->MIRedo.Click();
    EXPECT_EQ(form->ServoCurve, applied);
    EXPECT_EQ(form->Slots[1].ServoLoaded, 1);
}

TEST_F(ServoFromSoundForm, ThePreviewPlaysOnThePc) {
    A1Holds(sound);
    auto played = std::make_shared<FakeSound>();
    form->MakeAudioOutput = FakeFactory(played);
    Open([&](TServoFromSoundDialog& d) {
        EXPECT_EQ(d.PlayCaption(), "Play on PC");
        d.PlayClick();
        EXPECT_EQ(form->PcPlayer->Tag(), 1);
        EXPECT_EQ(d.PlayCaption(), "Stop on PC");
        // Playback goes on after the click returns. Comparing before it ends could see only part
        // of the sound.
        ASSERT_TRUE(Eventually([&] { return !form->PcPlayer->Playing(); }));
        EXPECT_EQ(played->Bytes(), sound);
    });
}

TEST_F(ServoFromSoundForm, TheCommandLineWritesTheSameBytes) {
    const std::string wav = dir.File("phrase.wav"), srv = dir.File("phrase.srv");
    ASSERT_EQ(WriteModuleWav(wav, sound, 15625), "");
    const auto r = RunCli({"servo-from-sound", wav, srv, "--low", "-80", "--high", "110", "--threshold", "-33",
                           "--attack", "2", "--release", "80", "--lead", "50", "--band", "400-1800",
                           "--span", "30", "--hiss-gate", "--invert"},
                          "");
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    std::ifstream in(srv, std::ios::binary);
    const Bytes written{std::istreambuf_iterator<char>(in), {}};

    ServoFromSoundSettings s;
    s.LowPercent = -80;
    s.HighPercent = 110;
    s.ThresholdDb = -33;
    s.AttackMs = 2;
    s.ReleaseMs = 80;
    // The command line's --lead 50 ends up in LagMs.
    s.LagMs = 50;
    s.BandLowHz = 400;
    s.BandHighHz = 1800;
    s.SpanDb = 30;
    s.HissGate = true;
    s.Invert = true;
    // Answers the file dialog opened by the next click, so the form loads the same WAV the command
    // line read.
    app.FileAnswers.assign(1, wav);
    form->POPhase1.Click();
    ASSERT_EQ(form->Slots[1].Header.Phase1Len, int(sound.size()));
    Open([&](TServoFromSoundDialog& d) {
        ASSERT_EQ(d.Change(s), "");
        d.Apply();
    });
    EXPECT_EQ(written, form->ServoCurve);
    EXPECT_EQ(written.size(), form->ServoCurve.size());
}

// A module WAV as long as A1 of a project may be (its image all of 16 MiB
// but the last byte) is taken; one byte more is not.
TEST_F(ServoFromSoundForm, TheCommandLineTakesTheLongestSoundA1CanHold) {
    const std::string wav = dir.File("long.wav"), srv = dir.File("long.srv");
    // The image is one byte longer than the sound: 16777214 samples make 16777215 bytes, the most
    // allowed. Divided by 256 that is just under 65536 pages, and the begun last page counts,
    // hence 65536 positions.
    for (const std::size_t n : {std::size_t(kMaxModuleMemory) - 2, std::size_t(kMaxModuleMemory) - 1}) {
        SCOPED_TRACE(n);
        ASSERT_EQ(WriteModuleWav(wav, Bytes(n, 0x90), 15625), "");
        const auto r = RunCli({"servo-from-sound", wav, srv}, "");
        if (n < std::size_t(kMaxModuleMemory) - 1) {
            EXPECT_EQ(r.ExitCode, 0) << r.Err;
            EXPECT_NE(r.Out.find("(65536 servo positions, 65536 of them under the sound)"), std::string::npos)
                << r.Out;
        } else {
            EXPECT_EQ(r.ExitCode, 2);
            EXPECT_NE(r.Err.find("Memory limit reached!"), std::string::npos) << r.Err;
        }
    }
}

TEST_F(ServoFromSoundForm, TheCommandLineRefusesBadInput) {
    const std::string wav = dir.File("phrase.wav");
    ASSERT_EQ(WriteModuleWav(wav, sound, 15625), "");
    // Exit code 2 stands for input that was refused, 1 for missing arguments. The error text is
    // matched as a part, so the wording around it may change.
    const struct {
        std::vector<std::string> args;
        int exit;
        std::string err;
    } cases[] = {
        {{"servo-from-sound", wav, dir.File("o.srv"), "--low", "-126"}, 2, "lowest position -126 % is outside"},
        {{"servo-from-sound", wav, dir.File("o.srv"), "--lead", "ten"}, 2, "bad --lead \"ten\""},
        {{"servo-from-sound", wav, dir.File("o.srv"), "--lag", "-1"}, 2, "servo lag -1 ms is outside 0..2000"},
        {{"servo-from-sound", wav, dir.File("o.srv"), "--band", "500"}, 2, "--band takes LO-HI in Hz"},
        {{"servo-from-sound", wav, dir.File("o.srv"), "--band", "900-700"}, 2, "band's high end 700 Hz is outside"},
        {{"servo-from-sound", wav, dir.File("o.srv"), "--span", "0"}, 2, "span 0 dB is outside 1..90"},
        {{"servo-from-sound", wav, dir.File("o.srv"), "--threshold", "5"}, 2, "threshold 5 dB is outside -90..0"},
        {{"servo-from-sound", dir.File("x.mp3"), dir.File("o.srv")}, 2, "give a project (.KXP), a sample"},
        {{"servo-from-sound", dir.File("none.wav"), dir.File("o.srv")}, 2, "cannot open"},
        {{"servo-from-sound", wav, dir.File("no/such/o.srv")}, 2, "cannot write"},
        {{"servo-from-sound", wav}, 1, "IN and OUT.srv"},
    };
    for (const auto& c : cases) {
        const auto r = RunCli(c.args, "");
        EXPECT_EQ(r.ExitCode, c.exit) << c.args.back() << ": " << r.Err;
        EXPECT_NE(r.Err.find(c.err), std::string::npos) << r.Err;
    }
    // One check after the loop is enough, because every case that names a writable output names
    // this same file.
    EXPECT_FALSE(std::ifstream(dir.File("o.srv")).good()) << "nothing written on an error";
}

}  // namespace
}  // namespace kx::test
