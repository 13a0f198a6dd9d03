// Another program that has a port open, whether or not it locks it: a getty,
// or a terminal program that uses neither flock nor TIOCEXCL. Read from
// /proc; processes of other users stay unseen unless we are root.
#pragma once

#include <optional>
#include <string>

namespace kx {

struct TPortUser {
    int Pid = 0;
    std::string Command;  // "" when unknown
};

// A process other than `self` with the device node open. A process that
// also holds a pseudo-terminal's master side is that terminal's other end
// (the device, not a user of it) and does not count.
std::optional<TPortUser> OtherPortUser(const std::string& device, int self);

}  // namespace kx
