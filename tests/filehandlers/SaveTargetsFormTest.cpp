// What the window's saves do with every kind of target: a project saved
// over a file, a link, a FIFO, a device, a read-only file, another user's
// link in a shared sticky folder, a full disk.
#include "FileFormFixture.h"
#include "support/WriteTargets.h"

#include <filesystem>

namespace kx {
namespace {

using test::Bytes;
using test::ReadBytes;

class SaveTargetsTest : public test::FileFormTest {};

TEST_F(SaveTargetsTest, SaveProjectAnswersEveryTargetAsTheWriterDoes) {
    Fill(1, 5000, 0x42);
    test::ForEachWriteTarget(
        ".KXP",
        [this](const test::WriteTargetCase& c, const std::string& path) -> std::string {
            app.Messages.clear();
            Answer(path);
            form->MISaveAsClick(nullptr);
            const std::string shown = app.Messages.empty() ? "" : app.Messages.front().Text;
            // The number as always, then the command line's words.
            const std::string expected = c.Error == 0 ? ""
                                                      : form->Fehler1.Caption() + " " + std::to_string(c.Error) +
                                                            " (cannot write " + path + ": " + c.Reason + ")";
            if (shown != expected || app.Messages.size() > 1) return "shown: " + shown;
            // A save that wrote nothing never ends with "Ok.".
            if ((Status() == form->Ok1.Caption()) != (c.Error == 0)) return "status: " + Status();
            return "";
        },
        [](const std::string& content) { return content.size() == 4336 + 5001 && content.rfind("KXS1", 0) == 0; });
}

TEST_F(SaveTargetsTest, ADeviceNamedWithoutExtensionIsRefusedNotWrittenBeside) {
    Fill(1, 10);
    for (const char* device : {"/dev/null", "/dev/full"}) {
        app.Messages.clear();
        Answer(device);
        form->MISaveAsClick(nullptr);
        EXPECT_EQ(OnlyMessage(), form->Fehler1.Caption() + " " + std::to_string(EINVAL) + " (cannot write " + device +
                                     ": is a device, not a regular file)")
            << device;
        EXPECT_FALSE(std::filesystem::exists(std::string(device) + ".KXP")) << device;
    }
}

TEST_F(SaveTargetsTest, SaveSampleRefusesAReadOnlyFileAndWritesNoCompanion) {
    Fill(1, 10);
    test::PutText(dir.File("ro.KXS"), "old", 0444);
    Answer(dir.File("ro.KXS"));
    form->POSampleClick(form->SlotMenuItem(1, TSlotMenuRow::SaveSample));
    EXPECT_EQ(OnlyMessage(), form->Fehler1.Caption() + " " + std::to_string(EACCES) + " (cannot write " +
                                 dir.File("ro.KXS") + ": Permission denied)");
    EXPECT_NE(Status(), form->Ok1.Caption());
    EXPECT_EQ(test::FileText(dir.File("ro.KXS")), "old");
    EXPECT_FALSE(std::filesystem::exists(dir.File("ro.srv")));
}

// Each phase that cannot be written is shown, the others are still
// offered and written, and the status names the failure instead of "Ok.".
TEST_F(SaveTargetsTest, AFailedSavePhasesNeverEndsWithOk) {
    Fill(3, 100);
    std::filesystem::create_directory(dir.File("taken.wav"));
    Answer(dir.File("taken.wav"));
    form->POSaveClick(form->SlotMenuItem(3, TSlotMenuRow::SavePhases));
    const std::string folder = form->Fehler1.Caption() + " " + std::to_string(EISDIR) + " (cannot write " +
                               dir.File("taken.wav") + ": is a folder, not a regular file)";
    EXPECT_EQ(OnlyMessage(), folder);
    EXPECT_EQ(Status(), folder);
    EXPECT_EQ(std::filesystem::file_size(dir.File("taken.srv")), 0u);  // the companion still comes

    // The companion alone failing is a failed save too.
    app.Messages.clear();
    std::filesystem::create_directory(dir.File("tone.srv"));
    Answer(dir.File("tone.wav"));
    form->POSaveClick(form->SlotMenuItem(3, TSlotMenuRow::SavePhases));
    EXPECT_EQ(ReadBytes(dir.File("tone.wav")).size(), 144u);
    EXPECT_EQ(OnlyMessage(), form->Fehler1.Caption() + " " + std::to_string(EISDIR) + " (cannot write " +
                                 dir.File("tone.srv") + ": is a folder, not a regular file)");
    EXPECT_NE(Status(), form->Ok1.Caption());
}

}  // namespace
}  // namespace kx
