#include "CliPortArgument.h"

#include "serial/ComMap.h"

#include <ostream>
#include <sys/stat.h>

namespace kx::cli {

namespace {
bool AllDigits(const std::string& s) {
    if (s.empty() || s.size() > 3) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// The table's number of the device a path names (a by-id link names the
// same device as its ttyUSB node); 1 when the table has no such device.
int NumberOfDevice(const std::string& path) {
    struct stat want {};
    if (::stat(path.c_str(), &want) != 0 || !S_ISCHR(want.st_mode)) return 1;
    for (const auto& e : ComPortTable()) {
        struct stat st {};
        if (::stat(e.Device.c_str(), &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == want.st_rdev) return e.Number;
    }
    return 1;
}
}  // namespace

std::optional<TPortChoice> ParsePortArgument(const std::string& text) {
    if (text.find('/') != std::string::npos) return TPortChoice{NumberOfDevice(text), text};
    std::string digits = text;
    if (digits.size() > 3 && (digits.rfind("COM", 0) == 0 || digits.rfind("com", 0) == 0)) digits = digits.substr(3);
    if (!AllDigits(digits)) return std::nullopt;
    int n = std::stoi(digits);
    if (n < kMinPort || n > kMaxPort) return std::nullopt;
    return TPortChoice{n, {}};
}

std::optional<TPortChoice> ParsePortArgument(const std::string& text, std::ostream& err) {
    auto port = ParsePortArgument(text);
    if (!port) err << "bad port \"" << text << "\"\n";
    return port;
}

}  // namespace kx::cli
