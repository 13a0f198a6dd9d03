#include "files/FileWrite.h"
#include "files/StaleTemporaries.h"

#include "support/FileContents.h"
#include "support/TempDir.h"
#include "support/OtherUser.h"
#include "support/WriteTargets.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kx {
namespace {

using test::ReadText;
using test::TempDir;
using test::WriteText;

std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }
// Larger than the full disk lets through.
const std::string kNew = "the new content" + std::string(2 * test::kFullDiskBytes, '.');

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

TEST(FileWriteTest, EveryKindOfTargetGetsItsAnswer) {
  for (const bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed" : "named");
    test::ForEachWriteTarget(
        ".KXP",
        [unnamed](const test::WriteTargetCase& c, const std::string& path) -> std::string {
            // The check alone already gives the answer, before anything is
            // made; the write then agrees with it.
            const WriteCheck check = CheckWrite(path);
            if (!c.FullDisk && check.Error != c.Error) return "check: " + WriteRefusal(check);
            TFileWriter w(path, WriteOptions{.Unnamed = unnamed});
            w.Write(Bytes(kNew));
            const int error = w.Commit();
            if (error != c.Error) return "write: " + WriteRefusal(error);
            if (c.Error != 0 && !c.FullDisk && WriteRefusal(check) != c.Reason) return "reason: " + WriteRefusal(check);
            return "";
        },
        [](const std::string& content) { return content == kNew; });
  }
}

TEST(FileWriteTest, AnExistingFileKeepsItsPermissionBitsAndANewOneFollowsTheUmask) {
    TempDir dir;
    const std::string path = dir.File("P.KXP");
    WriteText(path, "old");
    ::chmod(path.c_str(), 06751);  // set-id bits are not kept on written data
    EXPECT_EQ(WriteWholeFile(path, Bytes("new")).Error, 0);
    EXPECT_EQ(ModeOf(path), 0751u);

    const mode_t old = ::umask(027);
    EXPECT_EQ(WriteWholeFile(dir.File("new.KXP"), Bytes("x")).Error, 0);
    ::umask(old);
    EXPECT_EQ(ModeOf(dir.File("new.KXP")), 0640u);
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"P.KXP", "new.KXP"}));
}

TEST(FileWriteTest, ALinkIsFollowedToItsTargetAndStaysALink) {
    TempDir dir;
    std::filesystem::create_directory(dir.File("real"));
    const std::string target = dir.File("real/KX+Vaze.Ini");
    WriteText(target, "old");
    ::chmod(target.c_str(), 0600);
    std::filesystem::create_symlink("real/KX+Vaze.Ini", dir.File("link.ini"));
    std::filesystem::create_symlink("link.ini", dir.File("link2.ini"));  // a chain
    EXPECT_EQ(WriteWholeFile(dir.File("link2.ini"), Bytes("new")).Error, 0);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link.ini")));
    EXPECT_EQ(ReadText(target), "new");
    EXPECT_EQ(ModeOf(target), 0600u);

    // A link to a file not yet made creates the file where it points.
    std::filesystem::create_symlink("real/later.KXS", dir.File("dangling"));
    EXPECT_EQ(WriteWholeFile(dir.File("dangling"), Bytes("x")).Error, 0);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("dangling")));
    EXPECT_EQ(ReadText(dir.File("real/later.KXS")), "x");

    // A loop is refused, not followed for ever.
    std::filesystem::create_symlink("loop-b", dir.File("loop-a"));
    std::filesystem::create_symlink("loop-a", dir.File("loop-b"));
    EXPECT_EQ(WriteWholeFile(dir.File("loop-a"), Bytes("x")).Error, ELOOP);
}

