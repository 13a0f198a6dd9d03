// What the file dialogs offer: the name each save suggests, the folder each
// dialog starts in, and the question before a save replaces a file or the
// servo file beside it.
#include "FileFormFixture.h"

#include <filesystem>
#include <sys/stat.h>

namespace kx {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::ReadBytes;
using test::WriteBytes;

class DialogPlacesTest : public test::FileFormTest {
protected:
    void SetUp() override {
        home = dir.File("home");
        fs::create_directory(home);
        const char* was = std::getenv("HOME");
        oldHome = was ? was : "";
        setenv("HOME", home.c_str(), 1);
        FileFormTest::SetUp();
    }
    void TearDown() override { setenv("HOME", oldHome.c_str(), 1); }

    void SaveProject() { form->MISaveAsClick(&form->MISaveAs); }  // the dialog, always
    void SaveSample(int s) { form->POSampleClick(form->SlotMenuItem(s, TSlotMenuRow::SaveSample)); }
    void SavePhases(int s) { form->POSaveClick(form->SlotMenuItem(s, TSlotMenuRow::SavePhases)); }
    void LoadPhase1(int s) { form->POPhase1Click(form->SlotMenuItem(s, TSlotMenuRow::LoadPhase1)); }
    void LoadSampleDialog(int s) { form->POLoadClick(form->SlotMenuItem(s, TSlotMenuRow::LoadSample)); }
    const TFileDialog& LastDialog() const { return app.FileDialogs.back(); }
    std::string Folder(const std::string& name) {
        fs::create_directories(dir.File(name));
        return dir.File(name);
    }
    // Three phases of 300, 200 and 100 bytes.
    void FillThree(int k) {
        SampleHeader& h = form->Slots[std::size_t(k)].Header;
        h.ThreePhases = 1;
        h.Loop = 1;
        h.Phase1Len = 300, h.Phase2Len = 200, h.Phase3Len = 100;
        h.TotalLen = 300 + 200 + 100 + 3;
        Bytes& d = form->SlotData[std::size_t(k)].Edit();
        d.assign(300, 0x70);
        d.push_back(0xFF);
        d.insert(d.end(), 200, 0x80);
        d.push_back(0xFF);
        d.insert(d.end(), 100, 0x90);
        d.push_back(0x00);
    }

