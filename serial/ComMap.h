// Which device a port number names.
//
// The table (numbers without a device are simply absent):
//   COM1   .. COM32   /dev/ttyUSB0 .. /dev/ttyUSB31   (USB-serial adapters)
//   COM33  .. COM64   /dev/ttyACM0 .. /dev/ttyACM31   (USB modems, CDC-ACM)
//   COM65  .. COM256  /dev/ttyS0   .. /dev/ttyS191    (built-in ports)
// The environment variable KXVAZE_PORTS ("3=/dev/pts/4,7=/dev/pts/5")
// replaces the whole table; set but empty, it names no port at all.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kx {

constexpr int kMinPort = 1;
constexpr int kMaxPort = 256;
constexpr const char* kPortsEnvVar = "KXVAZE_PORTS";

struct TComPortEntry {
    int Number = 0;
    std::string Device;
};

// The built-in table, in port order.
std::vector<TComPortEntry> DefaultComPortTable();

// Parses an override ("3=/dev/pts/4,7=/dev/pts/5"); nullopt when an entry
// is malformed, its number is outside 1..256 or given twice, and then
// `error` (when given) names the entry.
std::optional<std::vector<TComPortEntry>> ParseComPortOverride(const std::string& text,
                                                               std::string* error = nullptr);

// The table in effect: the override from KXVAZE_PORTS when it is set (a
// malformed one, or one naming an existing device that is no terminal,
// names no port), else the built-in one. In port order.
std::vector<TComPortEntry> ComPortTable();
// What is wrong with KXVAZE_PORTS, naming the bad entry ("port 3:
// /dev/null is not a terminal"); empty when it is unset or sound.
std::string ComPortTableError();

// The device of a port number, empty when the table has none.
std::string ComPortDevice(int number);

}  // namespace kx