// The kernel's rule: in a shared sticky folder, a link is followed by its
// owner, or when the folder's owner owns it too; anyone else is refused.
TEST(FileWriteTest, LinksInASharedStickyFolderByWhoOwnsThem) {
    TempDir dir;
    ::chmod(dir.Path().c_str(), 0777);  // where the other user replaces the target
    const std::string shared = test::targets::SharedStickyFolder(dir.Path());  // this user's
    test::PutText(dir.File("target"), "old", 0666);
    test::GiveToOtherUser(dir.File("target"));  // replaced by that user: stays theirs
    std::filesystem::create_symlink(dir.File("target"), shared + "/folder-owners-link");
    // The other user's link, followed by that user: its owner.
    ASSERT_EQ(test::AsOtherUser([&] {
                  if (::symlink(dir.File("target").c_str(), (shared + "/users-link").c_str()) != 0) return "symlink";
                  return WriteWholeFile(shared + "/users-link", Bytes("by its owner")).Error == 0 ? "" : "refused";
              }),
              "");
    EXPECT_EQ(ReadText(dir.File("target")), "by its owner");
    // The folder owner's link, followed by the other user.
    EXPECT_EQ(test::AsOtherUser([&] {
                  return std::to_string(WriteWholeFile(shared + "/folder-owners-link", Bytes("by another")).Error);
              }),
              "0");
    EXPECT_EQ(ReadText(dir.File("target")), "by another");
    if (test::RunningAsRoot()) {
        // The other user's link, followed by root: refused.
        EXPECT_EQ(WriteWholeFile(shared + "/users-link", Bytes("by root")).Error, EACCES);
        EXPECT_EQ(ReadText(dir.File("target")), "by another");
    }
}

TEST(FileWriteTest, AStreamedWriteIsInvisibleUntilItsCommit) {
    TempDir dir;
    const std::string path = dir.File("out.wav");
    WriteText(path, "old");
    {
        TFileWriter w(path);
        ASSERT_EQ(w.Error(), 0);
        const std::vector<std::uint8_t> piece(100000, 0x80);  // more than one buffer
        for (int i = 0; i < 3; ++i) EXPECT_EQ(w.Write(piece), 0);
        EXPECT_EQ(w.Written(), 300000u);
        EXPECT_EQ(ReadText(path), "old");
        EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"out.wav"});  // the new file has no name yet
        // Dropped without a commit: the old file stays, nothing is left.
    }
    EXPECT_EQ(ReadText(path), "old");
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"out.wav"});

    TFileWriter w(path);
    w.Write(Bytes("new"));
    EXPECT_EQ(w.Commit(), 0);
    EXPECT_EQ(ReadText(path), "new");
    EXPECT_EQ(w.Write(Bytes("more")), EBADF);  // done: nothing more goes anywhere
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"out.wav"});
}

// A signal that ends the program in the middle of a write leaves the old
// file and no hidden one; a program's own handler is left alone.
TEST(FileWriteTest, ASignalDuringTheWriteLeavesNothingBehind) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ}) {
        SCOPED_TRACE(sig);
        TempDir dir;
        const std::string path = dir.File("P.KXP");
        WriteText(path, "old");
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            std::signal(sig, SIG_DFL);
            const rlimit noCore{0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
            TFileWriter w(path, WriteOptions{.Unnamed = false});
            w.Write(Bytes("half"));
            ::raise(sig);
            ::_exit(0);  // not reached
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        EXPECT_EQ(ReadText(path), "old");
        EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"P.KXP"});
    }

    // With a handler of the program's own, the handler decides and may call
    // RemovePendingTemporary; the writer's own cleanup still follows.
    static std::atomic<int> seen{0};
    void (*onInt)(int) = [](int) { seen.fetch_add(1); };
    const auto old = std::signal(SIGINT, onInt);
    TempDir dir;
    {
        TFileWriter w(dir.File("P.KXP"), WriteOptions{.Unnamed = false});
        ::raise(SIGINT);
        EXPECT_EQ(seen.load(), 1);
        EXPECT_EQ(Names(dir.Path()).size(), 1u);  // the hidden file, still in use
        RemovePendingTemporary();
        EXPECT_TRUE(Names(dir.Path()).empty());
    }
    EXPECT_EQ(std::signal(SIGINT, old), onInt);  // not replaced by the writer
    EXPECT_TRUE(Names(dir.Path()).empty());
}

