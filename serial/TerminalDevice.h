// Whether a device is a terminal, judged without opening it: opening a
// serial port raises its lines and resets the board on the other end. The
// device's numbers are looked up among the kernel's terminal drivers
// (/proc/tty/drivers).
#pragma once

#include <string>

namespace kx {

// "" when path is a terminal, is absent (a port whose adapter is not
// plugged in) or cannot be judged; else why it is none: "is not a device",
// "is not a terminal".
std::string NotATerminal(const std::string& path);

// Whether the drivers table (the text of /proc/tty/drivers) has a driver
// for the character device major:minor.
bool TerminalDriverFor(const std::string& drivers, unsigned major, unsigned minor);

}  // namespace kx
