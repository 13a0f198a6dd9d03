#include "FileWrite.h"

#include "files/FileNames.h"
#include "platform/PathParts.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace kx {

namespace {

constexpr int kMaxLinks = 40;  // as the kernel's own limit
constexpr std::size_t kBufferSize = 64 * 1024;


std::string BaseOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

FileKind KindOf(mode_t mode) {
    if (S_ISREG(mode)) return FileKind::Regular;
    if (S_ISDIR(mode)) return FileKind::Folder;
    if (S_ISFIFO(mode)) return FileKind::Fifo;
    if (S_ISCHR(mode) || S_ISBLK(mode)) return FileKind::Device;
    if (S_ISSOCK(mode)) return FileKind::Socket;
    return FileKind::Other;
}

bool SharedStickyFolder(const struct stat& folder) {
    return (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
}

// Follows the links at the end of path one by one, refusing one that the
// kernel's protected_symlinks rule would not let us follow: in a sticky,
// world-writable folder, a link is followed only by its owner or when the
// folder's owner owns it too.
int FollowLinks(const std::string& path, std::string& target) {
    target = path;
    for (int hop = 0; hop <= kMaxLinks; ++hop) {
        struct stat st {};
        if (::lstat(target.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
        if (!S_ISLNK(st.st_mode)) return 0;
        if (hop == kMaxLinks) return ELOOP;
        struct stat folder {};
        if (::stat(FolderOf(target).c_str(), &folder) != 0) return errno;
        if (SharedStickyFolder(folder) && st.st_uid != ::geteuid() && st.st_uid != folder.st_uid) return EACCES;
        char buf[PATH_MAX];
        const ssize_t n = ::readlink(target.c_str(), buf, sizeof buf);
        if (n < 0) return errno;
        if (std::size_t(n) >= sizeof buf) return ENAMETOOLONG;
        const std::string link(buf, std::size_t(n));
        target = link.front() == '/' ? link : FolderOf(target) + "/" + link;
    }
    return ELOOP;
}

// --- the hidden file of the write under way, for a signal handler ---------
// A handler can only reach static storage; one write at a time registers.
std::atomic<bool> g_slotTaken{false};
std::atomic<int> g_pendingFolder{-1};
char g_pendingName[16];
constexpr int kGuardedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGXFSZ};
struct sigaction g_oldActions[std::size(kGuardedSignals)];
bool g_installed[std::size(kGuardedSignals)];

void OnFatalSignal(int sig) {
    RemovePendingTemporary();
    // SA_RESETHAND put the default back: the signal now ends the program.
    std::raise(sig);
}

bool Register(int folder, const char* name) {
    if (g_slotTaken.exchange(true)) return false;
    std::memcpy(g_pendingName, name, sizeof g_pendingName);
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

// mkostemp's way (O_EXCL, random letters), but created with mode 0666 so
// that the umask decides a new file's mode as for a plain create. The name
// is short and fixed in length: beside any valid target name it fits.
int CreateHidden(int folder, char (&name)[16]) {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char random[8];
        if (::getrandom(random, sizeof random, 0) != ssize_t(sizeof random)) return -1;
        std::memcpy(name, ".kx", 3);
        for (std::size_t i = 0; i < sizeof random; ++i) name[3 + i] = kLetters[random[i] % 62];
        name[11] = '\0';
        const int fd =
            ::openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

WriteCheck CheckWrite(const std::string& path) {
    WriteCheck c;
    if (path.empty()) {
        c.Error = ENOENT;
        return c;
    }
    if ((c.Error = FollowLinks(path, c.Target)) != 0) return c;

    struct stat st {};
    if (::lstat(c.Target.c_str(), &st) == 0) {
        c.Kind = KindOf(st.st_mode);
        c.Mode = st.st_mode;
    } else if (errno != ENOENT) {
        c.Error = errno;  // a name too long, a folder in the way that is a file
        return c;
    }
    if (c.Kind == FileKind::Folder) c.Error = EISDIR;
    else if (c.Kind != FileKind::Absent && c.Kind != FileKind::Regular) c.Error = EINVAL;
    if (c.Error != 0) return c;

    const std::string folder = FolderOf(c.Target);
    struct stat dir {};
    if (::stat(folder.c_str(), &dir) != 0) {
        c.Error = errno;
        return c;
    }
    if (!S_ISDIR(dir.st_mode)) {
        c.Error = ENOTDIR;
        return c;
    }
    if (c.Kind == FileKind::Regular) {
        // Marked read-only: kept even from root, who could write it.
        if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
            c.Error = EACCES;
            return c;
        }
        if (::faccessat(AT_FDCWD, c.Target.c_str(), W_OK, AT_EACCESS) != 0) {
            c.Error = errno;
            return c;
        }
        // A sticky folder lets only the file's or the folder's owner
        // replace it (root aside).
        const uid_t me = ::geteuid();
        if ((dir.st_mode & S_ISVTX) != 0 && me != 0 && st.st_uid != me && dir.st_uid != me) {
            c.Error = EPERM;
            return c;
        }
    }
    // The new file is made in the folder and renamed over the old one.
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) c.Error = errno;
    return c;
}

std::string WriteRefusal(int error) { return error == 0 ? std::string() : std::strerror(error); }

std::string WriteRefusal(const WriteCheck& check) {
    if (check.Error == 0) return {};
    switch (check.Kind) {
        case FileKind::Fifo: return "is a FIFO, not a regular file";
        case FileKind::Device: return "is a device, not a regular file";
        case FileKind::Socket: return "is a socket, not a regular file";
        case FileKind::Other: return "is not a regular file";
        case FileKind::Folder: return "is a folder, not a regular file";
        default: return WriteRefusal(check.Error);
    }
}

std::string SaveName(const std::string& chosen, const std::string& ext) {
    struct stat st {};
    if (FileExtension(chosen).empty() && ::stat(chosen.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return chosen;
    return WithDefaultExtension(chosen, ext);
}

std::string DialogSaveName(const std::string& returned, const std::string& ext) {
    if (ext.empty() || returned.size() <= ext.size() || returned.compare(returned.size() - ext.size(), ext.size(), ext) != 0)
        return returned;
    const std::string typed = returned.substr(0, returned.size() - ext.size());
    return SaveName(typed, ext) == typed ? typed : returned;
}

TFileWriter::TFileWriter(const std::string& path) : check_(CheckWrite(path)) {
    if ((error_ = check_.Error) != 0) return;
    folder_ = ::open(FolderOf(check_.Target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0) {
        error_ = errno;
        return;
    }
    fd_ = CreateHidden(folder_, temp_);
    if (fd_ < 0) {
        error_ = errno;
        return;
    }
    pending_ = true;
    guarded_ = Register(folder_, temp_);
    buffer_.reserve(kBufferSize);
}

TFileWriter::~TFileWriter() {
    Discard();
    if (folder_ >= 0) ::close(folder_);
}

void TFileWriter::Discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (pending_) ::unlinkat(folder_, temp_, 0);
    pending_ = false;
    if (guarded_) Unregister();
    guarded_ = false;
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
    // Permission bits only: set-id bits do not belong on written data.
    if (error_ == 0 && check_.Kind == FileKind::Regular && ::fchmod(fd_, check_.Mode & 0777) != 0) error_ = errno;
    // The bytes reach the disk before the name does: a crash then leaves the
    // old file or the new one, never a mix. A full disk may only show here.
    if (error_ == 0 && ::fsync(fd_) != 0) error_ = errno;
    if (error_ == 0) {
        const int fd = std::exchange(fd_, -1);
        if (::close(fd) != 0) error_ = errno;
    }
    if (error_ == 0 && ::renameat(folder_, temp_, folder_, BaseOf(check_.Target).c_str()) != 0) error_ = errno;
    if (error_ != 0) {
        Discard();
        return error_;
    }
    pending_ = false;
    Discard();
    // The new name on disk too; a file system that cannot sync a folder
    // (EINVAL) has nothing to wait for.
    if (::fsync(folder_) != 0 && errno != EINVAL && errno != EROFS) error_ = errno;
    return error_;
}

WriteResult WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes) {
    TFileWriter w(path);
    w.Write(bytes);
    return {w.Commit()};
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
