#include "FileWrite.h"

#include "files/FileNames.h"
#include "files/PathWalk.h"
#include "files/StaleTemporaries.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace kx {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

FileKind KindOf(mode_t mode) {
    if (S_ISREG(mode)) return FileKind::Regular;
    if (S_ISDIR(mode)) return FileKind::Folder;
    if (S_ISFIFO(mode)) return FileKind::Fifo;
    if (S_ISCHR(mode) || S_ISBLK(mode)) return FileKind::Device;
    if (S_ISSOCK(mode)) return FileKind::Socket;
    return FileKind::Other;
}

bool InMyGroups(gid_t gid) {
    if (gid == ::getegid()) return true;
    const int n = ::getgroups(0, nullptr);
    if (n <= 0) return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(n));
    const int got = ::getgroups(n, groups.data());
    return got > 0 && std::find(groups.begin(), groups.begin() + got, gid) != groups.begin() + got;
}

// --- the hidden file of the write under way, for a signal handler ---------
// A handler can only reach static storage; one write at a time registers.
std::atomic<bool> g_slotTaken{false};
std::atomic<int> g_pendingFolder{-1};
char g_pendingName[64];
constexpr int kGuardedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGXFSZ};
struct sigaction g_oldActions[std::size(kGuardedSignals)];
bool g_installed[std::size(kGuardedSignals)];

void OnFatalSignal(int sig) {
    RemovePendingTemporary();
    // SA_RESETHAND put the default back: the signal now ends the program.
    std::raise(sig);
}

bool Register(int folder, const std::string& name) {
    if (name.size() >= sizeof g_pendingName || g_slotTaken.exchange(true)) return false;
    std::memcpy(g_pendingName, name.c_str(), name.size() + 1);
    g_pendingFolder.store(folder);
    for (std::size_t i = 0; i < std::size(kGuardedSignals); ++i) {
        g_installed[i] = false;
        struct sigaction old {};
        if (::sigaction(kGuardedSignals[i], nullptr, &old) != 0) continue;
        // A program's own handler decides itself (and calls
        // RemovePendingTemporary when it ends the program); an ignored
        // signal ends nothing.
        if ((old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL) continue;
        struct sigaction sa {};
        sa.sa_handler = OnFatalSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESETHAND;
        g_installed[i] = ::sigaction(kGuardedSignals[i], &sa, &g_oldActions[i]) == 0;
    }
    return true;
}

void Unregister() {
    for (std::size_t i = 0; i < std::size(kGuardedSignals); ++i) {
        if (!g_installed[i]) continue;
        struct sigaction now {};
        // Put back only what is still ours.
        if (::sigaction(kGuardedSignals[i], nullptr, &now) == 0 && now.sa_handler == OnFatalSignal)
            ::sigaction(kGuardedSignals[i], &g_oldActions[i], nullptr);
        g_installed[i] = false;
    }
    g_pendingFolder.store(-1);
    g_slotTaken.store(false);
}

// Created with mode 0666 so that the umask decides a new file's mode as for
// a plain create.
int CreateNamed(int folder, std::string& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = NewTemporaryName();
        if (name.empty()) return -1;
        const int fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// The check, with the walk that made it: the folder it ended in stays open
// for the write.
WriteCheck Examine(const std::string& path, WalkedPath& w) {
    WriteCheck c;
    w = WalkPath(path);
    c.Target = w.Shown;
    if (w.Error != 0) {
        c.Error = w.Error;
        if (w.PlantedLink)
            c.Why = std::string(w.PlantedLast ? "is" : "goes through") +
                    " a link that another user made in a shared sticky folder";
        return c;
    }
    const struct stat& st = w.Stat;
    if (w.Exists) {
        c.Kind = KindOf(st.st_mode);
        c.Mode = st.st_mode;
        c.Owner = st.st_uid;
        c.Group = st.st_gid;
    }
    if (c.Kind == FileKind::Folder) c.Error = EISDIR;
    else if (c.Kind != FileKind::Absent && c.Kind != FileKind::Regular) c.Error = EINVAL;
    if (c.Error != 0) return c;

    struct stat dir {};
    if (::fstat(w.Folder, &dir) != 0) {
        c.Error = errno;
        return c;
    }
    const uid_t me = ::geteuid();
    if (c.Kind == FileKind::Regular) {
        // Marked read-only: kept even from root, who could write it.
        if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
            c.Error = EACCES;
            return c;
        }
        if (::faccessat(w.Folder, w.Base.c_str(), W_OK, AT_EACCESS) != 0) {
            c.Error = errno;
            return c;
        }
        // A sticky folder lets only the file's or the folder's owner
        // replace it (root aside).
        if ((dir.st_mode & S_ISVTX) != 0 && me != 0 && st.st_uid != me && dir.st_uid != me) {
            c.Error = EPERM;
            return c;
        }
        if (st.st_nlink > 1) {
            c.Error = EMLINK;
            c.Why = "has " + std::to_string(st.st_nlink) +
                    " names (hard links); saving would part this one from the others";
            return c;
        }
        // The replacement is made by this user: only root may give it
        // another owner, and only a group of this user's.
        if (me != 0 && st.st_uid != me) {
            c.Error = EPERM;
            c.Why = "belongs to another user (uid " + std::to_string(st.st_uid) + "); saving would make it yours";
            return c;
        }
        if (me != 0 && !InMyGroups(st.st_gid)) {
            c.Error = EPERM;
            c.Why = "belongs to group " + std::to_string(st.st_gid) +
                    ", which is not one of yours; saving would change its group";
            return c;
        }
    }
    // The new file is made in the folder and renamed over the old one.
    if (::faccessat(w.Folder, ".", W_OK | X_OK, AT_EACCESS) != 0) c.Error = errno;
    return c;
}

}  // namespace

