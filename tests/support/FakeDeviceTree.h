// A device tree made of a table: which nodes exist and what udev and sysfs
// say of them.
#pragma once

#include "serial/PortListing.h"

#include <map>
#include <string>

namespace kx::test {

class FakeDeviceTree : public TDeviceTree {
public:
    std::optional<TDeviceNode> Node(const std::string& path) const override {
        auto it = Nodes.find(path);
        if (it == Nodes.end()) return std::nullopt;
        return it->second;
    }
    // A serial line with hardware behind it.
    TDeviceNode& Line(const std::string& path) {
        TDeviceNode& n = Nodes[path];
        n.CharDevice = true;
        n.HasHardware = true;
        return n;
    }
    std::map<std::string, TDeviceNode> Nodes;
};

// udev's record of an FTDI adapter, as udevadm shows it.
inline std::map<std::string, std::string> FtdiProperties(const std::string& serial = "A50285BI") {
    return {{"ID_VENDOR", "FTDI"},
            {"ID_VENDOR_ENC", "FTDI"},
            {"ID_MODEL", "FT232R_USB_UART"},
            {"ID_MODEL_ENC", "FT232R\\x20USB\\x20UART"},
            {"ID_SERIAL_SHORT", serial},
            {"DEVLINKS", "/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0 /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_" +
                             serial + "-if00-port0"}};
}

}  // namespace kx::test
