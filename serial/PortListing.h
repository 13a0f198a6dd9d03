// Finding the ports of the COM table without opening any of them: opening a
// terminal raises DTR and RTS, which resets boards hanging on other lines.
// What a device node is comes from the device tree (udev and sysfs on a
// real system, a table in tests).
#pragma once

#include "ComMap.h"

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kx {

// What the system says of one device node.
struct TDeviceNode {
    bool CharDevice = false;
    // 0, or why this user may not open it for reading and writing (EACCES).
    int AccessError = 0;
    // The process holding a lock on the node, or else another process that
    // has it open (0: none known), and its command name, "" when unknown.
    int LockedBy = 0;
    std::string LockHolderCommand;
    // With AccessError: what to do about it (PermissionAdvice).
    std::string AccessAdvice;
    // The kernel knows the node as a tty with hardware behind it.
    bool HasHardware = false;
    // Ports of the kernel's serial core report their UART; 0 means the
    // kernel reserved the port without finding a chip. Absent for others.
    std::optional<int> UartType;
    // udev's properties (ID_VENDOR_ENC, ID_MODEL_ENC, ID_SERIAL_SHORT,
    // DEVLINKS, ...), or what sysfs says of a USB adapter under
    // "manufacturer", "product" and "serial" where udev keeps no record.
    std::map<std::string, std::string> Properties;
};

class TDeviceTree {
public:
    virtual ~TDeviceTree() = default;
    // nullopt when no node exists at the path.
    virtual std::optional<TDeviceNode> Node(const std::string& path) const = 0;
};

// The running system's tree: udev, with sysfs where udev keeps no record.
const TDeviceTree& SystemDeviceTree();

// One port of the COM menu.
struct TListedPort {
    int Number = 0;
    std::string Device;
    int AccessError = 0;  // listed but this user cannot open it
    int LockedBy = 0;     // another process holds its lock or has it open (-1: one without a pid)
    std::string Adapter;  // "FTDI FT232R USB UART (A50285BI)", empty when unknown
    std::string ById;     // "/dev/serial/by-id/...", empty when none
    std::string AccessAdvice;       // with AccessError: what to do about it
    std::string LockHolderCommand;  // the holder's command name, when known
};

constexpr std::size_t kMaxListedPorts = 8;

// The ports of the table that exist and are serial lines, in table order,
// at most `limit`. Entries of an override need only exist (pseudo-terminals
// have no hardware); entries of the built-in table need hardware behind
// them and, for serial-core ports, a UART. `looking` is told each port
// number before it is looked at.
std::vector<TListedPort> ListComPorts(const std::vector<TComPortEntry>& table, bool overridden,
                                      const TDeviceTree& tree, std::size_t limit = kMaxListedPorts,
                                      const std::function<void(int)>& looking = {});

// What the listing shows of a node.
TListedPort ListedPort(const TComPortEntry& entry, const TDeviceNode& node);

// Why a node is not listed: "" when it is, else the reason ("No such file
// or directory", "no UART behind it", ...).
std::string WhyNotListed(const std::optional<TDeviceNode>& node, bool overridden);

// The ports of the table in effect, listed through the system's tree.
std::vector<TListedPort> ListComPorts(const std::function<void(int)>& looking = {});

// A udev property's value; "" when it is not set.
std::string Property(const std::map<std::string, std::string>& p, const char* key);
// Vendor, model and serial number of an adapter, each "" when unknown.
struct TAdapterParts {
    std::string Vendor, Model, Serial;
};
TAdapterParts AdapterParts(const std::map<std::string, std::string>& properties);
// Vendor, model and serial number as a person knows the adapter.
std::string AdapterName(const std::map<std::string, std::string>& properties);
// The /dev/serial/by-id link among udev's links, empty when none.
std::string ByIdLink(const std::map<std::string, std::string>& properties);

// "/dev/ttyUSB0 FTDI FT232R USB UART (A50285BI) /dev/serial/by-id/...".
std::string PortDescription(const TListedPort& port);
// Why a listed port cannot be used, empty when it can.
std::string PortProblem(const TListedPort& port);
// "Device or resource busy: held by minicom (PID 4242)", naming what is
// known of the holder (pid <= 0: nothing).
std::string BusyText(int holder, const std::string& command);
// The same for a device an open found busy, asking the tree who holds it.
std::string BusyText(const TDeviceTree& tree, const std::string& device);
// The hint of a COM item: the description, and the problem when there is one.
std::string PortHint(const TListedPort& port);

// The process other than self that holds a lock on the node (device
// numbers of its file system, inode), read from a /proc/locks text; 0 when
// none does. A process waiting for a lock holds none.
int LockHolderIn(std::istream& locks, unsigned devMajor, unsigned devMinor, unsigned long inode, int self);

// The command name of a process (/proc/PID/comm), "" when unknown.
std::string ProcessCommand(int pid);

}  // namespace kx
