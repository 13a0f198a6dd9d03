// The form a command runs has no one to show its pictures to, nor anyone to
// undo: loading a project there makes neither a waveform summary nor an
// undo step, while what the rest of the window shows still follows.
#include "cli/CliSession.h"

#include "files/ProjectFile.h"
#include "platform/HeadlessApplication.h"
#include "support/SimProcess.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

namespace kx::test {
namespace {

std::string WriteProject(const TTempDir& dir) {
    std::vector<std::uint8_t> image(5000, 0x40);
    image.back() = 0;
    std::array<ProjectSlot, kSlotCount> slots{};
    slots[0].Header.Phase1Len = std::int32_t(image.size() - 1);
    slots[0].Header.TotalLen = std::int32_t(image.size());
    slots[0].Image = image;
    const auto bytes = EncodeProjectFile(slots, std::vector<std::uint8_t>(kProjectServoBytes, 127));
    const std::string path = dir.File("p.KXP");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

TEST(CliSession, LoadingMakesNoPictureNorUndoStep) {
    TTempDir dir;
    const std::string project = WriteProject(dir);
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
        EXPECT_TRUE(f.SlotMenuItem(1, 6)->Enabled()) << "Clear";
        EXPECT_TRUE(f.SlotMenuItem(1, 10)->Enabled()) << "Save sample";
        EXPECT_GE(f.ServoCurve.size(), 20u);
    }
}

}  // namespace
}  // namespace kx::test
