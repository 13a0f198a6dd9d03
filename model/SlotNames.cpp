#include "SlotNames.h"

namespace kx {

std::string SlotDisplayName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto marks = name.find("##");
    if (marks == std::string::npos) return name;
    const auto dot = name.find_last_of('.');
    const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
    return name.substr(0, marks) + ext;
}

}  // namespace kx
