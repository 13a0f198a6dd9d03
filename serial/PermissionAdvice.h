// What to tell a user who may not open a serial device: the group the node
// itself belongs to (distributions differ: dialout, uucp, ...) and the
// command that joins it, or that only its owner may open it.
#pragma once

#include <string>

namespace kx {

// The udev rule the package installs (/usr/lib/udev/rules.d): it gives the
// user at the screen the USB serial adapters, no group needed.
inline constexpr const char* kUdevRuleName = "60-kxvaze.rules";

// The advice for the node at device (a /dev/serial/by-id link is followed
// and the device it names is named); "" when there is no such node.
std::string PermissionAdvice(const std::string& device);

}  // namespace kx
