// The form a command runs has no one to show its pictures to, nor anyone to
// undo: loading a project there makes neither a waveform summary nor an
// undo step, while what the rest of the window shows still follows.
#include "cli/CliSession.h"

#include "platform/HeadlessApplication.h"
#include "support/ProjectWriter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>

namespace kx::test {
namespace {

TEST(CliSession, LoadingMakesNoPictureNorUndoStep) {
    TempDir dir;
    const std::string project = dir.File("p.KXP");
    TestProject p;
    p.Slots[0] = OnePhase(4999, 1);
    WriteProject(project, p);
    struct Row {
        const char* what;
        bool commandLine;
    };
    for (const Row& r : {Row{"the window's form", false}, Row{"a command's form", true}}) {
        SCOPED_TRACE(r.what);
        // The window's: the same form on a headless application, shown.
        THeadlessApplication app;
        std::unique_ptr<TMainForm> own;
        std::unique_ptr<cli::TCliSession> session;
        if (r.commandLine) {
            session = std::make_unique<cli::TCliSession>();
        } else {
            own = std::make_unique<TMainForm>(app, TFormEnvironment{dir.Path()});
            own->FormShow();
        }
        TMainForm& f = r.commandLine ? *session->Form : *own;
        const TBitmap before = f.Slots[1].WaveBitmap;
        f.LoadProject(project);
        EXPECT_EQ(f.Slots[1].Header.TotalLen, 5000);
        EXPECT_EQ(f.WaveSummaries[1].Pages.empty(), r.commandLine);
        EXPECT_EQ(f.Slots[1].WaveBitmap == before, r.commandLine);
        EXPECT_EQ(f.History.CanUndo(), !r.commandLine);
        // What a drawing also does is done either way.
        EXPECT_TRUE(f.SlotMenuItem(1, TSlotMenuRow::Clear)->Enabled()) << "Clear";
        EXPECT_TRUE(f.SlotMenuItem(1, TSlotMenuRow::SaveSample)->Enabled()) << "Save sample";
        EXPECT_GE(f.ServoCurve.size(), 20u);
    }
}

}  // namespace
}  // namespace kx::test
