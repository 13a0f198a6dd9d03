// The table a COM number's adapter is followed through.
#include "serial/PortBindings.h"

#include "support/FakeDeviceTree.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

using Table = std::vector<std::pair<int, std::string>>;

// Keeps only the number and device of an entry, in table order, so a row that holds the right
// pairs in the wrong order fails too.
Table Pairs(const std::vector<TComPortEntry>& table) {
    Table t;
    for (const auto& e : table) t.emplace_back(e.Number, e.Device);
    return t;
}

TEST(PortBindings, ABoundAdapterKeepsItsNumberWhereverItLands) {
    const std::string idA = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A-if00-port0";
    // The numbering before any binding is applied. The rows below give the fake tree only the
    // devices that matter to them, so the rest of the table has to come through without a line in
    // the tree.
    const std::vector<TComPortEntry> table = {
        {1, "/dev/ttyUSB0"}, {2, "/dev/ttyUSB1"}, {3, "/dev/ttyUSB2"}, {65, "/dev/ttyS0"}};
    struct Row {
        const char* what;
        std::map<std::string, std::string> serials;  // device -> adapter serial ("": no by-id name)
        TPortBindings bindings;
        Table expected;
    };
    // Applying a binding swaps devices, so none is lost or listed twice: with A on /dev/ttyUSB1
    // and bound to 1, number 1 takes that node and number 2 gets /dev/ttyUSB0 in return. Number 7
    // has no device to give back, so 2 drops out of the table and 7 is placed by number, between 3
    // and 65.
    const Row rows[] = {
        {"where it was", {{"/dev/ttyUSB0", "A"}}, {{1, idA}},
         {{1, "/dev/ttyUSB0"}, {2, "/dev/ttyUSB1"}, {3, "/dev/ttyUSB2"}, {65, "/dev/ttyS0"}}},
        {"replugged onto the next node", {{"/dev/ttyUSB1", "A"}}, {{1, idA}},
         {{1, "/dev/ttyUSB1"}, {2, "/dev/ttyUSB0"}, {3, "/dev/ttyUSB2"}, {65, "/dev/ttyS0"}}},
        {"another adapter took its node", {{"/dev/ttyUSB0", "B"}, {"/dev/ttyUSB2", "A"}}, {{1, idA}},
         {{1, "/dev/ttyUSB2"}, {2, "/dev/ttyUSB1"}, {3, "/dev/ttyUSB0"}, {65, "/dev/ttyS0"}}},
        {"not plugged in: nothing moves", {{"/dev/ttyUSB0", "B"}}, {{1, idA}},
         {{1, "/dev/ttyUSB0"}, {2, "/dev/ttyUSB1"}, {3, "/dev/ttyUSB2"}, {65, "/dev/ttyS0"}}},
        {"bound to a number outside the table", {{"/dev/ttyUSB1", "A"}}, {{7, idA}},
         {{1, "/dev/ttyUSB0"}, {3, "/dev/ttyUSB2"}, {7, "/dev/ttyUSB1"}, {65, "/dev/ttyS0"}}},
        {"a port without a by-id name is no adapter", {{"/dev/ttyS0", ""}}, {{1, idA}},
         {{1, "/dev/ttyUSB0"}, {2, "/dev/ttyUSB1"}, {3, "/dev/ttyUSB2"}, {65, "/dev/ttyS0"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        test::FakeDeviceTree tree;
        // The adapter is found only if the name made from serial "A" equals idA. An empty serial
        // adds the line without properties, so there is nothing to match.
        for (const auto& [device, serial] : row.serials)
            tree.Line(device).Properties = serial.empty() ? std::map<std::string, std::string>{}
                                                          : test::FtdiProperties(serial);
        EXPECT_EQ(Pairs(BindComPortTable(table, row.bindings, tree)), row.expected);
    }
}

TEST(PortBindings, ChoosingAPortRebindsItsNumberAndLetsGoOfTheOldOne) {
    TPortBindings b;
    BindPort(b, 1, "/dev/serial/by-id/a");
    BindPort(b, 2, "/dev/serial/by-id/b");
    EXPECT_EQ(b, (TPortBindings{{1, "/dev/serial/by-id/a"}, {2, "/dev/serial/by-id/b"}}));
    BindPort(b, 3, "/dev/serial/by-id/a");  // the same adapter chosen under another number
    EXPECT_EQ(b, (TPortBindings{{2, "/dev/serial/by-id/b"}, {3, "/dev/serial/by-id/a"}}));
    // An empty name erases the binding of 2 instead of storing an empty one, and 3 is untouched.
    BindPort(b, 2, "");  // a port without a by-id name
    EXPECT_EQ(b, (TPortBindings{{3, "/dev/serial/by-id/a"}}));
}

// A program writes back only what it changed since it read the file: a
// binding another program made meanwhile stays, unless this one took the
// same adapter or the same number.
TEST(PortBindings, OnlyTheProgramsOwnChangesAreMadeOverTheFile) {
    const std::string x = "/dev/serial/by-id/x", y = "/dev/serial/by-id/y", z = "/dev/serial/by-id/z";
    struct Case {
        const char* what;
        // What turned before into after is applied to inFile. In the "moved" case x went from 1 to
        // 2, so 1 is removed, 2 is added and the file's own 5 stays. In the last case the removal
        // concerns x under 1, which the file no longer has, so x under 3 survives.
        TPortBindings inFile, before, after, expected;
    } cases[] = {
        {"nothing changed: the file's stay", {{1, x}, {5, y}}, {{1, x}}, {{1, x}}, {{1, x}, {5, y}}},
        {"a new binding beside another's", {{5, y}}, {}, {{1, x}}, {{1, x}, {5, y}}},
        {"moved to another number", {{1, x}, {5, y}}, {{1, x}}, {{2, x}}, {{2, x}, {5, y}}},
        {"let go", {{1, x}, {5, y}}, {{1, x}}, {}, {{5, y}}},
        {"the other's adapter taken here", {{5, y}}, {}, {{1, y}}, {{1, y}}},
        {"the other's number taken here", {{5, y}}, {}, {{5, z}}, {{5, z}}},
        {"let go here, bound again elsewhere meanwhile", {{3, x}}, {{1, x}}, {}, {{3, x}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WithOwnBindingChanges(c.inFile, c.before, c.after), c.expected) << c.what;
}

}  // namespace
}  // namespace kx
