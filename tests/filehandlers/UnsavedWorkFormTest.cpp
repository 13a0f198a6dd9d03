// Asking before unsaved work is lost: each way in (close, Quit, Load
// Project, a dropped project) with and without changes, answered Save,
// Discard or Cancel; and the recent projects in the File menu.
#include "FileFormFixture.h"
#include "files/ByteSource.h"
#include "files/ProjectFile.h"

#include <filesystem>

namespace kx {
namespace {

using test::Bytes;
using test::ReadBytes;
using test::WriteBytes;

// Each run starts with NewForm, scripts the answers in the fixture's queues, performs the action,
// calls Settle and only then checks. The order matters because NewForm empties the queues, and the
// action itself returns before its question is answered.
class UnsavedWorkTest : public test::FileFormTest {
protected:
    // Builds a new form on the same folder, so a second call in one test stands for a restart:
    // files written there remain, the old form's memory does not. The queues are cleared after
    // FormShow, so that nothing reported while showing the form is counted later.
    void NewForm() {
        form = std::make_unique<TMainForm>(app, TFormEnvironment{dir.Path()});
        form->FormShow();
        form->OnTerminate = [this](int) { terminated = true; };
        terminated = false;
        app.Messages.clear();
        app.FileDialogs.clear();
        app.FileAnswers.clear();
        app.MessageAnswers.clear();
    }
    // A project whose B2 holds 99 bytes of 0x44.
    std::string Project(const std::string& name) { return B2Project(name, Bytes(4096, 127)); }
    // The 99 bytes of B2 and the end mark behind them make a TotalLen of 100.
    bool Loaded() const { return form->Slots[4].Header.TotalLen == 100; }
    // Counts confirmations alone, so the error box after a failed save does not pass for a second
    // question. The count runs from the last NewForm.
    int Questions() const {
        int n = 0;
        for (const auto& m : app.Messages) n += m.Type == TMsgDlgType::mtConfirmation;
        return n;
    }
    // Until the question is answered and what it asked for has run.
    void Settle() {
        // A timeout fails the test, but the ASSERT returns from Settle alone; the caller's checks
        // still run.
        ASSERT_TRUE(app.RunUntil([&] { return app.OpenQuestions() == 0 && !form->IdleWorkPending(); }, 5000));
    }

