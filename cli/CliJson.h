// JSON texts for scripts.
#pragma once

#include <string>

namespace kx::cli {

// s as a JSON string, quotes included: quotes, backslashes and control
// codes escaped; bytes that are not UTF-8 become U+FFFD, so the output is
// valid whatever a device calls itself.
std::string JsonString(const std::string& s);

}  // namespace kx::cli
