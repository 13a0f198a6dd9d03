// Error codes and texts of the serial component. Codes of 1 and more are the
// operating system's (errno); -1 and -2 are the component's own.
#pragma once

#include <array>
#include <string>

namespace kx {

constexpr int kErrPortNotActive = -1;
constexpr int kErrStringTooLong = -2;

// Indexed by minus the code (entry 0 unused).
extern const std::array<const char*, 3> SerialErrorTexts;

// The text ShowError shows for a code: the component's own text for -1 and
// -2, the system's text for an errno value.
std::string SerialErrorText(int code);

}  // namespace kx
