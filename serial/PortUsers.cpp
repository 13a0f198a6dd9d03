/*
 * Finds another process using a serial device by comparing the descriptor links under /proc with
 * the device's resolved path. For a pseudo-terminal slave it also works out the terminal's index,
 * so that the process holding the master side can be told from an ordinary user. The search stops
 * at the first process that qualifies.
 */
#include "PortUsers.h"

#include "PortListing.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace kx {

namespace {
namespace fs = std::filesystem;

// The kernel's numbering of the pseudo-terminal slaves (/dev/pts/N).
constexpr unsigned kPtySlaveMajorFirst = 136, kPtySlaveMajorLast = 143;

bool IsPtyMasterOf(const fs::path& fd, const std::string& link, int ptyIndex) {
    if (link != "/dev/ptmx" && link != "/dev/pts/ptmx") return false;
    // The master's link does not tell which terminal it belongs to, so the index is read from the
    // matching entry in fdinfo: /proc/PID/fd/5 leads to /proc/PID/fdinfo/5.
    std::ifstream info(fd.parent_path().parent_path() / "fdinfo" / fd.filename());
    for (std::string line; std::getline(info, line);)
        if (line.rfind("tty-index:", 0) == 0) return std::atoi(line.c_str() + 10) == ptyIndex;
    return false;
}
}  // namespace

std::optional<TPortUser> OtherPortUser(const std::string& device, int self) {
    std::error_code ec;
    // The links in /proc show the resolved node, so a by-id name has to be followed before it can
    // match.
    const std::string node = fs::canonical(device, ec).string();
    struct stat st {};
    if (ec || ::stat(node.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return std::nullopt;
    const unsigned devMajor = major(st.st_rdev);
    // Each major number covers 256 slaves: major 137 with minor 4 gives index 260. Other devices
    // get -1, which turns the master check off.
    const int ptyIndex = devMajor >= kPtySlaveMajorFirst && devMajor <= kPtySlaveMajorLast
                             ? int((devMajor - kPtySlaveMajorFirst) * 256 + minor(st.st_rdev))
                             : -1;
    // Processes come and go meanwhile: the iterators take their errors as
    // values (a range-for would throw them).
    for (fs::directory_iterator proc("/proc", ec), end; !ec && proc != end; proc.increment(ec)) {
        const std::string name = proc->path().filename();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        const int pid = std::atoi(name.c_str());
        if (pid == self) continue;
        bool uses = false, otherEnd = false;
        std::error_code fdError;
        // Another user's process is not readable: it is passed over.
        for (fs::directory_iterator fd(proc->path() / "fd", fdError), end; !fdError && fd != end;
             fd.increment(fdError)) {
            std::error_code linkError;
            const std::string link = fs::read_symlink(fd->path(), linkError).string();
            if (linkError) continue;
            uses = uses || link == node;
            otherEnd = otherEnd || (ptyIndex >= 0 && IsPtyMasterOf(fd->path(), link, ptyIndex));
        }
        // Decided only after all readable descriptors have been looked at, because the master may
        // come after the slave in the listing.
        if (uses && !otherEnd) return TPortUser{pid, ProcessCommand(pid)};
    }
    return std::nullopt;
}

}  // namespace kx
