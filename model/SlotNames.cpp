/*
 * Translates between slot numbers and names, and shortens a sound's path for display.
 */
#include "SlotNames.h"

#include "SampleDesc.h"

#include <cctype>

namespace kx {

const char* SlotName(int slot) {
    static const char* const names[] = {"", "A1", "A2", "B1", "B2", "A3"};
    return (slot >= 1 && slot <= kSlotCount) ? names[slot] : "";
}

int SlotNumber(std::string_view name) {
    if (name.size() != 2) return 0;
    // The cast is needed because toupper is undefined for negative char values.
    const char upper[2] = {char(std::toupper(static_cast<unsigned char>(name[0]))), name[1]};
    for (int s = 1; s <= kSlotCount; ++s)
        if (std::string_view(upper, 2) == SlotName(s)) return s;
    return 0;
}

std::string SlotDisplayName(const std::string& path) {
    // The folders are cut off first, so a "##" in a folder name has no effect.
    const auto slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto marks = name.find("##");
    if (marks == std::string::npos) return name;
    const auto dot = name.find_last_of('.');
    // Without an extension only the front part remains: "horn##loud" gives "horn".
    const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
    return name.substr(0, marks) + ext;
}

}  // namespace kx
