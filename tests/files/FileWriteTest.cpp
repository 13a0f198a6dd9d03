#include "files/FileWrite.h"

#include "app/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kx {
namespace {

using test::ReadText;
using test::TempDir;
using test::WriteText;

std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

std::vector<std::string> Names(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// Writes fail once the file reaches the limit, as on a full disk; restored
// when the scope ends.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit r = old_;
        r.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &r);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

TEST(FileWriteTest, ReplacesTheFileAndLeavesNothingElse) {
    TempDir dir;
    const std::string path = dir.File("P.KXP");
    WriteText(path, "old");
    ::chmod(path.c_str(), 0640);
    const WriteResult w = WriteWholeFile(path, Bytes("new content"));
    EXPECT_EQ(w.Error, 0);
    EXPECT_TRUE(w.Created);
    EXPECT_EQ(ReadText(path), "new content");
    EXPECT_EQ(ModeOf(path), 0640u);
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"P.KXP"});
}

TEST(FileWriteTest, AWriteThatFailsMidwayKeepsTheOldFile) {
    TempDir dir;
    const std::string path = dir.File("P.KXP");
    WriteText(path, "the previous project");
    WriteResult w;
    {
        FileSizeLimit limit(4096);
        w = WriteWholeFile(path, std::vector<std::uint8_t>(8192, 0x55));
    }
    EXPECT_EQ(w.Error, EFBIG);
    EXPECT_TRUE(w.Created);
    EXPECT_EQ(ReadText(path), "the previous project");
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"P.KXP"});
}

TEST(FileWriteTest, ASymbolicLinkKeepsPointingToTheWrittenFile) {
    TempDir dir;
    std::filesystem::create_directory(dir.File("real"));
    const std::string target = dir.File("real/KX+Vaze.Ini");
    WriteText(target, "old");
    ::chmod(target.c_str(), 0600);
    std::filesystem::create_symlink("real/KX+Vaze.Ini", dir.File("link.ini"));
    EXPECT_EQ(WriteWholeFile(dir.File("link.ini"), Bytes("new")).Error, 0);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link.ini")));
    EXPECT_EQ(ReadText(target), "new");
    EXPECT_EQ(ModeOf(target), 0600u);

    // A link to a file not yet made creates the file where it points.
    std::filesystem::create_symlink("real/later.KXS", dir.File("dangling"));
    EXPECT_EQ(WriteWholeFile(dir.File("dangling"), Bytes("x")).Error, 0);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("dangling")));
    EXPECT_EQ(ReadText(dir.File("real/later.KXS")), "x");
}

TEST(FileWriteTest, TargetsThatAreNoRegularFileAreRefusedWithoutBlocking) {
    TempDir dir;
    const std::string fifo = dir.File("pipe.KXP");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(dir.File("folder.KXP"));
    for (const std::string& path : {fifo, dir.File("folder.KXP"), std::string("/dev/full")}) {
        const WriteResult w = WriteWholeFile(path, Bytes("data"));
        EXPECT_EQ(w.Error, EINVAL) << path;
        EXPECT_TRUE(w.Created) << path;  // reported, not skipped
    }
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"folder.KXP", "pipe.KXP"}));
}

TEST(FileWriteTest, AFolderThatRefusesTheFileIsReportedAsNotCreated) {
    const WriteResult w = WriteWholeFile("/nonexistent-folder/P.KXP", Bytes("data"));
    EXPECT_EQ(w.Error, ENOENT);
    EXPECT_FALSE(w.Created);
}

}  // namespace
}  // namespace kx