    // Set through OnTerminate, which is how a test tells that the program was really ended.
    bool terminated = false;
};

TEST_F(UnsavedWorkTest, EachWayInAsksOnlyWhenSomethingWouldBeLost) {
    enum class Way { Close, Quit, Load, Drop };
    enum class Reply { None, Save, SaveCancelled, SaveFails, Discard, Cancel };
    const struct {
        Way way;
        const char* name;
    } ways[] = {{Way::Close, "close"}, {Way::Quit, "Quit"}, {Way::Load, "Load Project"}, {Way::Drop, "drop"}};
    // Each row runs with each way in, 4 x 6 = 24 fresh forms. A save that is cancelled or fails
    // has to end like Cancel: the action is dropped and the edits stay.
    const struct {
        bool changed;
        Reply reply;
        bool goesOn;  // the window closes / the project loads
        bool saved;
    } rows[] = {
        {false, Reply::None, true, false},         {true, Reply::Save, true, true},
        {true, Reply::SaveCancelled, false, false}, {true, Reply::SaveFails, false, false},
        {true, Reply::Discard, true, false},        {true, Reply::Cancel, false, false},
    };
    const std::string other = Project("other.KXP");
    int n = 0;
    for (const auto& w : ways)
        for (const auto& r : rows) {
            SCOPED_TRACE(std::string(w.name) + " row " + std::to_string(&r - rows));
            NewForm();
            // A new name for each run, so a file saved by an earlier run can't satisfy the check
            // of a later one.
            const std::string savedAs = dir.File("saved" + std::to_string(n++) + ".KXP");
            // The edit is the rate of slot 0, found again as Rate8k in the saved file.
            if (r.changed) form->A8kHz.Click();
            ASSERT_EQ(form->UnsavedChanges(), r.changed);
            // Taken after the edit and before the question, for comparison when the action does
            // not go on.
            const test::FormState edited = State();
            switch (r.reply) {
                // The number is the index of the button: 0 Save, 1 Discard, 2 Cancel. An untitled
                // project has no path yet, so Save also needs a name from the file dialog.
                case Reply::Save: app.MessageAnswers = {0}; app.FileAnswers.push_back(savedAs); break;
                // An empty optional is a file dialog closed without a name.
                case Reply::SaveCancelled: app.MessageAnswers = {0}; app.FileAnswers.push_back(std::nullopt); break;
                case Reply::SaveFails: app.MessageAnswers = {0}; app.FileAnswers.push_back(dir.File("no/such/folder/x.KXP")); break;
                case Reply::Discard: app.MessageAnswers = {1}; break;
                case Reply::Cancel: app.MessageAnswers = {2}; break;
                case Reply::None: break;
            }
            // Queued behind any save name, because the save dialog opens first and the load dialog
            // after it. A dropped file brings its own path and needs no answer.
            if (w.way == Way::Load) app.FileAnswers.push_back(other);
            switch (w.way) {
                case Way::Close: {
                    bool canClose = true;
                    form->FormCloseQuery(canClose);
                    // The query can't wait for the answer, so with changes it refuses at once,
                    // even when the reply will be Save or Discard; the close then follows from the
                    // reply.
                    EXPECT_EQ(canClose, !r.changed);
                    if (canClose) form->Close();  // as the window's close event does
                    break;
                }
                case Way::Quit: form->MIQuit.Click(); break;
                case Way::Load: form->Projektladen1.Click(); break;
                case Way::Drop: form->FormFileDropped(other); break;
            }
            Settle();
            EXPECT_EQ(Questions(), r.changed ? 1 : 0);
            if (r.changed) {
                const TMessageBox& q = app.Messages.front();
                EXPECT_EQ(q.Text, "Save changes to the untitled project?");
                EXPECT_EQ(q.ButtonCaptions, (std::vector<std::string>{"Save", "Discard", "Cancel"}));
            }
            const bool closing = w.way == Way::Close || w.way == Way::Quit;
            // For the two load ways both sides are false here, and for the two closing ways both
            // are false on the next line, so each check bears on its own pair.
            EXPECT_EQ(closing && terminated, closing && r.goesOn);
            EXPECT_EQ(!closing && Loaded(), !closing && r.goesOn);
            if (!r.goesOn) {
                EXPECT_TRUE(State() == edited) << "nothing lost";
            }
            if (r.saved) {
                // The file holds the edited slots.
                const LoadedProject p = ReadProjectFile(TFileSource(savedAs), kMaxModuleMemory);
                EXPECT_TRUE(p.Ok());
                EXPECT_EQ(p.Headers[0].Rate8k, 1);
                // Saving makes savedAs the project's path; a load that follows replaces it with
                // the loaded file's.
                EXPECT_EQ(form->ProjectPath, closing ? savedAs : other);
            }
            // The question is the first message and the error comes after it, hence back() here
            // and front() above.
            if (r.reply == Reply::SaveFails) {
                EXPECT_EQ(app.Messages.back().Type, TMsgDlgType::mtError);
            }
            if (!closing && r.goesOn) {
                EXPECT_FALSE(form->UnsavedChanges()) << "a load clears the mark";
            }
        }
}

// Only one question at a time: a second close while it is open asks no more.
TEST_F(UnsavedWorkTest, ASecondCloseWhileAskingAsksNoMore) {
    NewForm();
    form->A8kHz.Click();
    app.MessageAnswers = {2};
    // The delay holds the question open while the second close and Quit arrive.
    app.QuestionDelaysMs = {200};
    bool c = true;
    form->FormCloseQuery(c);
    form->FormCloseQuery(c);
    form->MIQuit.Click();
    Settle();
    EXPECT_EQ(Questions(), 1);
    EXPECT_FALSE(terminated);
}

// The recent projects: the last 8, most recent first, numbered, kept in the
// settings file across a restart; a missing one is dropped with a message.
TEST_F(UnsavedWorkTest, RecentProjectsAreKeptAcrossARestart) {
    NewForm();
    EXPECT_EQ(form->MFile.Count(), 8) << "no list, no line";
    for (int i = 1; i <= 10; ++i) {
        app.FileAnswers.push_back(dir.File("show" + std::to_string(i) + ".KXP"));
        form->MISaveAs.Click();
    }
    app.FileAnswers.push_back(dir.File("show3.KXP"));
    form->Projektladen1.Click();  // back to the front
    ASSERT_EQ(form->RecentProjects.size(), 8u);
    EXPECT_EQ(form->RecentProjects[0], dir.File("show3.KXP"));
    EXPECT_EQ(form->RecentProjects[1], dir.File("show10.KXP"));
    EXPECT_EQ(form->RecentProjects[7], dir.File("show4.KXP"));
    form->Close();

    NewForm();
    ASSERT_EQ(form->RecentProjects.size(), 8u);
    const int first = form->MFile.IndexOf(&form->N6) + 1;
    TMenuItem& top = *form->MFile.Items(first);
    EXPECT_EQ(top.Caption(), "&1 show3.KXP");
    EXPECT_EQ(form->MFile.Items(first + 7)->Caption(), "&8 show4.KXP");
    EXPECT_TRUE(form->MFile.Items(first + 8)->IsLine());
    EXPECT_EQ(form->MFile.Items(first + 9), &form->MIQuit);

    // Chosen: it loads; one that went away is dropped with a message.
    std::filesystem::remove(dir.File("show10.KXP"));
    form->MFile.Items(first + 1)->Click();
    ASSERT_EQ(app.Messages.size(), 1u);
    EXPECT_NE(app.Messages[0].Text.find("show10.KXP"), std::string::npos);
    EXPECT_EQ(form->RecentProjects.size(), 7u);
    EXPECT_EQ(form->MFile.Items(first + 1)->Caption(), "&2 show9.KXP");
    form->MFile.Items(first + 1)->Click();
    EXPECT_EQ(form->ProjectPath, dir.File("show9.KXP"));
    EXPECT_EQ(form->RecentProjects.front(), dir.File("show9.KXP"));
    EXPECT_EQ(form->Caption(), "show9.KXP - KX+Vaze - Download tool for KX+");
}

// A recent entry whose name now holds something else than a file says what
// it holds; opening it is not tried (a FIFO would block the window).
TEST_F(UnsavedWorkTest, ARecentEntryThatIsNoFileSaysWhatItIs) {
    NewForm();
    ::mkfifo(dir.File("pipe.KXP").c_str(), 0644);
    std::filesystem::create_directory(dir.File("folder.KXP"));
    std::filesystem::create_symlink("/dev/null", dir.File("device.KXP"));
    const struct {
        std::string name;
        std::string says;
    } cases[] = {
        {"pipe.KXP", "is a FIFO, not a regular file"},
        {"folder.KXP", "is a folder, not a regular file"},
        {"device.KXP", "is a device, not a regular file"},
        {"gone.KXP", "is no longer there"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        form->RecentProjects = {dir.File(c.name)};
        form->ShowRecentProjects();
        app.Messages.clear();
        form->MFile.Items(form->MFile.IndexOf(&form->N6) + 1)->Click();
        ASSERT_EQ(app.Messages.size(), 1u);
        EXPECT_EQ(app.Messages[0].Text,
                  "The project \"" + dir.File(c.name) + "\" " + c.says + "; it is taken off the list.");
        EXPECT_TRUE(form->RecentProjects.empty());
    }
}

}  // namespace
}  // namespace kx
