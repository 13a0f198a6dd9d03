// The --port value of the commands: a COM number as in the COM menu, or a
// device path, /dev/serial/by-id names included.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>

namespace kx::cli {

// "COM7", "7", or a device path (anything with a "/"). A path takes the
// number its device has in the port table, so messages name the COM number
// the window shows; a device outside the table is COM1 for this run.
struct TPortChoice {
    int Number = 0;
    std::string DevicePath;  // set for a path
};
std::optional<TPortChoice> ParsePortArgument(const std::string& text);
// The same; a value that is no port is named on err.
std::optional<TPortChoice> ParsePortArgument(const std::string& text, std::ostream& err);

}  // namespace kx::cli
