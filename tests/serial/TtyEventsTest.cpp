/*
 * Checks how udev properties become serial-line events: maps from a recording or written by hand
 * go through DecodeTtyEvent, whose empty result means that the event is dropped. The live monitor
 * is only checked for having a descriptor.
 */
#include "serial/TtyEvents.h"

#include "RecordedTtyEvents.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace kx {
namespace {

TEST(TtyEvents, RecordedEventsKeepOnlySerialLinesComingAndGoing) {
    auto recorded = test::ParseRecordedEvents(test::kRecordedTtyEvents);
    ASSERT_EQ(recorded.size(), 6u);
    std::vector<TTtyEvent> events;
    for (const auto& props : recorded)
        if (auto e = DecodeTtyEvent(props)) events.push_back(*e);
    // Kept are ttyUSB0 and ttyACM0 added and ttyUSB0 removed; the interface binding, the tty7
    // change and ttyprintk fall out.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].Action, TTtyAction::Added);
    EXPECT_EQ(events[0].Device, "/dev/ttyUSB0");
    EXPECT_EQ(events[0].ById, "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    EXPECT_EQ(events[1].Device, "/dev/ttyACM0");
    EXPECT_EQ(events[1].ById, "/dev/serial/by-id/usb-Arduino__www.arduino.cc__Uno_85739313137351F06191-if00");
    EXPECT_EQ(events[2].Action, TTtyAction::Removed);
    EXPECT_EQ(events[2].Device, "/dev/ttyUSB0");
    EXPECT_EQ(events[2].ById, events[0].ById) << "the same adapter is known by the same name";
}

TEST(TtyEvents, ABareKernelNameGetsItsFolder) {
    auto e = DecodeTtyEvent({{"ACTION", "add"},
                             {"SUBSYSTEM", "tty"},
                             {"DEVPATH", "/devices/platform/serial8250/tty/ttyS4"},
                             {"DEVNAME", "ttyS4"}});
    ASSERT_TRUE(e);
    // The bare "ttyS4" gains "/dev/", and without DEVLINKS the by-id name stays empty.
    EXPECT_EQ(e->Device, "/dev/ttyS4");
    EXPECT_EQ(e->ById, "");
}

// Events cannot be made here without plugging a device; where udev runs the
// monitor at least listens (in a container without udev it does not).
TEST(TtyEvents, TheMonitorListensWhereUdevRuns) {
    // The control socket exists only where udev runs, so its absence skips the test instead of
    // failing it.
    if (::access("/run/udev/control", F_OK) != 0) GTEST_SKIP() << "udev does not run on this machine";
    auto monitor = MakeUdevTtyMonitor();
    ASSERT_TRUE(monitor);
    EXPECT_GE(monitor->Fd(), 0);
}

}  // namespace
}  // namespace kx
