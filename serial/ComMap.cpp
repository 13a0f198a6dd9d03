/*
 * Turns port numbers into device paths, from a fixed table or from an environment variable's text
 * that replaces it whole. No table is kept between calls: each lookup reads the variable again and
 * rebuilds the list, so a changed setting counts from the next call. An override is first parsed
 * as text, then its devices are checked, and the table and its error text come from that same
 * path.
 */
#include "ComMap.h"
#include "TerminalDevice.h"

#include <algorithm>
#include <cstdlib>
#include <map>

namespace kx {

namespace {
struct TableRange {
    int firstPort;
    int count;
    const char* prefix;
};
// Keep the ranges ascending and disjoint: the table is filled in this order, with no sorting or
// duplicate check. The last one ends at 65 + 192 - 1 = 256, which is kMaxPort.
constexpr TableRange kRanges[] = {
    {1, 32, "/dev/ttyUSB"},
    {33, 32, "/dev/ttyACM"},
    {65, 192, "/dev/ttyS"},
};

std::string Trim(const std::string& s) {
    auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    auto e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}
}  // namespace

std::vector<TComPortEntry> DefaultComPortTable() {
    std::vector<TComPortEntry> table;
    for (const auto& r : kRanges)
        for (int i = 0; i < r.count; ++i) table.push_back({r.firstPort + i, r.prefix + std::to_string(i)});
    return table;
}

std::optional<std::vector<TComPortEntry>> ParseComPortOverride(const std::string& text, std::string* error) {
    // The map finds duplicates and also sorts: "7=/dev/b,3=/dev/a" comes out as 3, then 7.
    std::map<int, std::string> byNumber;
    auto bad = [&](const std::string& item) {
        if (error)
            *error = std::string(kPortsEnvVar) + ": bad entry \"" + item +
                     "\" (expected NUMBER=DEVICE with NUMBER 1..256, entries separated by commas)";
        return std::nullopt;
    };
    std::size_t pos = 0;
    // At pos == size() substr still yields an empty item; the last item then sets pos to size() +
    // 1, which ends the loop.
    while (pos <= text.size()) {
        auto comma = text.find(',', pos);
        if (comma == std::string::npos) comma = text.size();
        std::string item = Trim(text.substr(pos, comma - pos));
        pos = comma + 1;
        // Skipping blanks allows a trailing comma and makes empty text an empty table, not an
        // error.
        if (item.empty()) continue;
        // Only the first '=' splits, so a device path may contain more of them.
        auto eq = item.find('=');
        if (eq == std::string::npos) return bad(item);
        std::string num = Trim(item.substr(0, eq));
        std::string dev = Trim(item.substr(eq + 1));
        // At most three digits, so std::stoi cannot overflow; "003" passes as 3.
        if (num.empty() || dev.empty() || num.size() > 3 ||
            !std::all_of(num.begin(), num.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return bad(item);
        int n = std::stoi(num);
        if (n < kMinPort || n > kMaxPort) return bad(item);
        // Two devices for one number: which one was meant cannot be told.
        if (byNumber.count(n)) {
            if (error)
                *error = std::string(kPortsEnvVar) + ": port " + std::to_string(n) + " is given twice (\"" +
                         std::to_string(n) + "=" + byNumber[n] + "\" and \"" + item + "\")";
            return std::nullopt;
        }
        byNumber[n] = dev;
    }
    std::vector<TComPortEntry> table;
    for (auto& [n, dev] : byNumber) table.push_back({n, dev});
    return table;
}

namespace {

// The override, with every device it names that exists checked to be a
// terminal: a file or /dev/null is no port.
std::optional<std::vector<TComPortEntry>> CheckedOverride(const std::string& text, std::string* error) {
    auto table = ParseComPortOverride(text, error);
    if (!table) return table;
    for (const auto& e : *table)
        if (const std::string why = NotATerminal(e.Device); !why.empty()) {
            if (error)
                *error = std::string(kPortsEnvVar) + ": port " + std::to_string(e.Number) + ": " + e.Device + " " + why;
            return std::nullopt;
        }
    return table;
}

}  // namespace

std::vector<TComPortEntry> ComPortTable() {
    // A variable set to nothing still gives a non-null pointer, so it takes this branch.
    if (const char* env = std::getenv(kPortsEnvVar)) {
        // A malformed override names no port rather than falling back to
        // the real devices it was meant to replace.
        auto table = CheckedOverride(env, nullptr);
        return table ? *table : std::vector<TComPortEntry>{};
    }
    return DefaultComPortTable();
}

std::string ComPortTableError() {
    std::string error;
    if (const char* env = std::getenv(kPortsEnvVar)) CheckedOverride(env, &error);
    return error;
}

std::string ComPortDevice(int number) {
    for (const auto& e : ComPortTable())
        if (e.Number == number) return e.Device;
    return {};
}

}  // namespace kx
