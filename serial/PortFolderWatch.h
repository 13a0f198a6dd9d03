// Serial lines that come and go as names in folders. Pseudo-terminals and
// links (the simulated module, a name given in KXVAZE_PORTS) have no udev
// events, and where udev does not run neither have USB adapters; the
// folders that hold their names tell when one appears or vanishes.
#pragma once

#include "ComMap.h"
#include "TtyEvents.h"

#include <memory>
#include <string>
#include <vector>

namespace kx {

// The folders whose entries name the table's ports: each entry's own
// folder, /dev, /dev/serial and /dev/serial/by-id; each once, in that
// order.
std::vector<std::string> PortFolders(const std::vector<TComPortEntry>& table);

// Whether a name appearing in or leaving `folder` may be a port of the
// table: an entry of the table itself, a tty node or the serial folder in
// /dev, any link in /dev/serial/by-id.
bool NamesAPort(const std::vector<TComPortEntry>& table, const std::string& folder, const std::string& name);

// Watches the folders (inotify). Each entry created, removed, renamed or
// changing its owner or mode that NamesAPort gives one event, Device being
// its path; a lost count of events gives one event without a Device. A
// folder that does not exist yet is watched once it does and another event
// has come.
std::unique_ptr<TTtyEventSource> MakePortFolderWatch(std::vector<std::string> folders,
                                                     std::vector<TComPortEntry> table);

}  // namespace kx
