/*
 * Checks how BuildDeviceSettings turns a TDeviceSettingsInput into a filled settings block, with
 * no port involved. Every test sets just the inputs it is about and leaves the others at their
 * defaults, so those defaults are part of what is tested.
 */
#include "serial/DeviceSettings.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

TEST(DeviceSettings, FlowModesSetTheirOwnFlagsOnly) {
    struct Row {
        eFlowControl mode;
        bool cts, dsr, rtsHs, dtrHs, outX, inX;
    };
    const Row rows[] = {
        {fcNone, false, false, false, false, false, false},
        {fcRTS_CTS, true, false, true, false, false, false},
        {fcDTR_DSR, false, true, false, true, false, false},
        {fcXON_XOF, false, false, false, false, true, true},
    };
    // All six flags are compared for every mode, so a flag left on from another mode's handling is
    // caught too.
    for (const auto& r : rows) {
        SCOPED_TRACE(static_cast<int>(r.mode));
        TDeviceSettingsInput in;
        in.FlowMode = r.mode;
        auto d = BuildDeviceSettings(in);
        EXPECT_EQ(d.fOutxCtsFlow, r.cts);
        EXPECT_EQ(d.fOutxDsrFlow, r.dsr);
        EXPECT_EQ(d.fRtsHandshake, r.rtsHs);
        EXPECT_EQ(d.fDtrHandshake, r.dtrHs);
        EXPECT_EQ(d.fOutX, r.outX);
        EXPECT_EQ(d.fInX, r.inX);
    }
}

TEST(DeviceSettings, XonXoffLimitsAreAThirdOfTheReceiveQueue) {
    TDeviceSettingsInput in;
    in.FlowMode = fcXON_XOF;
    in.RxQueueSize = 1024;
    auto d = BuildDeviceSettings(in);
    // The division drops the remainder: 1024 / 3 = 341. Both limits get the same value.
    EXPECT_EQ(d.XonLim, 341);
    EXPECT_EQ(d.XoffLim, 341);
    EXPECT_EQ(d.XonChar, 0x11);
    EXPECT_EQ(d.XoffChar, 0x13);
    EXPECT_EQ(d.ErrorChar, '?');
}

TEST(DeviceSettings, ModuleLineSettings) {
    TDeviceSettingsInput in;
    in.Baudrate = 57600;
    in.DataBits = d8bit;
    in.CheckParity = false;
    auto d = BuildDeviceSettings(in);
    EXPECT_EQ(d.DCBlength, 28u);
    EXPECT_EQ(d.BaudRate, 57600u);
    EXPECT_EQ(d.ByteSize, 8);
    EXPECT_TRUE(d.fBinary);
    EXPECT_FALSE(d.fParity);
    // The default is 7 data bits, so a caller that needs 8 has to set DataBits itself.
    EXPECT_EQ(BuildDeviceSettings(TDeviceSettingsInput{}).ByteSize, 7);
}

}  // namespace
}  // namespace kx