// A kill leaves the unnamed file nowhere; where the file system needs a
// name, the next save in that folder (or a program's start there) removes
// what a killed one left, and never a file whose writer still runs.
TEST(FileWriteTest, AKilledSaveLeavesNothingOnceAnotherBegins) {
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed" : "named");
        TempDir dir;
        const std::string path = dir.File("P.KXP");
        WriteText(path, "old");
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            TFileWriter w(path, WriteOptions{.Unnamed = unnamed});
            w.Write(Bytes(std::string(200000, 'x')));
            ::raise(SIGKILL);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(Names(dir.Path()).size(), unnamed ? 1u : 2u);
        EXPECT_EQ(WriteWholeFile(path, Bytes("new")).Error, 0);
        EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"P.KXP"});
        EXPECT_EQ(ReadText(path), "new");
    }

    // A writer that still runs, in another process, keeps its file.
    TempDir dir;
    int ready[2], done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        TFileWriter w(dir.File("P.KXP"), WriteOptions{.Unnamed = false});
        char c = 'r';
        (void)!::write(ready[1], &c, 1);
        (void)!::read(done[0], &c, 1);
        w.Write(Bytes("theirs"));
        ::_exit(w.Commit() == 0 ? 0 : 1);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    EXPECT_EQ(RemoveStaleTemporaries(dir.Path()), 0);
    EXPECT_EQ(Names(dir.Path()).size(), 1u);
    ASSERT_EQ(::write(done[1], &c, 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ReadText(dir.File("P.KXP")), "theirs");
    for (int fd : {ready[0], ready[1], done[0], done[1]}) ::close(fd);

    // Each guard alone keeps a file: one whose maker still runs (pid 1 here,
    // holding no lock), and one whose lock is held though the pid in its
    // name has ended (that pid taken again by another writer's program).
    const std::string live = std::string(kTemporaryPrefix) + "1-AAAAAAAA";
    pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, &status, 0);
    const std::string locked = std::string(kTemporaryPrefix) + std::to_string(gone) + "-BBBBBBBB";
    WriteText(dir.File(live), "x");
    WriteText(dir.File(locked), "x");
    const int fd = ::open(dir.File(locked).c_str(), O_RDONLY);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    EXPECT_EQ(RemoveStaleTemporaries(dir.Path()), 0);
    ::close(fd);
    EXPECT_EQ(RemoveStaleTemporaries(dir.Path()), 1);  // the lock gone, the name's pid too
    EXPECT_TRUE(std::filesystem::exists(dir.File(live)));
}

TEST(FileWriteTest, ASaveNameKeepsWhatTheUserNamedWhenItIsNoRegularFile) {
    TempDir dir;
    std::filesystem::create_directory(dir.File("folder"));
    WriteText(dir.File("plain"), "x");
    EXPECT_EQ(SaveName("/dev/full", ".KXP"), "/dev/full");
    EXPECT_EQ(SaveName(dir.File("folder"), ".KXP"), dir.File("folder"));
    EXPECT_EQ(SaveName(dir.File("plain"), ".KXP"), dir.File("plain.KXP"));
    EXPECT_EQ(SaveName(dir.File("absent"), ".KXS"), dir.File("absent.KXS"));
    EXPECT_EQ(SaveName(dir.File("absent.bak"), ".KXS"), dir.File("absent.bak"));

    // A dialog that appended the extension itself gives back the name typed
    // when that is no regular file; any other name stays as returned.
    EXPECT_EQ(DialogSaveName("/dev/full.KXP", ".KXP"), "/dev/full");
    EXPECT_EQ(DialogSaveName(dir.File("folder.KXP"), ".KXP"), dir.File("folder"));
    EXPECT_EQ(DialogSaveName(dir.File("plain.KXP"), ".KXP"), dir.File("plain.KXP"));
    EXPECT_EQ(DialogSaveName(dir.File("absent.KXS"), ".KXS"), dir.File("absent.KXS"));
    EXPECT_EQ(DialogSaveName("/dev/full.wav", ".KXP"), "/dev/full.wav");
}

}  // namespace
}  // namespace kx
