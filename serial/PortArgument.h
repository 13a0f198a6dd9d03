// The --port value of both programs: a COM number as in the COM menu
// ("COM7", "com7", "7"), or a device path, /dev/serial/by-id names included.
#pragma once

#include <optional>
#include <string>

namespace kx {

// A path takes the number its device has in the port table, so messages
// name the COM number the window shows; a device outside the table is
// COM1, and InTable says so.
struct TPortChoice {
    int Number = 0;
    std::string DevicePath;  // set for a path
    bool InTable = true;
};
std::optional<TPortChoice> ParsePortArgument(const std::string& text);

// What both programs say of a value that is no port, and their exit code.
std::string BadPortText(const std::string& text);
constexpr int kBadPortExitCode = 2;

// Adds a device outside the table to the table in effect under its first
// free number (through KXVAZE_PORTS), so that the COM menu lists it beside
// the others; returns that number, 0 when no number is free.
int AddDeviceToPortTable(const std::string& device);

}  // namespace kx
