// The targets every writing command is tried on: what a save finds where it
// writes, from an absent file to another user's link in a shared sticky
// folder, with the outcome each must have. The window's saves, the CLI's
// upload, convert and render and the file writer itself go through the same
// table.
#pragma once

#include "support/OtherUser.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <cerrno>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kx::test {

inline std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void PutText(const std::string& path, const std::string& text, mode_t mode = 0644) {
    std::ofstream(path, std::ios::binary) << text;
    ::chmod(path.c_str(), mode);
}

// Writes fail once a file reaches the limit, as on a full disk (EFBIG
// rather than a signal); inherited by programs started meanwhile.
// Restored when the scope ends.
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
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

// The size the full-disk case lets a file reach: larger than any old file
// here, smaller than anything a command writes in these tests.
constexpr rlim_t kFullDiskBytes = 4096;

struct WriteTarget {
    std::string Path;                          // given to the command
    std::string Written;                       // receives the new content when accepted
    std::map<std::string, std::string> Intact; // files that must keep their content
    std::string SkipWhy;                       // the case cannot be made here
    std::function<std::string()> Verify = nullptr;  // more of the outcome: "" when right
    std::string Mounted = {};                  // a file system of the case's own, to unmount
};

struct WriteTargetCase {
    const char* Name;
    int Error;           // 0: written; else the errno of the refusal
    const char* Reason;  // what the CLI's message says
    bool AsOtherUser;    // the write runs in a child as the other user
    bool FullDisk;       // found out only while writing: under kFullDiskBytes, or on
                         // a small file system of the case's own
    std::function<WriteTarget(const std::string& dir, const std::string& ext)> Make;
};

// Every file and folder under dir, relative, links not followed; a kind
// letter keeps a FIFO from passing for a file.
inline std::set<std::string> Listing(const std::string& dir) {
    std::set<std::string> names;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        const auto st = it->symlink_status();
        names.insert(std::filesystem::relative(it->path(), dir).string() + " " +
                     std::to_string(int(st.type())));
    }
    return names;
}

namespace targets {

inline std::string Old() { return "the old file"; }

// A folder of the other user (made by root, given away) or of this user.
inline std::string OtherUsersFolder(const std::string& dir, const std::string& name, mode_t mode) {
    const std::string d = dir + "/" + name;
    std::filesystem::create_directory(d);
    ::chmod(d.c_str(), mode);
    GiveToOtherUser(d);
    return d;
}

// A folder anyone may write to and only an entry's owner may replace in,
// as /tmp: owned by this test's user.
inline std::string SharedStickyFolder(const std::string& dir) {
    const std::string d = dir + "/shared";
    std::filesystem::create_directory(d);
    ::chmod(d.c_str(), 01777);
    return d;
}

// A process id that no process has now: a child that has ended.
inline pid_t DeadPid() {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return pid;
}

// "" when path is owned by uid and gid.
inline std::string OwnedBy(const std::string& path, uid_t uid, gid_t gid) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return path + " is gone";
    if (st.st_uid == uid && st.st_gid == gid) return "";
    return path + " is owned by " + std::to_string(st.st_uid) + ":" + std::to_string(st.st_gid);
}

}  // namespace targets

