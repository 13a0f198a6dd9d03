// The device tree of the running system. Nothing here opens a device node:
// stat, access checks, sysfs attributes and udev's database say it all.
#include "PortListing.h"
#include "PermissionAdvice.h"
#include "PortUsers.h"

#include <libudev.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace kx {

namespace {
struct UdevFree {
    void operator()(udev* u) const { udev_unref(u); }
    void operator()(udev_device* d) const { udev_device_unref(d); }
};

int LockHolder(const struct stat& st) {
    std::ifstream locks("/proc/locks");
    return LockHolderIn(locks, major(st.st_dev), minor(st.st_dev), static_cast<unsigned long>(st.st_ino), ::getpid());
}

void AddAttribute(std::map<std::string, std::string>& props, udev_device* d, const char* name) {
    if (const char* v = udev_device_get_sysattr_value(d, name)) props.emplace(name, v);
}

// udev's links where its database is there; otherwise the by-id folder
// that an earlier udev filled, matched by device number.
std::string ByIdLinks(dev_t rdev) {
    std::error_code ec;
    std::string links;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/serial/by-id", ec)) {
        struct stat st {};
        if (::stat(entry.path().c_str(), &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == rdev)
            links += (links.empty() ? "" : " ") + entry.path().string();
    }
    return links;
}

class TSystemDeviceTree : public TDeviceTree {
public:
    std::optional<TDeviceNode> Node(const std::string& path) const override {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) return std::nullopt;
        TDeviceNode node;
        node.CharDevice = S_ISCHR(st.st_mode);
        if (!node.CharDevice) return node;
        node.AccessError = ::faccessat(AT_FDCWD, path.c_str(), R_OK | W_OK, AT_EACCESS) == 0 ? 0 : errno;
        if (node.AccessError == EACCES || node.AccessError == EPERM) node.AccessAdvice = PermissionAdvice(path);
        node.LockedBy = LockHolder(st);
        if (node.LockedBy > 0) {
            node.LockHolderCommand = ProcessCommand(node.LockedBy);
        } else if (const auto user = OtherPortUser(path, ::getpid())) {
            node.LockedBy = user->Pid;
            node.LockHolderCommand = user->Command;
        }

        std::unique_ptr<udev, UdevFree> u(udev_new());
        if (!u) return node;
        std::unique_ptr<udev_device, UdevFree> d(udev_device_new_from_devnum(u.get(), 'c', st.st_rdev));
        if (!d) return node;  // pseudo-terminals are not in sysfs
        const std::string syspath = udev_device_get_syspath(d.get());
        node.HasHardware = ::access((syspath + "/device").c_str(), F_OK) == 0;
        if (const char* type = udev_device_get_sysattr_value(d.get(), "type")) node.UartType = std::atoi(type);
        for (auto* e = udev_device_get_properties_list_entry(d.get()); e; e = udev_list_entry_get_next(e))
            node.Properties.emplace(udev_list_entry_get_name(e), udev_list_entry_get_value(e));
        if (udev_device* usb = udev_device_get_parent_with_subsystem_devtype(d.get(), "usb", "usb_device")) {
            for (const char* name : {"manufacturer", "product", "serial"}) AddAttribute(node.Properties, usb, name);
        }
        if (node.Properties.find("DEVLINKS") == node.Properties.end())
            if (std::string links = ByIdLinks(st.st_rdev); !links.empty()) node.Properties["DEVLINKS"] = links;
        return node;
    }
};
}  // namespace

int LockHolderIn(std::istream& locks, unsigned devMajor, unsigned devMinor, unsigned long inode, int self) {
    char want[64];
    std::snprintf(want, sizeof want, "%02x:%02x:%lu", devMajor, devMinor, inode);
    for (std::string line; std::getline(locks, line);) {
        std::istringstream fields(line);
        std::string index, kind, mode, access, pid, id;
        fields >> index >> kind;
        // "2: -> FLOCK ..." is a process waiting for the lock of the line
        // above, with the same fields after the arrow.
        const bool waiter = kind == "->";
        if (waiter) fields >> kind;
        fields >> mode >> access >> pid >> id;
        if (waiter) continue;
        // Our own lock is the port in use, not another program's claim.
        if (id == want && std::atoi(pid.c_str()) != self) return std::atoi(pid.c_str());
    }
    return 0;
}

std::string ProcessCommand(int pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    // Any process may name itself anything: no control codes reach a
    // terminal through it.
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return name;
}

const TDeviceTree& SystemDeviceTree() {
    static const TSystemDeviceTree tree;
    return tree;
}

}  // namespace kx
