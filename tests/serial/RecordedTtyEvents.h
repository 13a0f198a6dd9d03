// udev events as `udevadm monitor --udev --property` prints them: a USB
// adapter plugged in and out, a CDC-ACM board, and events the watcher must
// drop (a virtual console, a USB interface binding, a tty attribute change).
#pragma once

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace kx::test {

// Six events, divided by blank lines, with no blank line after the last. The raw string keeps an
// escape such as \x20 as four characters, just as udev prints it. The first adapter lists its
// by-path link before its by-id link and the CDC-ACM board lists them the other way round, so a
// decoder cannot choose by position. TtyEventsTest relies on the number and order of the events.
inline const char* const kRecordedTtyEvents = R"(UDEV  [5310.402775] add      /devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/ttyUSB0/tty/ttyUSB0 (tty)
ACTION=add
DEVPATH=/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/ttyUSB0/tty/ttyUSB0
SUBSYSTEM=tty
DEVNAME=/dev/ttyUSB0
SEQNUM=4711
USEC_INITIALIZED=5310399012
ID_BUS=usb
ID_VENDOR_ID=0403
ID_MODEL_ID=6001
ID_VENDOR=FTDI
ID_VENDOR_ENC=FTDI
ID_MODEL=FT232R_USB_UART
ID_MODEL_ENC=FT232R\x20USB\x20UART
ID_SERIAL=FTDI_FT232R_USB_UART_A50285BI
ID_SERIAL_SHORT=A50285BI
ID_USB_DRIVER=ftdi_sio
ID_PATH=pci-0000:00:14.0-usb-0:2:1.0
MAJOR=188
MINOR=0
DEVLINKS=/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0 /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0
TAGS=:systemd:

UDEV  [5311.015320] bind     /devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0 (usb)
ACTION=bind
DEVPATH=/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0
SUBSYSTEM=usb
DEVTYPE=usb_interface
DRIVER=ftdi_sio
SEQNUM=4712

UDEV  [5320.118001] change   /devices/virtual/tty/tty7 (tty)
ACTION=change
DEVPATH=/devices/virtual/tty/tty7
SUBSYSTEM=tty
DEVNAME=/dev/tty7
SEQNUM=4713
MAJOR=4
MINOR=7

UDEV  [5321.500100] add      /devices/virtual/tty/ttyprintk (tty)
ACTION=add
DEVPATH=/devices/virtual/tty/ttyprintk
SUBSYSTEM=tty
DEVNAME=/dev/ttyprintk
SEQNUM=4714

UDEV  [5330.224516] add      /devices/pci0000:00/0000:00:14.0/usb1/1-3/1-3:1.0/tty/ttyACM0 (tty)
ACTION=add
DEVPATH=/devices/pci0000:00/0000:00:14.0/usb1/1-3/1-3:1.0/tty/ttyACM0
SUBSYSTEM=tty
DEVNAME=/dev/ttyACM0
SEQNUM=4720
ID_VENDOR_ENC=Arduino\x20\x28www.arduino.cc\x29
ID_MODEL_ENC=Uno
ID_SERIAL_SHORT=85739313137351F06191
MAJOR=166
MINOR=0
DEVLINKS=/dev/serial/by-id/usb-Arduino__www.arduino.cc__Uno_85739313137351F06191-if00 /dev/serial/by-path/pci-0000:00:14.0-usb-0:3:1.0

UDEV  [5342.871211] remove   /devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/ttyUSB0/tty/ttyUSB0 (tty)
ACTION=remove
DEVPATH=/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/ttyUSB0/tty/ttyUSB0
SUBSYSTEM=tty
DEVNAME=/dev/ttyUSB0
SEQNUM=4731
MAJOR=188
MINOR=0
DEVLINKS=/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0 /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0
)";

// The events of such a recording, one property map each; the header line
// of an event is not a property.
inline std::vector<std::map<std::string, std::string>> ParseRecordedEvents(const std::string& text) {
    std::vector<std::map<std::string, std::string>> events;
    std::istringstream in(text);
    std::map<std::string, std::string> current;
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) {
            // A blank line ends an event. The check for an empty map keeps repeated or leading
            // blank lines from adding events without properties.
            if (!current.empty()) events.push_back(current);
            current.clear();
            continue;
        }
        auto eq = line.find('=');
        // A property has its '=' before any space. A header has no '=', and would still be skipped
        // if its path held one, because spaces come first. DEVLINKS has a space only inside its
        // value, so it stays.
        if (eq == std::string::npos || line.find(' ') < eq) continue;
        // The split is at the first '=', so a value may contain further ones.
        current[line.substr(0, eq)] = line.substr(eq + 1);
    }
    // The last event has no blank line after it and is added here.
    if (!current.empty()) events.push_back(current);
    return events;
}

}  // namespace kx::test