// dir must let the other user in (mode 0755 at least); the cases make what
// they need inside it.
inline std::vector<WriteTargetCase> WriteTargetCases() {
    using namespace targets;
    return {
        {"absent", 0, "", false, false,
         [](const std::string& dir, const std::string& ext) {
             return WriteTarget{dir + "/new" + ext, dir + "/new" + ext, {}, {}};
         }},
        {"regular file", 0, "", false, false,
         [](const std::string& dir, const std::string& ext) {
             PutText(dir + "/old" + ext, Old(), 0640);
             return WriteTarget{dir + "/old" + ext, dir + "/old" + ext, {}, {}};
         }},
        {"read-only file", EACCES, "Permission denied", false, false,
         [](const std::string& dir, const std::string& ext) {
             PutText(dir + "/ro" + ext, Old(), 0444);
             return WriteTarget{dir + "/ro" + ext, "", {{dir + "/ro" + ext, Old()}}, {}};
         }},
        {"read-only folder", EACCES, "Permission denied", true, false,
         [](const std::string& dir, const std::string& ext) {
             const std::string d = OtherUsersFolder(dir, "locked", 0755);
             PutText(d + "/p" + ext, Old(), 0666);
             GiveToOtherUser(d + "/p" + ext);
             ::chmod(d.c_str(), 0555);
             return WriteTarget{d + "/p" + ext, "", {{d + "/p" + ext, Old()}}, {}};
         }},
        {"a file the user may not write, in the user's own folder", EACCES, "Permission denied", true, false,
         [](const std::string& dir, const std::string& ext) {
             if (!RunningAsRoot()) return WriteTarget{{}, {}, {}, "only root can make a file of another user"};
             const std::string d = OtherUsersFolder(dir, "mine", 0755);
             PutText(d + "/p" + ext, Old(), 0644);  // root's: a rename could replace it
             return WriteTarget{d + "/p" + ext, "", {{d + "/p" + ext, Old()}}, {}};
         }},
        {"own symlink in a shared sticky folder", 0, "", false, false,
         [](const std::string& dir, const std::string& ext) {
             const std::string shared = SharedStickyFolder(dir);
             std::filesystem::create_directory(dir + "/mine");
             PutText(dir + "/mine/real" + ext, Old(), 0600);
             std::filesystem::create_symlink("../mine/real" + ext, shared + "/p" + ext);
             return WriteTarget{shared + "/p" + ext, dir + "/mine/real" + ext, {}, {}};
         }},
        {"another user's symlink in a shared sticky folder", EACCES,
         "is a link that another user made in a shared sticky folder", false, false,
         [](const std::string& dir, const std::string& ext) {
             if (!RunningAsRoot()) return WriteTarget{{}, {}, {}, "only root can give a link to another user"};
             const std::string shared = SharedStickyFolder(dir);
             PutText(dir + "/victim", Old(), 0600);
             std::filesystem::create_symlink(dir + "/victim", shared + "/p" + ext);
             GiveToOtherUser(shared + "/p" + ext);
             return WriteTarget{shared + "/p" + ext, "", {{dir + "/victim", Old()}}, {}};
         }},
        {"another user's folder link on the way, in a shared sticky folder", EACCES,
         "goes through a link that another user made in a shared sticky folder", false, false,
         [](const std::string& dir, const std::string& ext) {
             if (!RunningAsRoot()) return WriteTarget{{}, {}, {}, "only root can give a link to another user"};
             // Root's own folder, closed to everyone else, and the other
             // user's link to it.
             const std::string shared = SharedStickyFolder(dir);
             std::filesystem::create_directory(dir + "/private");
             ::chmod((dir + "/private").c_str(), 0700);
             PutText(dir + "/private/p" + ext, Old(), 0600);
             std::filesystem::create_symlink(dir + "/private", shared + "/d");
             GiveToOtherUser(shared + "/d");
             return WriteTarget{shared + "/d/p" + ext, "", {{dir + "/private/p" + ext, Old()}}, {}};
         }},
        {"another user's file, saved by root", 0, "", false, false,
         [](const std::string& dir, const std::string& ext) {
             if (!RunningAsRoot()) return WriteTarget{{}, {}, {}, "only root can make a file of another user"};
             const std::string p = dir + "/theirs" + ext;
             PutText(p, Old(), 0640);
             GiveToOtherUser(p);
             return WriteTarget{p, p, {}, {}, [p] { return OwnedBy(p, kNobody, kNobody); }};
         }},
        {"another user's file, writable by all", EPERM, "belongs to another user (uid 0); saving would make it yours",
         true, false,
         [](const std::string& dir, const std::string& ext) {
             if (!RunningAsRoot()) return WriteTarget{{}, {}, {}, "only root can make a file of another user"};
             const std::string d = OtherUsersFolder(dir, "users", 0755);
             PutText(d + "/p" + ext, Old(), 0666);  // root's
             return WriteTarget{d + "/p" + ext, "", {{d + "/p" + ext, Old()}}, {},
                                [p = d + "/p" + ext] { return OwnedBy(p, 0, 0); }};
         }},
        {"the user's file in a group not the user's", EPERM,
         "belongs to group 0, which is not one of yours; saving would change its group", true, false,
         [](const std::string& dir, const std::string& ext) {
             if (!RunningAsRoot()) return WriteTarget{{}, {}, {}, "only root can give a file a group not one's own"};
             const std::string d = OtherUsersFolder(dir, "grouped", 0755);
             PutText(d + "/p" + ext, Old(), 0664);
             if (::chown((d + "/p" + ext).c_str(), kNobody, 0) != 0) return WriteTarget{{}, {}, {}, "cannot give the file away"};
             return WriteTarget{d + "/p" + ext, "", {{d + "/p" + ext, Old()}}, {},
                                [p = d + "/p" + ext] { return OwnedBy(p, kNobody, 0); }};
         }},
        {"hard-linked file", EMLINK, "has 2 names (hard links); saving would part this one from the others", false,
         false,
         [](const std::string& dir, const std::string& ext) {
             PutText(dir + "/linked" + ext, Old(), 0644);
             std::filesystem::create_hard_link(dir + "/linked" + ext, dir + "/other-name");
             return WriteTarget{dir + "/linked" + ext, "", {{dir + "/linked" + ext, Old()}, {dir + "/other-name", Old()}}, {}};
         }},
        {"another user's file in a shared sticky folder", EPERM, "Operation not permitted", true, false,
         [](const std::string& dir, const std::string& ext) {
             if (!RunningAsRoot()) return WriteTarget{{}, {}, {}, "only root can make a file of another user"};
             const std::string shared = SharedStickyFolder(dir);
             PutText(shared + "/p" + ext, Old(), 0666);  // root's, writable by all
             return WriteTarget{shared + "/p" + ext, "", {{shared + "/p" + ext, Old()}}, {}};
         }},
        {"planted temporary names", 0, "", false, false,
         [](const std::string& dir, const std::string& ext) {
             // The names the writers used to take, for this process and the
             // next few hundred: files, and links to a file to be kept.
             const std::string name = "p" + ext;
             PutText(dir + "/victim", Old(), 0600);
             for (int pid = ::getpid(); pid < ::getpid() + 300; ++pid) {
                 for (int n = 0; n < 100 && pid == ::getpid(); ++n)
                     PutText(dir + "/." + name + ".tmp" + std::to_string(pid) + "-" + std::to_string(n), "planted");
                 std::filesystem::create_symlink(dir + "/victim", dir + "/" + name + ".part" + std::to_string(pid));
             }
             // Names a killed save would have left: as a link, a FIFO and
             // another user's file, none of them ours to follow or remove
             // (run as an ordinary user, the file is that user's own
             // leftover, and goes).
             const std::string stale = dir + "/.kxvaze-tmp-" + std::to_string(DeadPid()) + "-";
             std::filesystem::create_symlink(dir + "/victim", stale + "AAAAAAAA");
             ::mkfifo((stale + "BBBBBBBB").c_str(), 0666);
             PutText(stale + "CCCCCCCC", "theirs", 0666);
             GiveToOtherUser(stale + "CCCCCCCC");
             return WriteTarget{dir + "/" + name, dir + "/" + name, {{dir + "/victim", Old()}}, {},
                                [stale] {
                                    std::string wrong;
                                    for (const char* s : {"AAAAAAAA", "BBBBBBBB", "CCCCCCCC"}) {
                                        const bool kept = std::filesystem::exists(std::filesystem::symlink_status(stale + s));
                                        const bool keep = RunningAsRoot() || s[0] != 'C';
                                        if (kept != keep) wrong += stale + s + (kept ? " kept; " : " removed; ");
                                    }
                                    return wrong;
                                }};
          }},
        {"FIFO", EINVAL, "is a FIFO, not a regular file", false, false,
         [](const std::string& dir, const std::string& ext) {
             ::mkfifo((dir + "/pipe" + ext).c_str(), 0666);
             return WriteTarget{dir + "/pipe" + ext, "", {}, {}};
         }},
        {"device", EINVAL, "is a device, not a regular file", false, false,
         [](const std::string& dir, const std::string& ext) {
             std::filesystem::create_symlink("/dev/null", dir + "/null" + ext);
             return WriteTarget{dir + "/null" + ext, "", {}, {}};
         }},
        {"folder", EISDIR, "is a folder, not a regular file", false, false,
         [](const std::string& dir, const std::string& ext) {
             std::filesystem::create_directory(dir + "/folder" + ext);
             return WriteTarget{dir + "/folder" + ext, "", {}, {}};
         }},
        {"255-byte name", 0, "", false, false,
         [](const std::string& dir, const std::string& ext) {
             const std::string p = dir + "/" + std::string(255 - ext.size(), 'n') + ext;
             PutText(p, Old());
             return WriteTarget{p, p, {}, {}};
         }},
        {"256-byte name", ENAMETOOLONG, "File name too long", false, false,
         [](const std::string& dir, const std::string& ext) {
             return WriteTarget{dir + "/" + std::string(256 - ext.size(), 'n') + ext, "", {}, {}};
         }},
        {"full disk", EFBIG, "File too large", false, true,
         [](const std::string& dir, const std::string& ext) {
             PutText(dir + "/full" + ext, Old());
             return WriteTarget{dir + "/full" + ext, "", {{dir + "/full" + ext, Old()}}, {}};
         }},
        {"full file system", ENOSPC, "No space left on device", false, true,
         [](const std::string& dir, const std::string& ext) {
             if (!RunningAsRoot()) return WriteTarget{{}, {}, {}, "only root can mount a small file system"};
             // Two pages: the old file takes one, the new one does not fit
             // in the other.
             const std::string d = dir + "/small";
             std::filesystem::create_directory(d);
             if (::mount("tmpfs", d.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=8k,mode=0755") != 0)
                 return WriteTarget{{}, {}, {}, "cannot mount a tmpfs here"};
             PutText(d + "/full" + ext, Old());
             WriteTarget t{d + "/full" + ext, "", {{d + "/full" + ext, Old()}}, {}};
             t.Mounted = d;
             return t;
         }},
    };
}

// "" when the files show the case's outcome: the new content where a write
// was accepted (isNew says whether it is), the old one everywhere else, the
// device still a device, and no file more than before but the one written.
inline std::string CheckWriteOutcome(const WriteTargetCase& c, const WriteTarget& t, const std::string& dir,
                                     const std::set<std::string>& before,
                                     const std::function<bool(const std::string&)>& isNew) {
    std::string problems;
    if (c.Error == 0 && !isNew(FileText(t.Written))) problems += "not written: " + t.Written + "; ";
    for (const auto& [path, text] : t.Intact)
        if (FileText(path) != text) problems += "changed: " + path + "; ";
    struct stat st {};
    if (::stat("/dev/null", &st) != 0 || !S_ISCHR(st.st_mode)) problems += "/dev/null is no device now; ";
    std::set<std::string> after = Listing(dir);
    std::set<std::string> added;
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::inserter(added, added.end()));
    if (c.Error == 0 && !t.Written.empty() && t.Written.rfind(dir + "/", 0) == 0)
        added.erase(std::filesystem::relative(t.Written, dir).string() + " " +
                    std::to_string(int(std::filesystem::file_type::regular)));
    for (const std::string& a : added) problems += "left behind: " + a + "; ";
    if (t.Verify) problems += t.Verify();
    return problems;
}

// Gives this test's user back every folder under dir, so that it can be
// removed.
inline void UnlockFolders(const std::string& dir) {
    std::error_code ec;
    ::chmod(dir.c_str(), 0755);
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->symlink_status().type() == std::filesystem::file_type::directory) ::chmod(it->path().c_str(), 0755);
}

