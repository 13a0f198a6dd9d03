#include "PortArgument.h"

#include "ComMap.h"

#include <cstdlib>
#include <set>
#include <sys/stat.h>

namespace kx {

namespace {
// Three digits at most, which keeps std::stoi in ParsePortArgument from overflowing; "0007" is
// refused for its length.
bool AllDigits(const std::string& s) {
    if (s.empty() || s.size() > 3) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// The table's number of the device a path names (a by-id link names the
// same device as its ttyUSB node); 0 when the table has no such device.
int NumberOfDevice(const std::string& path) {
    struct stat want {};
    if (::stat(path.c_str(), &want) != 0 || !S_ISCHR(want.st_mode)) return 0;
    for (const auto& e : ComPortTable()) {
        struct stat st {};
        // st_rdev is the number of the device behind the node, so two paths match when they lead
        // to the same device, whatever their names.
        if (::stat(e.Device.c_str(), &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == want.st_rdev) return e.Number;
    }
    return 0;
}

bool StartsWithCom(const std::string& s) {
    // Setting bit 0x20 turns an upper-case ASCII letter into its lower-case one: 'C' 0x43 becomes
    // 'c' 0x63.
    return s.size() >= 3 && (s[0] | 0x20) == 'c' && (s[1] | 0x20) == 'o' && (s[2] | 0x20) == 'm';
}
}  // namespace

std::optional<TPortChoice> ParsePortArgument(const std::string& text) {
    if (text.find('/') != std::string::npos) {
        const int n = NumberOfDevice(text);
        return TPortChoice{n > 0 ? n : 1, text, n > 0};
    }
    // "COM7" leaves "7"; a bare "COM" is kept whole and fails the digit test.
    const std::string digits = StartsWithCom(text) && text.size() > 3 ? text.substr(3) : text;
    if (!AllDigits(digits)) return std::nullopt;
    const int n = std::stoi(digits);
    if (n < kMinPort || n > kMaxPort) return std::nullopt;
    return TPortChoice{n, {}, true};
}

std::string BadPortText(const std::string& text) {
    return "bad port \"" + text + "\": give COM1..COM256, 1..256 or a device path";
}

int AddDeviceToPortTable(const std::string& device) {
    const auto table = ComPortTable();
    std::set<int> used;
    for (const auto& e : table) used.insert(e.Number);
    // A number the table leaves free; else (the built-in table fills all
    // 256) the highest whose device this machine does not have, which the
    // menu would not list anyway.
    int n = kMinPort;
    while (n <= kMaxPort && used.count(n)) ++n;
    if (n > kMaxPort) {
        n = 0;
        for (auto e = table.rbegin(); e != table.rend() && n == 0; ++e) {
            struct stat st {};
            if (::stat(e->Device.c_str(), &st) != 0) n = e->Number;
        }
        if (n == 0) return 0;
    }
    std::string value;
    for (const auto& e : table)
        if (e.Number != n) value += (value.empty() ? "" : ",") + std::to_string(e.Number) + "=" + e.Device;
    value += (value.empty() ? "" : ",") + std::to_string(n) + "=" + device;
    ::setenv(kPortsEnvVar, value.c_str(), 1);
    return n;
}

}  // namespace kx
