// Opens a device as the component would and closes it again: 0 when it
// could be opened, else the errno-like reason (ENOENT, EACCES, EBUSY, ...).
// The program itself never probes: an open raises DTR and RTS.
#pragma once

#include "serial/PosixPort.h"

#include <string>

namespace kx {

inline int ProbeComDevice(const std::string& path) {
    int fd = -1;
    TSavedPortState saved;
    int err = PortOpen(path, fd, saved);
    if (err != 0) return err;
    PortClose(fd, saved);
    return 0;
}

}  // namespace kx
