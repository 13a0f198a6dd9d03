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

// What path names, its links followed (Absent when nothing, or it cannot
// be looked at).
FileKind KindOfPath(const std::string& path);
// "is a FIFO, not a regular file" for each kind that is none; "" for
// Absent and Regular.
std::string NotRegularText(FileKind kind);

// The one answer to "may this be written". Error is 0 when it may, else
// the errno a write would end with or the kind of file refused:
//  - the target must be a regular file or absent (EISDIR for a folder,
//    EINVAL for a FIFO, a device or a socket: opening it could block or
//    write where no file is meant);
//  - a file this user could not write in place is refused (EACCES), and so
//    is one with every write bit off, whoever asks (root included);
//  - the folder must take a new file and a rename (EACCES, ENOENT, EPERM
//    for another user's file in a sticky folder);
//  - every link on the way is followed, except one that another user owns
//    in a sticky, world-writable folder not theirs (EACCES), wherever it
//    stands in the path: the kernel's protected_symlinks rule, applied here
//    since it is not on everywhere;
//  - the new file must keep the old one's owner and group: refused (EPERM)
//    when this user may not give it them;
//  - a file with more than one name (hard links) is refused (EMLINK): a
//    replacement would leave the other names on the old content.
struct WriteCheck {
    int Error = 0;
    FileKind Kind = FileKind::Absent;  // of the target
    std::string Target;                // path with its links followed
    mode_t Mode = 0;                   // of an existing target
    uid_t Owner = 0;                   // of an existing target
    gid_t Group = 0;
    std::string Why;                   // the reason, where an errno says too little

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

// A command's name for the standard output (and input, where a sound is
// read), as sound tools take it.
constexpr const char* kStandardStream = "-";

// The one rule for a command's output name: "-" is the standard output
// where the command can stream (standardOutput), any name with an
// extension is taken as given, and one without gets ext (as SaveName).
std::string CommandOutputName(const std::string& given, const std::string& ext, bool standardOutput);

// What a toolkit's save dialog returned, as the user named it: a dialog that
// appends ext by itself turns "/dev/full" into "/dev/full.KXP"; when the name
// without it is no regular file, that name is the one meant.
std::string DialogSaveName(const std::string& returned, const std::string& ext);

struct WriteOptions {
    // Made without a name (O_TMPFILE) where the file system allows it; off
    // to try the named way on any file system.
    bool Unnamed = true;
    // The bytes go to the standard output instead (a command's "-"): no
    // file is checked, made or renamed; the path is only for messages.
    bool StandardOutput = false;
};

// One file being written: checked and begun at construction, filled with
// Write, put in place by Commit. The bytes go to a file without a name in
// the target's folder (O_TMPFILE), or where the file system has none, to a
// hidden one created with O_EXCL under an unpredictable name
// (StaleTemporaries.h); Commit gives it an existing file's owner, group and
// permission bits, syncs file and folder, links it in under a hidden name
// and renames that over the target last. Until Commit succeeds the target
// is untouched; a named file is removed on every failure, on destruction,
// on SIGINT, SIGTERM, SIGHUP or SIGXFSZ while they end the program by
// default, and after a SIGKILL by the next start or save there.
class TFileWriter {
public:
    explicit TFileWriter(const std::string& path, WriteOptions options = {});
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
    int Name();
    void Discard();

    WriteCheck check_;
    std::string base_;  // the target's name in folder_
    int error_ = 0;
    int folder_ = -1;
    int fd_ = -1;
    std::string temp_;  // the hidden name, once the file has one
    std::uint64_t written_ = 0;
    std::vector<std::uint8_t> buffer_;
    bool pending_ = false;  // the new file exists (named when temp_ is set)
    bool guarded_ = false;
    bool toStdout_ = false;
};

struct WriteResult {
    int Error = 0;       // 0, or the errno of the refusal or the failing step
    std::string Reason;  // WriteRefusal's words for it ("" when written)
};

WriteResult WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes);

// For a program's own signal handler that ends the program: removes the
// hidden file of a write under way. Async-signal-safe.
void RemovePendingTemporary() noexcept;

bool FileExists(const std::string& path);

}  // namespace kx