WriteCheck CheckWrite(const std::string& path) {
    WalkedPath w;
    WriteCheck c = Examine(path, w);
    if (w.Folder >= 0) ::close(w.Folder);
    return c;
}

std::string WriteRefusal(int error) { return error == 0 ? std::string() : std::strerror(error); }

std::string WriteRefusal(const WriteCheck& check) {
    if (check.Error == 0) return {};
    if (!check.Why.empty()) return check.Why;
    const std::string kind = NotRegularText(check.Kind);
    return kind.empty() ? WriteRefusal(check.Error) : kind;
}

FileKind KindOfPath(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? KindOf(st.st_mode) : FileKind::Absent;
}

std::string NotRegularText(FileKind kind) {
    switch (kind) {
        case FileKind::Fifo: return "is a FIFO, not a regular file";
        case FileKind::Device: return "is a device, not a regular file";
        case FileKind::Socket: return "is a socket, not a regular file";
        case FileKind::Other: return "is not a regular file";
        case FileKind::Folder: return "is a folder, not a regular file";
        default: return {};
    }
}

std::string SaveName(const std::string& chosen, const std::string& ext) {
    struct stat st {};
    if (FileExtension(chosen).empty() && ::stat(chosen.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return chosen;
    return WithDefaultExtension(chosen, ext);
}

std::string CommandOutputName(const std::string& given, const std::string& ext, bool standardOutput) {
    if (standardOutput && given == kStandardStream) return given;
    return SaveName(given, ext);
}

std::string DialogSaveName(const std::string& returned, const std::string& ext) {
    if (ext.empty() || returned.size() <= ext.size() || returned.compare(returned.size() - ext.size(), ext.size(), ext) != 0)
        return returned;
    const std::string typed = returned.substr(0, returned.size() - ext.size());
    return SaveName(typed, ext) == typed ? typed : returned;
}

TFileWriter::TFileWriter(const std::string& path, WriteOptions options) {
    if (options.StandardOutput) {
        check_.Target = path;
        fd_ = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
        if (fd_ < 0) error_ = errno;
        pending_ = fd_ >= 0;
        toStdout_ = true;
        buffer_.reserve(kBufferSize);
        return;
    }
    WalkedPath w;
    check_ = Examine(path, w);
    folder_ = w.Folder;
    base_ = w.Base;
    if ((error_ = check_.Error) != 0) return;
    // Readable, so that the folder itself can be synced; a folder this user
    // may only enter and write is written all the same.
    if (const int readable = ::openat(folder_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); readable >= 0) {
        ::close(folder_);
        folder_ = readable;
    }
    RemoveStaleTemporaries(folder_);
    fd_ = options.Unnamed ? ::openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666) : -1;
    if (fd_ < 0) {
        if (options.Unnamed && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            error_ = errno;
            return;
        }
        fd_ = CreateNamed(folder_, temp_);
        if (fd_ < 0) {
            error_ = errno;
            temp_.clear();
            return;
        }
        guarded_ = Register(folder_, temp_);
    }
    pending_ = true;
    // Held until the file is in place: a cleaner at another start leaves a
    // locked file alone.
    ::flock(fd_, LOCK_EX | LOCK_NB);
    buffer_.reserve(kBufferSize);
}

TFileWriter::~TFileWriter() {
    Discard();
    if (folder_ >= 0) ::close(folder_);
}

void TFileWriter::Discard() {
    if (pending_ && !temp_.empty()) ::unlinkat(folder_, temp_.c_str(), 0);
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    pending_ = false;
    temp_.clear();
    if (guarded_) Unregister();
    guarded_ = false;
}

// Gives the unnamed file its hidden name: through its descriptor as the
// file system allows (AT_EMPTY_PATH needs a capability, /proc is not always
// mounted).
int TFileWriter::Name() {
    if (!temp_.empty()) return 0;
    const std::string proc = "/proc/self/fd/" + std::to_string(fd_);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = NewTemporaryName();
        if (name.empty()) return errno;
        int rc = ::linkat(fd_, "", folder_, name.c_str(), AT_EMPTY_PATH);
        if (rc != 0 && errno != EEXIST) rc = ::linkat(AT_FDCWD, proc.c_str(), folder_, name.c_str(), AT_SYMLINK_FOLLOW);
        if (rc == 0) {
            temp_ = name;
            guarded_ = Register(folder_, temp_);
            return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

int TFileWriter::Flush() {
    std::size_t done = 0;
    while (error_ == 0 && done < buffer_.size()) {
        const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error_ = errno;
        else done += std::size_t(n);
    }
    buffer_.clear();
    return error_;
}

int TFileWriter::Write(std::span<const std::uint8_t> bytes) {
    if (error_ == 0 && !pending_) error_ = EBADF;  // after Commit
    while (!bytes.empty() && error_ == 0) {
        const std::size_t n = std::min(bytes.size(), kBufferSize - buffer_.size());
        buffer_.insert(buffer_.end(), bytes.begin(), bytes.begin() + std::ptrdiff_t(n));
        bytes = bytes.subspan(n);
        written_ += n;
        if (buffer_.size() == kBufferSize) Flush();
    }
    if (error_ != 0) Discard();
    return error_;
}

int TFileWriter::Commit() {
    if (error_ == 0 && !pending_) error_ = EBADF;
    if (error_ == 0) Flush();
    if (toStdout_) {
        // A pipe or terminal has nothing to sync; a file behind it does.
        if (error_ == 0 && ::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) error_ = errno;
        if (error_ == 0 && ::close(std::exchange(fd_, -1)) != 0) error_ = errno;
        Discard();
        return error_;
    }
    if (error_ == 0 && check_.Kind == FileKind::Regular) {
        // Who owns it stays who owned it (the check made sure we may).
        struct stat now {};
        if (::fstat(fd_, &now) != 0) error_ = errno;
        else if ((now.st_uid != check_.Owner || now.st_gid != check_.Group) &&
                 ::fchown(fd_, check_.Owner, check_.Group) != 0)
            error_ = errno;
        // Permission bits only: set-id bits do not belong on written data.
        if (error_ == 0 && ::fchmod(fd_, check_.Mode & 0777) != 0) error_ = errno;
    }
    // The bytes reach the disk before the name does: a crash then leaves the
    // old file or the new one, never a mix. A full disk may only show here.
    if (error_ == 0 && ::fsync(fd_) != 0) error_ = errno;
    if (error_ == 0) error_ = Name();
    if (error_ == 0) {
        const int fd = std::exchange(fd_, -1);
        if (::close(fd) != 0) error_ = errno;
    }
    if (error_ == 0 && ::renameat(folder_, temp_.c_str(), folder_, base_.c_str()) != 0) error_ = errno;
    if (error_ != 0) {
        Discard();
        return error_;
    }
    pending_ = false;
    Discard();
    // The new name on disk too; a file system that cannot sync a folder
    // (EINVAL), or a folder we could only enter (EBADF), has nothing to wait
    // for.
    if (::fsync(folder_) != 0 && errno != EINVAL && errno != EROFS && errno != EBADF) error_ = errno;
    return error_;
}

WriteResult WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes) {
    TFileWriter w(path);
    w.Write(bytes);
    const int error = w.Commit();
    return {error, w.Check().Ok() ? WriteRefusal(error) : WriteRefusal(w.Check())};
}

void RemovePendingTemporary() noexcept {
    const int folder = g_pendingFolder.exchange(-1);
    if (folder >= 0) ::unlinkat(folder, g_pendingName, 0);
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace kx
