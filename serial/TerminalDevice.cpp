/*
 * Judges a path by its device numbers: stat supplies major and minor, and the kernel's driver
 * table, read afresh on each call, is searched for a range holding them.
 */
#include "TerminalDevice.h"

#include <charconv>
#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace kx {

bool TerminalDriverFor(const std::string& drivers, unsigned major, unsigned minor) {
    std::istringstream lines(drivers);
    for (std::string line; std::getline(lines, line);) {
        // name, node, major, minors ("0-1048575" or one number), type
        std::istringstream fields(line);
        std::string name, node, minors;
        unsigned m = 0;
        // Drivers can share a major, so a miss moves on to the next line: 4:64 fails 1-63 but
        // matches 64-111.
        if (!(fields >> name >> node >> m >> minors) || m != major) continue;
        const char* begin = minors.data();
        const char* end = begin + minors.size();
        unsigned first = 0, last = 0;
        auto [at, ec] = std::from_chars(begin, end, first);
        if (ec != std::errc()) continue;
        // A lone number is a range of one: "2" gives 2 to 2.
        last = first;
        if (at != end && *at == '-' && std::from_chars(at + 1, end, last).ec != std::errc()) continue;
        if (minor >= first && minor <= last) return true;
    }
    return false;
}

std::string NotATerminal(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    if (!S_ISCHR(st.st_mode)) return "is not a device";
    std::ifstream in("/proc/tty/drivers");
    if (!in) return {};
    std::ostringstream drivers;
    drivers << in.rdbuf();
    // st_rdev numbers the device itself; st_dev would number the filesystem holding its node.
    return TerminalDriverFor(drivers.str(), ::major(st.st_rdev), ::minor(st.st_rdev)) ? "" : "is not a terminal";
}

}  // namespace kx
