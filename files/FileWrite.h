// Writing a whole file so that a failed or interrupted write never costs the
// file that was there before, and never writes where no file of ours is
// meant to be. Every file the programs write goes through here.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <sys/types.h>

namespace kx {

enum class FileKind { Absent, Regular, Folder, Fifo, Device, Socket, Other };

// The one answer to "may this be written". Error is 0 when it may, else
// the errno a write would end with or the kind of file refused:
//  - the target must be a regular file or absent (EISDIR for a folder,
//    EINVAL for a FIFO, a device or a socket: opening it could block or
//    write where no file is meant);
//  - a file this user could not write in place is refused (EACCES), and so
//    is one with every write bit off, whoever asks (root included);
//  - the folder must take a new file and a rename (EACCES, ENOENT, EPERM
//    for another user's file in a sticky folder);
//  - a symbolic link is followed to its target, except a link that another
//    user owns in a sticky, world-writable folder not theirs (EACCES): the
//    kernel's protected_symlinks rule, applied here since it is not on
//    everywhere.
struct WriteCheck {
    int Error = 0;
    FileKind Kind = FileKind::Absent;  // of the target
    std::string Target;                // path with its links followed
    mode_t Mode = 0;                   // of an existing target

    bool Ok() const { return Error == 0; }
};

WriteCheck CheckWrite(const std::string& path);

// Why a write was refused, for a message: "is a FIFO, not a regular file",
// "Permission denied". "" when Error is 0.
std::string WriteRefusal(const WriteCheck& check);
std::string WriteRefusal(int error);

// The name a save writes when the user chose `chosen`: ext is appended when
// the file name has no extension, unless `chosen` already names something
// that is no regular file (a device, a FIFO, a folder): that name is what
// the user meant, and the write refuses it rather than putting a new file
// beside it ("/dev/full" stays "/dev/full", never "/dev/full.KXP").
std::string SaveName(const std::string& chosen, const std::string& ext);

// What a toolkit's save dialog returned, as the user named it: a dialog that
// appends ext by itself turns "/dev/full" into "/dev/full.KXP"; when the name
// without it is no regular file, that name is the one meant.
std::string DialogSaveName(const std::string& returned, const std::string& ext);

// One file being written: checked and begun at construction, filled with
// Write, put in place by Commit. The bytes go to a hidden file in the
// target's folder, created with O_EXCL under an unpredictable short name
// (so any valid target name fits); Commit keeps an existing file's
// permission bits, syncs file and folder and renames last. Until Commit
// succeeds the target is untouched, and the hidden file is removed on every
// failure, on destruction, and on SIGINT, SIGTERM, SIGHUP or SIGXFSZ while
// they end the program by default.
class TFileWriter {
public:
    explicit TFileWriter(const std::string& path);
    ~TFileWriter();
    TFileWriter(const TFileWriter&) = delete;
    TFileWriter& operator=(const TFileWriter&) = delete;

    // 0, or the errno of the first failure (the check's included).
    int Error() const { return error_; }
    const WriteCheck& Check() const { return check_; }
    std::uint64_t Written() const { return written_; }

    // Returns Error().
    int Write(std::span<const std::uint8_t> bytes);
    int Commit();

private:
    int Flush();
    void Discard();

    WriteCheck check_;
    int error_ = 0;
    int folder_ = -1;
    int fd_ = -1;
    char temp_[16] = {};
    std::uint64_t written_ = 0;
    std::vector<std::uint8_t> buffer_;
    bool pending_ = false;  // the hidden file exists
    bool guarded_ = false;
};

struct WriteResult {
    int Error = 0;  // 0, or the errno of the refusal or the failing step
};

WriteResult WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes);

// For a program's own signal handler that ends the program: removes the
// hidden file of a write under way. Async-signal-safe.
void RemovePendingTemporary() noexcept;

bool FileExists(const std::string& path);

}  // namespace kx
