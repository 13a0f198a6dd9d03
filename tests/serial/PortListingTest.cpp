/*
 * Checks which COM ports are offered to the user and what is said about them. A FakeDeviceTree
 * stands in for the device folders, so ListComPorts can be run against adapters, empty UART slots
 * and stale nodes that the machine does not have. The other tests take the pieces singly: the
 * reason a node is left out, the adapter's name, the hint text and the search for a lock holder.
 * An empty string means that there is nothing to report.
 */
#include "serial/PortListing.h"

#include "support/FakeDeviceTree.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sstream>

namespace kx {
namespace {

using test::FakeDeviceTree;
using test::FtdiProperties;

// Reduces the list to its numbers, so a single comparison covers both the choice of ports and
// their order.
std::vector<int> Numbers(const std::vector<TListedPort>& ports) {
    std::vector<int> n;
    for (const auto& p : ports) n.push_back(p.Number);
    return n;
}

TEST(PortListing, BuiltInTableListsSerialLinesOnlyInComOrder) {
    // The lines are added out of order on purpose: the result has to follow the table, not the
    // tree.
    FakeDeviceTree tree;
    tree.Line("/dev/ttyS0").UartType = 4;                 // COM65: a 16550A
    tree.Line("/dev/ttyS1").UartType = 0;                 // reserved, no chip
    tree.Line("/dev/ttyUSB0").Properties = FtdiProperties();  // COM1
    tree.Line("/dev/ttyACM2");                            // COM35
    // A character device alone is not enough for the built-in table; there must be hardware behind
    // it.
    tree.Nodes["/dev/ttyUSB3"].CharDevice = true;         // no hardware (a stale node)
    tree.Nodes["/dev/ttyUSB4"] = {};                      // not a device at all
    tree.Line("/dev/ttyUSB5").AccessError = EACCES;       // COM6: listed, not usable

    auto ports = ListComPorts(DefaultComPortTable(), false, tree);
    // ttyUSB0 and ttyUSB5 are COM1 and COM6, ttyACM2 is 33 + 2 = 35 and ttyS0 is 65. The line with
    // the access error stays in the list and carries its errno.
    EXPECT_EQ(Numbers(ports), (std::vector<int>{1, 6, 35, 65}));
    ASSERT_EQ(ports.size(), 4u);
    EXPECT_EQ(ports[0].Device, "/dev/ttyUSB0");
    EXPECT_EQ(ports[0].Adapter, "FTDI FT232R USB UART (A50285BI)");
    EXPECT_EQ(ports[0].ById, "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    EXPECT_EQ(ports[1].AccessError, EACCES);
    EXPECT_EQ(ports[3].Adapter, "");
}

TEST(PortListing, AtMostEightAndTheLookingStopsThere) {
    FakeDeviceTree tree;
    // Eleven lines could be listed: COM65 to COM74 and, from ttyUSB7, COM8.
    for (int i = 0; i < 10; ++i) tree.Line("/dev/ttyS" + std::to_string(i)).UartType = 4;
    tree.Line("/dev/ttyUSB7");
    std::vector<int> looked;
    // The callback is told each port number that is looked at. With COM8 first, the eighth port is
    // COM71, so COM72 and beyond must not be touched.
    auto ports = ListComPorts(DefaultComPortTable(), false, tree, kMaxListedPorts, [&](int p) { looked.push_back(p); });
    EXPECT_EQ(Numbers(ports), (std::vector<int>{8, 65, 66, 67, 68, 69, 70, 71}));
    ASSERT_FALSE(looked.empty());
    EXPECT_EQ(looked.front(), 1);
    EXPECT_EQ(looked.back(), 71);
}

TEST(PortListing, AnOverrideListsWhatExistsPseudoTerminalsIncluded) {
    FakeDeviceTree tree;
    tree.Nodes["/dev/pts/4"].CharDevice = true;  // no sysfs entry, no UART
    tree.Line("/dev/ttyS1").UartType = 0;
    const std::vector<TComPortEntry> table{{3, "/dev/pts/4"}, {5, "/dev/pts/9"}, {7, "/dev/ttyS1"}};
    // With an override, existing as a device is enough: the pseudo-terminal and the line without a
    // UART are listed, and just the missing /dev/pts/9 falls out. The same table without the
    // override flag gives none.
    EXPECT_EQ(Numbers(ListComPorts(table, true, tree)), (std::vector<int>{3, 7}));
    EXPECT_EQ(Numbers(ListComPorts(table, false, tree)), std::vector<int>{});
}

TEST(PortListing, WhyNotListed) {
    TDeviceNode plain;
    TDeviceNode pty;
    pty.CharDevice = true;
    // The nodes build on each other by copying, so each differs from the one before by the
    // property under test.
    TDeviceNode noUart = pty;
    noUart.HasHardware = true;
    noUart.UartType = 0;
    TDeviceNode uart = noUart;
    uart.UartType = 4;
    // nullopt stands for a node that does not exist, in contrast to plain, which exists but is not
    // a device.
    EXPECT_EQ(WhyNotListed(std::nullopt, false), std::strerror(ENOENT));
    EXPECT_EQ(WhyNotListed(plain, true), "not a device");
    EXPECT_EQ(WhyNotListed(pty, false), "no hardware behind it");
    EXPECT_EQ(WhyNotListed(pty, true), "");
    EXPECT_EQ(WhyNotListed(noUart, false), "no UART behind it");
    EXPECT_EQ(WhyNotListed(uart, false), "");
}

TEST(PortListing, AdapterNames) {
    using Props = std::map<std::string, std::string>;
    struct Row {
        Props props;
        std::string name;
    };
    // Encoded properties have \x20 turned back into a space, and plain ones have underscores
    // turned into spaces. The serial number goes in brackets and can stand alone, while no
    // properties at all give an empty name.
    const Row rows[] = {
        {FtdiProperties(), "FTDI FT232R USB UART (A50285BI)"},
        // Without the encoded forms: the database names, then the plain ones.
        {{{"ID_VENDOR_FROM_DATABASE", "QinHeng Electronics"}, {"ID_MODEL", "USB_Serial"}},
         "QinHeng Electronics USB Serial"},
        // A model that starts with the vendor's name says it once.
        {{{"ID_VENDOR_ENC", "Prolific"}, {"ID_MODEL_ENC", "Prolific\\x20USB-Serial\\x20Controller"}},
         "Prolific USB-Serial Controller"},
        // No udev database: what the USB device says in sysfs.
        {{{"manufacturer", "Silicon Labs"}, {"product", "CP2102 USB to UART Bridge Controller"}, {"serial", "0001"}},
         "Silicon Labs CP2102 USB to UART Bridge Controller (0001)"},
        {{{"ID_SERIAL_SHORT", "XYZ"}}, "(XYZ)"},
        {{}, ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(AdapterName(r.props), r.name);
    }
}

TEST(PortListing, DescriptionsAndHints) {
    TListedPort usb;
    usb.Number = 1;
    usb.Device = "/dev/ttyUSB0";
    usb.Adapter = "FTDI FT232R USB UART (A50285BI)";
    usb.ById = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    // A usable port shows its device, adapter and by-id link, separated by single spaces.
    EXPECT_EQ(PortHint(usb), "/dev/ttyUSB0 FTDI FT232R USB UART (A50285BI) "
                             "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    TListedPort denied;
    denied.Number = 65;
    denied.Device = "/dev/ttyS0";
    denied.AccessError = EACCES;
    denied.AccessAdvice = "join uucp";
    // A problem takes the place of the adapter details: the system's own error text comes first,
    // then the advice in brackets if there is any.
    EXPECT_EQ(PortHint(denied), "/dev/ttyS0: " + std::string(std::strerror(EACCES)) + " (join uucp)");
    denied.AccessAdvice.clear();  // the node went away between the checks
    EXPECT_EQ(PortHint(denied), "/dev/ttyS0: " + std::string(std::strerror(EACCES)));
    TListedPort locked;
    locked.Number = 3;
    locked.Device = "/dev/pts/4";
    // A lock holder is reported as EBUSY although AccessError is not set, so the lock alone marks
    // the port as busy.
    locked.LockedBy = 4242;
    locked.LockHolderCommand = "minicom";
    EXPECT_EQ(PortHint(locked), "/dev/pts/4: " + std::string(std::strerror(EBUSY)) + ": held by minicom (PID 4242)");
    locked.LockHolderCommand.clear();  // the holder ended meanwhile
    EXPECT_EQ(PortHint(locked), "/dev/pts/4: " + std::string(std::strerror(EBUSY)) + ": held by PID 4242");
    TListedPort pty;
    pty.Number = 3;
    pty.Device = "/dev/pts/4";
    // With neither adapter nor link, the hint is the bare device without a trailing space, and
    // PortProblem is empty because nothing stands in the way.
    EXPECT_EQ(PortHint(pty), "/dev/pts/4");
    EXPECT_EQ(PortProblem(pty), "");
}

TEST(PortListing, LockHoldersFromProcLocks) {
    // Device 00:1a, inode 5 is the node asked about; this process is 100.
    struct Row {
        const char* what;
        const char* locks;
        int holder;
    };
    // The lines follow /proc/locks: process, then device as hexadecimal major and minor, then
    // inode. A line with "->" is a process waiting for a lock, not holding it. 0 means that no
    // other process holds the node.
    const Row rows[] = {
        {"none", "", 0},
        {"another node", "1: FLOCK  ADVISORY  WRITE 200 00:1a:6 0 EOF\n", 0},
        {"another file system", "1: FLOCK  ADVISORY  WRITE 200 00:1b:5 0 EOF\n", 0},
        {"a holder", "1: FLOCK  ADVISORY  WRITE 200 00:1a:5 0 EOF\n", 200},
        {"a POSIX lock", "1: POSIX  ADVISORY  WRITE 300 00:1a:5 0 EOF\n", 300},
        {"our own lock", "1: FLOCK  ADVISORY  WRITE 100 00:1a:5 0 EOF\n", 0},
        {"a waiter for our own lock holds nothing",
         "1: FLOCK  ADVISORY  WRITE 100 00:1a:5 0 EOF\n1: -> FLOCK  ADVISORY  WRITE 200 00:1a:5 0 EOF\n", 0},
        {"another holder after our own",
         "1: FLOCK  ADVISORY  WRITE 100 00:1a:5 0 EOF\n2: FLOCK  ADVISORY  WRITE 400 00:1a:5 0 EOF\n", 400},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        std::istringstream locks(r.locks);
        // The arguments are major 0, minor 0x1a, inode 5 and our own process number, 100, whose
        // locks are passed over while the search goes on to later lines.
        EXPECT_EQ(LockHolderIn(locks, 0, 0x1a, 5, 100), r.holder);
    }
}

}  // namespace
}  // namespace kx
