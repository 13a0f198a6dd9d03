// The operating-system side of the serial component: a POSIX terminal
// device. Every function returns 0 or the errno of the failed call.
#pragma once

#include "DeviceSettings.h"

#include <cstddef>
#include <string>

namespace kx {

// Opens the device for reading and writing, non-blocking, not as the
// controlling terminal, exclusively; saves its settings, makes it raw and
// asks the driver for low latency.
// What came in before the open is dropped: it answers no one here.
int PortOpen(const std::string& path, int& fd, TSavedPortState& saved);
// Puts back all the open changed (the terminal settings, the exclusivity,
// the driver's latency) and closes the device.
int PortClose(int fd, const TSavedPortState& saved);
// Hands the settings record to the device (every rate, the non-standard
// ones included, through the arbitrary-rate interface).
int PortApplySettings(int fd, const TDeviceSettings& dcb);
// Drops what is queued in both directions.
int PortPurge(int fd);
// Drops what came in and was not read.
int PortPurgeInput(int fd);
// Bytes written to the device and not yet sent on the line.
int PortOutQueue(int fd, std::size_t& count);

enum class TModemLine { RTS, DTR };
int PortSetModemLine(int fd, TModemLine line, bool on);

struct TModemStatus {
    bool Cts = false, Dsr = false, Rlsd = false, Ring = false;
};
int PortModemStatus(int fd, TModemStatus& status);
// Count of breaks seen by the driver (ENOTTY and the like where it keeps none).
int PortBreakCount(int fd, unsigned& breaks);

int PortQueueStatus(int fd, TQueueStatus& status);
int PortInQueue(int fd, std::size_t& count);

// Non-blocking transfers: the count moved, or -errno (-EAGAIN: nothing now).
long PortRead(int fd, void* buf, std::size_t len);
long PortWrite(int fd, const void* buf, std::size_t len);

}  // namespace kx
