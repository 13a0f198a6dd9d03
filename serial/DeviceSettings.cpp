/*
 * Translates the component's port properties into a settings record without touching the operating
 * system; fields not set here keep the record's defaults.
 */
#include "DeviceSettings.h"

namespace kx {

TDeviceSettings BuildDeviceSettings(const TDeviceSettingsInput& in) {
    TDeviceSettings d;
    d.BaudRate = static_cast<std::uint32_t>(in.Baudrate);
    d.fBinary = true;
    d.fParity = in.CheckParity;
    switch (in.FlowMode) {
    case fcRTS_CTS:
        d.fOutxCtsFlow = true;
        d.fRtsHandshake = true;
        break;
    case fcDTR_DSR:
        d.fOutxDsrFlow = true;
        d.fDtrHandshake = true;
        break;
    case fcXON_XOF:
        d.fOutX = true;
        d.fInX = true;
        break;
    case fcNone:
        break;
    }
    // Integer division: a queue of 1024 gives 341 for both limits.
    d.XonLim = static_cast<std::uint16_t>(in.RxQueueSize / 3);
    d.XoffLim = static_cast<std::uint16_t>(in.RxQueueSize / 3);
    // Any value other than d8bit becomes seven bits.
    d.ByteSize = in.DataBits == d8bit ? 8 : 7;
    d.Parity = in.Parity;
    d.StopBits = in.StopBits;
    return d;
}

}  // namespace kx