    std::string home, oldHome;
};

TEST_F(DialogPlacesTest, SavesSuggestTheNameOfWhatIsInUse) {
    Fill(2, 300);
    Fill(3, 300);
    Sync();
    form->Slots[2].Phase1File = dir.File("horn.loud.wav");
    Cancel();
    SaveSample(2);
    EXPECT_EQ(LastDialog().FileName, "horn.loud.KXS");
    Cancel();
    SaveSample(3);  // uploaded from the module: named after its slot
    EXPECT_EQ(LastDialog().FileName, "B1.KXS");

    FillThree(1);
    Sync();
    form->Slots[1].Phase1File = dir.File("engine.wav");
    form->Slots[1].Phase3File = dir.File("stop.raw");
    app.FileDialogs.clear();
    for (int i = 0; i < 3; ++i) Cancel();
    SavePhases(1);
    ASSERT_EQ(app.FileDialogs.size(), 3u);
    EXPECT_EQ(app.FileDialogs[0].FileName, "engine.wav");
    EXPECT_EQ(app.FileDialogs[1].FileName, "engine_phase2.wav");
    EXPECT_EQ(app.FileDialogs[2].FileName, "stop.raw");

    // No project yet: nothing to suggest. Then the one saved, then the one
    // loaded.
    Cancel();
    SaveProject();
    EXPECT_EQ(LastDialog().FileName, "");
    Answer(Folder("shows") + "/demo.KXP");
    SaveProject();
    Cancel();
    SaveProject();
    EXPECT_EQ(LastDialog().FileName, "demo.KXP");
    fs::copy_file(dir.File("shows/demo.KXP"), Folder("away") + "/live.KXP");
    form->LoadProject(dir.File("away/live.KXP"));
    Cancel();
    SaveProject();
    EXPECT_EQ(LastDialog().FileName, "live.KXP");
    // A project's slots are named after it.
    Cancel();
    SavePhases(2);
    EXPECT_EQ(LastDialog().FileName, "live 2.wav");
}

TEST_F(DialogPlacesTest, DialogsStartWhereTheWorkIs) {
    // Nothing known yet: the home folder, never the working folder.
    Cancel();
    LoadPhase1(1);
    EXPECT_EQ(LastDialog().InitialDir, home);

    // A project opened from elsewhere (dropped, or named at start).
    Fill(4, 300);
    Sync();
    Answer(Folder("shows") + "/p.KXP");
    SaveProject();
    fs::copy_file(dir.File("shows/p.KXP"), Folder("elsewhere") + "/q.KXP");
    form->LoadProject(dir.File("elsewhere/q.KXP"));
    Cancel();
    LoadPhase1(1);
    EXPECT_EQ(LastDialog().InitialDir, dir.File("elsewhere"));
    Cancel();
    LoadSampleDialog(2);
    EXPECT_EQ(LastDialog().InitialDir, dir.File("elsewhere"));
    Cancel();
    SaveSample(4);
    EXPECT_EQ(LastDialog().InitialDir, dir.File("elsewhere"));

    // A slot's own file's folder comes before the project's.
    Answer(Folder("samples") + "/s.KXS");
    SaveSample(4);
    form->LoadSample(3, dir.File("samples/s.KXS"));
    ASSERT_EQ(form->Slots[3].Phase1File, dir.File("samples/s.KXS"));
    Cancel();
    LoadPhase1(3);
    EXPECT_EQ(LastDialog().InitialDir, dir.File("samples"));

    // The folder last used for the kind comes first, while it exists.
    WriteBytes(Folder("sounds") + "/x.raw", Bytes(100, 0x80));
    Answer(dir.File("sounds/x.raw"));
    LoadPhase1(1);
    Cancel();
    LoadPhase1(3);
    EXPECT_EQ(LastDialog().InitialDir, dir.File("sounds"));
    fs::remove_all(dir.File("sounds"));
    Cancel();
    LoadPhase1(3);
    EXPECT_EQ(LastDialog().InitialDir, dir.File("samples"));
    // Projects keep their own folder.
    Cancel();
    form->Projektladen1Click(&form->Projektladen1);
    EXPECT_EQ(LastDialog().InitialDir, dir.File("shows"));
}

TEST_F(DialogPlacesTest, ReplacingAFileOrItsServoFileIsAskedNamingBoth) {
    Fill(4, 300, 0x44);
    Sync();
    const std::string sample = dir.File("a.v2.KXS"), servo = dir.File("a.srv");
    Answer(sample);
    SaveSample(4);
    EXPECT_TRUE(app.Messages.empty()) << "nothing replaced, nothing asked";
    EXPECT_FALSE(LastDialog().ConfirmOverwrite) << "the dialog leaves the question to the form";
    const Bytes first = ReadBytes(sample);

    struct Row {
        bool sampleThere, servoThere;
        std::optional<int> answer;  // none: Enter
        std::string question;
        bool replaced;
    };
    const Row rows[] = {
        {true, true, std::nullopt, "a.v2.KXS already exists, and its servo file a.srv will be replaced too.\nReplace them?",
         false},
        {true, true, 1, "a.v2.KXS already exists, and its servo file a.srv will be replaced too.\nReplace them?", false},
        {true, false, 1, "a.v2.KXS already exists.\nReplace it?", false},
        {false, true, 1, "The servo file a.srv already exists and will be replaced.\nReplace it?", false},
        {true, true, 0, "a.v2.KXS already exists, and its servo file a.srv will be replaced too.\nReplace them?", true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.question);
        WriteBytes(sample, first);
        WriteBytes(servo, Bytes());
        if (!r.sampleThere) fs::remove(sample);
        if (!r.servoThere) fs::remove(servo);
        Fill(4, 500, 0x55);
        Sync();
        app.Messages.clear();
        if (r.answer) app.MessageAnswers.push_back(*r.answer);
        Answer(sample);
        SaveSample(4);
        ASSERT_EQ(app.Messages.size(), 1u);
        EXPECT_EQ(app.Messages[0].Text, r.question);
        EXPECT_EQ(app.Messages[0].Type, TMsgDlgType::mtConfirmation);
        EXPECT_EQ(fs::exists(sample), r.sampleThere || r.replaced);
        if (fs::exists(sample)) {
            EXPECT_EQ(ReadBytes(sample) != first, r.replaced);
        }
        EXPECT_EQ(fs::exists(servo), r.servoThere || r.replaced);
    }
}

// Phase 1 brings its servo file; the question is about the name written,
// with the extension the filter adds, not the one typed.
TEST_F(DialogPlacesTest, PhaseSavesAskAboutTheNameWritten) {
    Fill(2, 300, 0x44);
    Sync();
    WriteBytes(dir.File("p.wav"), Bytes(10, 1));
    WriteBytes(dir.File("p.srv"), Bytes(3, 1));
    app.MessageAnswers.push_back(1);
    Answer(dir.File("p"));
    SavePhases(2);
    EXPECT_FALSE(LastDialog().ConfirmOverwrite);
    ASSERT_EQ(app.Messages.size(), 1u);
    EXPECT_EQ(app.Messages[0].Text, "p.wav already exists, and its servo file p.srv will be replaced too.\nReplace them?");
    EXPECT_EQ(ReadBytes(dir.File("p.wav")), Bytes(10, 1));
    EXPECT_EQ(ReadBytes(dir.File("p.srv")), Bytes(3, 1));

    app.Messages.clear();
    app.MessageAnswers.push_back(0);
    Answer(dir.File("p"));
    SavePhases(2);
    EXPECT_EQ(app.Messages.size(), 1u);
    EXPECT_GT(ReadBytes(dir.File("p.wav")).size(), 300u);
    EXPECT_TRUE(ReadBytes(dir.File("p.srv")).empty()) << "A2's servo file is empty";

    // The project file has no companion: its dialog asks as before.
    Answer(dir.File("show.KXP"));
    form->Projektspeichern1Click(&form->Projektspeichern1);
    EXPECT_TRUE(LastDialog().ConfirmOverwrite);
}

}  // namespace
}  // namespace kx
