// Files dropped onto the window: module sounds take the way of "Load
// phase1", other sounds are converted first, samples and projects load.
#include "FileFormFixture.h"
#include "convert/ConvertToModuleWav.h"
#include "files/ProjectFile.h"
#include "files/SampleFile.h"
#include "files/WaveBuilder.h"

#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <numbers>

namespace kx {
namespace {

using test::Bytes;
using test::WriteBytes;

// Drives dropped files through SlotFileDropped and FormFileDropped on a headless form, then
// compares slot records, image bytes, messages and the status line with what was expected. The
// source sounds are made with libsndfile, and the expected bytes come from running
// ConvertToModuleWav directly, so the conversion tests check that form and converter agree, not
// how the result sounds. Answers to questions and dialogs are queued before the call that asks.
// Messages pile up in the application object, so tests clear them before a step whose messages
// they count.
std::string Trimmed(const std::string& s) {
    // A string of nothing but spaces must leave early: substr with npos as its start would throw.
    // Tabs and line breaks are kept.
    const auto a = s.find_first_not_of(' ');
    return a == std::string::npos ? "" : s.substr(a, s.find_last_not_of(' ') - a + 1);
}

class DropTest : public test::FileFormTest {
protected:
    // A sound libsndfile writes: a 440 Hz tone, louder on the left.
    std::string Sound(const std::string& name, int format, int rate, int channels, int frames) {
        const std::string path = dir.File(name);
        // When writing, sf_open takes rate, channels and format from this struct, so they are set
        // before the call.
        SF_INFO info{};
        info.samplerate = rate, info.channels = channels, info.format = format;
        SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
        // EXPECT rather than ASSERT, because gtest's fatal assertions need a function returning
        // void.
        EXPECT_NE(f, nullptr) << sf_strerror(nullptr);
        // Interleaved: channel c of frame i sits at i * channels + c, so 4410 stereo frames need
        // 8820 floats.
        std::vector<float> data(std::size_t(frames * channels));
        for (int i = 0; i < frames; ++i)
            for (int c = 0; c < channels; ++c)
                data[std::size_t(i * channels + c)] =
                    float((c == 0 ? 0.8 : 0.2) * std::sin(2 * std::numbers::pi * 440 * i / rate));
        // Counts frames, not single values; the total of frames * channels would read past the
        // buffer for stereo.
        sf_writef_float(f, data.data(), frames);
        // Closing completes the header and the data on disk, so it comes before anyone reads the
        // path.
        sf_close(f);
        return path;
    }
    // Copies the first Phase1Len bytes, which leaves out the 0x00 that ends a single-phase image.
    Bytes Phase1(int k) const {
        const auto& d = form->SlotData[std::size_t(k)];
        return Bytes(d.begin(), d.begin() + form->Slots[std::size_t(k)].Header.Phase1Len);
    }
    // What kxvaze-cli convert writes for the file at the rate, as the slot
    // stores it.
    Bytes Converted(const std::string& path, int rate) {
        ConvertOptions o;
        o.rate = rate;
        const std::string out = dir.File("cli-converted.wav");
        EXPECT_TRUE(ConvertToModuleWav(path, out, o).ok);
        const Bytes wav = test::ReadBytes(out);
        // The samples start after the 44-byte header, and their count is read little-endian from
        // bytes 40 to 42: 0x09, 0x3D, 0x00 gives 15625. The fourth length byte is ignored, so this
        // holds below 16 MiB.
        return Bytes(wav.begin() + 44, wav.begin() + 44 + (wav[40] | wav[41] << 8 | wav[42] << 16));
    }
};

// "Load phase1" of a sound the module cannot take as it is offers the
// drop's conversion: the same bytes when the user agrees, nothing changed
// (with the refusal the module check gives) when not; a module WAV is
// loaded without a question.
TEST_F(DropTest, LoadPhase1OffersToConvertWhatADropConverts) {
    const std::string stereo = Sound("stereo.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 4410);
    // Declining (1) comes before agreeing (0): the check for a length of 0 needs a slot that the
    // converted sound has not filled yet.
    for (int answer : {1, 0}) {
        SCOPED_TRACE(answer == 0 ? "convert" : "cancel");
        app.Messages.clear();
        app.MessageAnswers = {answer};
        Answer(stereo);
        form->POPhase1Click(form->SlotMenuItem(2, TSlotMenuRow::LoadPhase1));
        // Declining shows the question and then the refusal; agreeing shows the question alone.
        ASSERT_EQ(app.Messages.size(), answer == 1 ? 2u : 1u);
        EXPECT_EQ(app.Messages[0].Type, TMsgDlgType::mtConfirmation);
        EXPECT_NE(app.Messages[0].Text.find("Convert it to 8-bit mono at 15625 Hz?"), std::string::npos);
        if (answer == 1) {
            // Declined: why the module would not take it, as before.
            EXPECT_EQ(Trimmed(app.Messages[1].Text), "Only mono samples supported!");
            EXPECT_EQ(form->Slots[2].Header.Phase1Len, 0);
            continue;
        }
        EXPECT_EQ(Phase1(2), Converted(stereo, 15625));
        // The slot remembers the file the user picked, not a converted copy.
        EXPECT_EQ(form->Slots[2].Phase1File, stereo);
        EXPECT_NE(Status().find("converted"), std::string::npos);
    }

    test::WaveLayout layout;
    layout.samples = {0x10, 0x20};
    const std::string module = dir.File("module.wav");
    WriteBytes(module, test::MakeWave(layout));
    // The agreeing pass above left its question in the list, which would fail the check for no
    // messages.
    app.Messages.clear();
    Answer(module);
    form->POPhase1Click(form->SlotMenuItem(3, TSlotMenuRow::LoadPhase1));
    EXPECT_TRUE(app.Messages.empty());
    EXPECT_EQ(form->Slots[3].Header.Phase1Len, 2);
}

TEST_F(DropTest, ModuleWaveAndRawLoadAsLoadPhase1Does) {
    test::WaveLayout layout;
    layout.rate = 8000;
    layout.samples = {0x00, 0x7F, 0xFF, 0x80};
    const std::string wav = dir.File("low.wav");
    WriteBytes(wav, test::MakeWave(layout));
    form->SlotFileDropped(2, wav);
    EXPECT_TRUE(app.Messages.empty());
    // 0x00 and 0xFF arrive as 0x01 and 0xFE, since a slot image uses those two values as end mark
    // and phase separator. The values between them stay as they are.
    EXPECT_EQ(Phase1(2), (Bytes{0x01, 0x7F, 0xFE, 0x80}));
    EXPECT_EQ(form->Slots[2].Phase1File, wav);
    EXPECT_TRUE(form->A8kHz.Checked()) << "the file's rate holds for channel A";
    EXPECT_EQ(Status().find("converted"), std::string::npos);

    const std::string raw = dir.File("TRACK.RAW");
    WriteBytes(raw, {0x00, 0x7F, 0xFF, 0x80, 0x42});
    form->SlotFileDropped(3, raw);
    EXPECT_TRUE(app.Messages.empty());
    EXPECT_EQ(Phase1(3), (Bytes{0x01, 0x7F, 0xFE, 0x80, 0x42}));
    // Five samples and the end byte.
    EXPECT_EQ(form->Slots[3].Header.TotalLen, 6);
    EXPECT_FALSE(form->B8kHz.Checked()) << "RAW bytes bring no rate";
}

TEST_F(DropTest, OtherSoundsAreConvertedAtTheChannelsRate) {
    // Channel A at 8 kHz, channel B at 16 kHz.
    form->A8kHz.SetChecked(true);
    form->A16kHzClick(&form->A8kHz);
    // Slot 2 lies on channel A and gets 7812 Hz; slots 3 and 4 lie on channel B and get 15625 Hz.
    // float.wav already has the right rate and one channel, so its sample format alone makes it
    // need converting.
    const struct {
        const char* name;
        int format, rate, channels, slot, moduleRate;
        const char* was;
    } cases[] = {
        {"stereo16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 2, 7812, "(was 44100 Hz, 2 channels)"},
        {"tone.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 22050, 1, 4, 15625, "(was 22050 Hz, 1 channel)"},
        {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 15625, 1, 3, 15625, "(was 15625 Hz, 1 channel)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Sound(c.name, c.format, c.rate, c.channels, c.rate / 4);
        app.Messages.clear();
        form->SlotFileDropped(c.slot, path);
        EXPECT_TRUE(app.Messages.empty());
        const SampleDesc_T& slot = form->Slots[std::size_t(c.slot)];
        // Each sound lasts about a quarter of a second. For tone.flac, 22050 / 4 is cut to 5512
        // frames, which make 3905.9 samples at 15625 Hz, and 15625 / 4 rounds to the same 3906.
        EXPECT_EQ(slot.Header.Phase1Len, std::lround(c.moduleRate / 4.0));
        EXPECT_EQ(slot.Header.Rate8k, c.moduleRate == 7812 ? 1 : 0);
        EXPECT_EQ(slot.Phase1File, path);
        EXPECT_EQ(Phase1(c.slot), Converted(path, c.moduleRate)) << "the same bytes as kxvaze-cli convert";
        EXPECT_EQ(form->SlotData[std::size_t(c.slot)][std::size_t(slot.Header.Phase1Len)], 0x00);
        EXPECT_EQ(Status(), std::string(c.name) + " converted to 8-bit mono at " + std::to_string(c.moduleRate) +
                                " Hz " + c.was);
    }
    // A converted sound adapts to its channel and leaves the rate buttons alone, unlike a module
    // WAV, which brings its own rate.
    EXPECT_TRUE(form->A8kHz.Checked());
    EXPECT_FALSE(form->B8kHz.Checked());
}

TEST_F(DropTest, WhatIsNoSoundChangesNothingAndSaysWhy) {
    // The slot starts with content, so a failed drop that cleared or overwrote it would show up in
    // the state comparison.
    Fill(1, 10);
    Sync();
    WriteBytes(dir.File("notes.txt"), {'h', 'e', 'l', 'l', 'o', '\n'});
    WriteBytes(dir.File("broken.wav"), {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!', '!', '!',
                                        '!', '!', '!', '!', '!', '!', '!'});
    std::filesystem::create_directory(dir.File("folder"));
    WriteBytes(dir.File("empty.pcm"), {});
    // broken.wav has the right extension but no RIFF header, missing.flac is never created, and
    // empty.pcm holds no bytes and is passed over silently.
    const struct {
        const char* name;
        std::string message;  // "" for none
    } cases[] = {
        {"notes.txt", "not a sound file that can be read"},
        {"folder", "is a folder, not a sound file"},
        {"broken.wav", Trimmed(form->Wave1.Caption())},  // as "Load phase1" says it
        {"missing.flac", "cannot open it"},
        {"empty.pcm", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const test::FormState before = State();
        app.Messages.clear();
        form->SlotFileDropped(1, dir.File(c.name));
        EXPECT_EQ(State(), before) << test::Difference(State(), before);
        if (c.message.empty()) {
            EXPECT_TRUE(app.Messages.empty());
        } else {
            ASSERT_EQ(app.Messages.size(), 1u);
            EXPECT_NE(app.Messages[0].Text.find(c.message), std::string::npos) << app.Messages[0].Text;
            EXPECT_EQ(app.Messages[0].Type, TMsgDlgType::mtError);
        }
    }
}

// A sound is converted only as far as the budget needs to see it: what
// fits loads, one byte more gets the module files' memory message.
TEST_F(DropTest, ConvertedSoundMustFitTheBudget) {
    form->ModuleMemoryKnown = true;
    form->ModuleMemorySize = 768 + 1000;
    std::int64_t held = 0;
    // Summed from the form instead of assumed, so the limit follows whatever the slots already
    // count at the start.
    for (int k = 1; k <= kSlotCount; ++k) held += form->Slots[std::size_t(k)].Header.TotalLen;
    const int fits = int(1000 - held);
    // Stops here before a zero or negative frame count can reach Sound.
    ASSERT_GT(fits, 0);

    // Mono at 15625 Hz is the rate channel A starts with, so one frame becomes one sample and the
    // length can be set to the byte. The sound that is too long goes first and must leave the slot
    // as it was for the one that fits.
    const std::string longer = Sound("long.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 15625, 1, fits + 1);
    const test::FormState before = State();
    form->SlotFileDropped(1, longer);
    EXPECT_EQ(State(), before);
    EXPECT_NE(OnlyMessage().find(Trimmed(form->Flash1.Caption())), std::string::npos);

    // (A module this small also gets the usage notice once it is full.)
    const std::string exact = Sound("fits.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 15625, 1, fits);
    form->SlotFileDropped(1, exact);
    EXPECT_EQ(form->Slots[1].Header.Phase1Len, fits);
    EXPECT_EQ(form->Slots[1].Phase1File, exact);
}

TEST_F(DropTest, SamplesLoadIntoTheSlotAndProjectsAnywhere) {
    SampleHeader h;
    // Three samples and the end byte make 4. Loop and Rate8k are set so that the load must visibly
    // move the mode group and the channel's rate button.
    h.Phase1Len = 3, h.TotalLen = 4, h.Loop = 1, h.Rate8k = 1;
    WriteBytes(dir.File("horn.KXS"), EncodeSampleFile(h, Bytes{0x51, 0x52, 0x53, 0x00}));
    form->SlotFileDropped(4, dir.File("horn.KXS"));
    EXPECT_TRUE(app.Messages.empty());
    EXPECT_EQ(Phase1(4), (Bytes{0x51, 0x52, 0x53}));
    EXPECT_EQ(form->RdGrpB2.ItemIndex(), 1);
    EXPECT_TRUE(form->B8kHz.Checked());
    EXPECT_EQ(Status(), form->Ok1.Caption());

    std::array<ProjectSlot, kSlotCount> slots{};
    const Bytes image = {0x61, 0x00};
    // This array counts from 0, so index 1 is slot 2. The entry only points at the image, which
    // must therefore live until the project is encoded.
    slots[1] = {h, image};
    slots[1].Header.Phase1Len = 1, slots[1].Header.TotalLen = 2;
    WriteBytes(dir.File("show.final.KXP"), EncodeProjectFile(slots, Bytes(4096, 0)));
    // The order matters: the first pass starts untitled, and the second is asked about the project
    // that the first one loaded.
    for (bool onSlot : {false, true}) {
        form->SlotFileDropped(4, dir.File("horn.KXS"));
        // The sample dropped is unsaved work: the project asks first.
        app.MessageAnswers = {1};  // Discard
        // The slot under the drop does not matter for a project: dropped on slot 3, its data still
        // lands in slot 2.
        if (onSlot) form->SlotFileDropped(3, dir.File("show.final.KXP"));
        else form->FormFileDropped(dir.File("show.final.KXP"));
        // Question and load finish in later rounds of the event loop, so the checks wait until no
        // question is open and no idle work is left.
        ASSERT_TRUE(app.RunUntil([&] { return app.OpenQuestions() == 0 && !form->IdleWorkPending(); }, 5000));
        ASSERT_EQ(app.Messages.size(), 1u);
        EXPECT_EQ(app.Messages[0].Text, "Save changes to " + std::string(onSlot ? "show.final.KXP" : "the untitled project") + "?");
        app.Messages.clear();
        EXPECT_EQ(Phase1(2), (Bytes{0x61}));
        EXPECT_EQ(form->Slots[4].Header.TotalLen, 0) << "every slot comes from the project";
        // The name is cut at its first dot and given the slot number: "show.final.KXP" becomes
        // "show 2.KXS".
        EXPECT_EQ(form->Slots[2].Phase1File, "show 2.KXS");
    }
    // A sound dropped off the slots loads nothing.
    const test::FormState before = State();
    form->FormFileDropped(dir.File("horn.KXS"));
    EXPECT_EQ(State(), before);
    EXPECT_TRUE(app.Messages.empty());

    // Nothing loads while a transfer holds the window.
    form->WindowLocked = true;
    // The snapshot taken before the previous drop still serves, because that drop was just shown
    // to change nothing.
    form->FormFileDropped(dir.File("show.final.KXP"));
    form->SlotFileDropped(1, dir.File("horn.KXS"));
    EXPECT_EQ(State(), before);
    form->WindowLocked = false;
}

}  // namespace
}  // namespace kx
