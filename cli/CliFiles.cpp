/*
 * Checks a command's file up front and words the refusal, so that a bad path ends the command
 * before the module is involved. Both checks return a message on refusal and nullopt when the file
 * will do. A third function adds the system's wording to an error text that carries only a number.
 */
#include "CliFiles.h"
#include "CliDialogTexts.h"

#include "CliSession.h"

#include "files/FileWrite.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kx::cli {

namespace {
// The error number comes in by value, so the string building here cannot disturb it through errno.
std::string Because(const std::string& what, const std::string& path, int error) {
    return what + " " + path + ": " + std::strerror(error);
}
}  // namespace

std::optional<std::string> ReadProblem(const std::string& path) {
    // Without O_NONBLOCK, opening a FIFO that has no writer would hang here. O_CLOEXEC keeps the
    // descriptor out of any program started meanwhile.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return Because("cannot open", path, errno);
    struct stat st {};
    // Asks about the descriptor, not the path, so the answer concerns the very file that was
    // opened. A directory opens read-only without error and is turned down only here; a failing
    // fstat counts as not regular.
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    if (!regular) return "cannot read " + path + ": not a regular file";
    return std::nullopt;
}

std::optional<std::string> WriteProblem(const std::string& path) {
    // The decision and its wording both come from the file writer's code, so this check and a real
    // save follow one rule.
    const WriteCheck check = CheckWrite(path);
    if (check.Ok()) return std::nullopt;
    return "cannot write " + path + ": " + WriteRefusal(check);
}

// Only a text of the exact form "caption number" is extended: with the number 2 it gains " (No
// such file or directory)" on Linux. Anything else comes back unchanged, so callers may pass any
// error text.
std::string WithSystemReason(const std::string& text) {
    const std::string caption = Trimmed(std::string(ProgramText("Fehler1")));
    // rfind from position 0 tests for a prefix only, without searching the rest of the text.
    if (text.rfind(caption + " ", 0) != 0) return text;
    int number = 0;
    const char* begin = text.data() + caption.size() + 1;
    const char* end = text.data() + text.size();
    auto [at, ec] = std::from_chars(begin, end, number);
    // The number must fill the rest of the text and be positive: "2x", "0" and a value too large
    // for int all leave the text as it was.
    if (ec != std::errc() || at != end || number <= 0) return text;
    return text + " (" + std::strerror(number) + ")";
}

}  // namespace kx::cli
