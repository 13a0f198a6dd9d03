/*
 * Builds the status line by appending parts to the port name, each with its separator in front, so
 * a part left out leaves no stray dot.
 */
#include "ModuleGlance.h"

namespace kx {

namespace {
constexpr const char* kDot = " \u00B7 ";

// The module's bytes are shown, never obeyed: a line feed or an escape
// would break the one-line panel.
std::string Printable(std::string_view text) {
    std::string out;
    for (char c : text) {
        // The cast keeps bytes from 0x80 up as they are: as a signed char they would be negative
        // and pass for control bytes.
        const auto u = static_cast<unsigned char>(c);
        out.push_back(u < 0x20 || u == 0x7F ? ' ' : c);
    }
    const auto first = out.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return out.substr(first, out.find_last_not_of(' ') - first + 1);
}
}  // namespace

std::string MemorySizeText(std::int64_t bytes) {
    constexpr std::int64_t kKiB = 1024, kMiB = 1024 * 1024;
    // 1048576 gives "1 MiB", while 1536 is no whole KiB and stays "1536 bytes". Zero divides
    // evenly too, hence the test for positive.
    if (bytes > 0 && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
    if (bytes > 0 && bytes % kKiB == 0) return std::to_string(bytes / kKiB) + " KiB";
    return std::to_string(bytes) + " bytes";
}

std::string ModuleGlanceText(int port, std::string_view firmware, std::int64_t memoryBytes) {
    std::string text = "COM" + std::to_string(port);
    if (const std::string fw = Printable(firmware); !fw.empty()) text += kDot + fw;
    if (memoryBytes > 0) text += kDot + MemorySizeText(memoryBytes);
    return text;
}

}  // namespace kx
