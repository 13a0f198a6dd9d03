/*
 * Turns udev's announcements about tty devices into a list of events the program can act on. The
 * monitor owns the udev handles and drains its queue into property maps. DecodeTtyEvent, which
 * needs no udev handle, decides from such a map alone whether an event counts.
 */
#include "TtyEvents.h"

#include "PortListing.h"

#include <libudev.h>

namespace kx {

namespace {
class TUdevTtyMonitor : public TTtyEventSource {
public:
    TUdevTtyMonitor() {
        udev_ = udev_new();
        if (!udev_) return;
        monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
        if (!monitor_) return;
        // Both steps must succeed for the monitor to be kept, so a non-null monitor_ means it is
        // filtered and receiving; otherwise Fd() gives -1 and Receive() an empty list.
        if (udev_monitor_filter_add_match_subsystem_devtype(monitor_, "tty", nullptr) < 0 ||
            udev_monitor_enable_receiving(monitor_) < 0) {
            udev_monitor_unref(monitor_);
            monitor_ = nullptr;
        }
    }
    ~TUdevTtyMonitor() override {
        if (monitor_) udev_monitor_unref(monitor_);
        if (udev_) udev_unref(udev_);
    }
    int Fd() const override { return monitor_ ? udev_monitor_get_fd(monitor_) : -1; }

    std::vector<TTtyEvent> Receive() override {
        std::vector<TTtyEvent> events;
        if (!monitor_) return events;
        // The descriptor is non-blocking: this takes what is queued.
        while (udev_device* d = udev_monitor_receive_device(monitor_)) {
            std::map<std::string, std::string> props;
            for (auto* e = udev_device_get_properties_list_entry(d); e; e = udev_list_entry_get_next(e))
                props.emplace(udev_list_entry_get_name(e), udev_list_entry_get_value(e) ? udev_list_entry_get_value(e) : "");
            // Assigned, not emplaced, so udev's own answer replaces an ACTION already copied from
            // the list.
            if (const char* action = udev_device_get_action(d)) props["ACTION"] = action;
            if (const char* path = udev_device_get_devpath(d)) props["DEVPATH"] = path;
            // props holds string copies, so the device can be released before decoding.
            udev_device_unref(d);
            if (auto event = DecodeTtyEvent(props)) events.push_back(*event);
        }
        return events;
    }

private:
    udev* udev_ = nullptr;
    udev_monitor* monitor_ = nullptr;
};
}  // namespace

std::optional<TTtyEvent> DecodeTtyEvent(const std::map<std::string, std::string>& properties) {
    const std::string action = Property(properties, "ACTION");
    if (Property(properties, "SUBSYSTEM") != "tty") return std::nullopt;
    if (action != "add" && action != "remove") return std::nullopt;
    const std::string devpath = Property(properties, "DEVPATH");
    // rfind from position 0 tests only the prefix: "/devices/virtual/tty/tty1" is dropped, a path
    // under "/devices/pci0000:00/" passes.
    if (devpath.empty() || devpath.rfind("/devices/virtual/", 0) == 0) return std::nullopt;
    TTtyEvent event;
    event.Action = action == "add" ? TTtyAction::Added : TTtyAction::Removed;
    event.Device = Property(properties, "DEVNAME");
    // "ttyUSB0" becomes "/dev/ttyUSB0"; a full path stays as it is, and an empty name stays empty
    // with the event still returned.
    if (!event.Device.empty() && event.Device[0] != '/') event.Device = "/dev/" + event.Device;
    event.ById = ByIdLink(properties);
    return event;
}

std::unique_ptr<TTtyEventSource> MakeUdevTtyMonitor() { return std::make_unique<TUdevTtyMonitor>(); }

}  // namespace kx