// Runs attempt on every case's target in a fresh folder: as the other user
// when the case says so, under the full-disk limit when it says so. attempt
// returns "" when the command answered as the case expects, else what it
// did; then the files must show the case's outcome.
inline void ForEachWriteTarget(const std::string& ext,
                               const std::function<std::string(const WriteTargetCase&, const std::string&)>& attempt,
                               const std::function<bool(const std::string&)>& isNew) {
    for (const WriteTargetCase& c : WriteTargetCases()) {
        SCOPED_TRACE(c.Name);
        const TempDir tmp;
        const std::string dir = tmp.Path();
        ::chmod(dir.c_str(), 0755);  // the other user comes in
        const WriteTarget t = c.Make(dir, ext);
        if (!t.SkipWhy.empty()) {
            std::printf("[ SKIPPED  ] %s: %s\n", c.Name, t.SkipWhy.c_str());
        } else {
            const std::set<std::string> before = Listing(dir);
            std::string answer;
            if (c.AsOtherUser) {
                answer = AsOtherUser([&] { return attempt(c, t.Path); });
            } else if (c.FullDisk && t.Mounted.empty()) {
                FileSizeLimit limit(kFullDiskBytes);
                answer = attempt(c, t.Path);
            } else {
                answer = attempt(c, t.Path);
            }
            EXPECT_EQ(answer, "") << t.Path;
            EXPECT_EQ(CheckWriteOutcome(c, t, dir, before, isNew), "") << t.Path;
        }
        if (!t.Mounted.empty()) ::umount2(t.Mounted.c_str(), MNT_DETACH);
        UnlockFolders(dir);
    }
}

}  // namespace kx::test
