// The device-settings and time-outs records the component builds from its
// properties, kept apart from the operating system so they can be checked.
#pragma once

#include "SerialTypes.h"

#include <array>
#include <cstdint>

namespace kx {

struct TDeviceSettings {
    std::uint32_t DCBlength = 28;
    std::uint32_t BaudRate = 0;
    bool fBinary = true;
    bool fParity = false;        // parity checking of received bytes
    bool fOutxCtsFlow = false;   // output held while CTS is low
    bool fOutxDsrFlow = false;   // output held while DSR is low
    bool fDtrHandshake = false;  // DTR driven by the receiver
    bool fRtsHandshake = false;  // RTS driven by the receiver
    bool fOutX = false;          // XON/XOFF on output
    bool fInX = false;           // XON/XOFF on input
    std::uint16_t XonLim = 0;
    std::uint16_t XoffLim = 0;
    std::uint8_t ByteSize = 7;
    eParity Parity = paNone;
    eStopBits StopBits = st1bit;
    std::uint8_t XonChar = 0x11;
    std::uint8_t XoffChar = 0x13;
    std::uint8_t ErrorChar = 0x3F;  // not enabled
    std::uint8_t EofChar = 0;
    std::uint8_t EvtChar = 0;
};

struct TDeviceSettingsInput {
    std::int32_t Baudrate = 9600;
    eParity Parity = paNone;
    eDataBits DataBits = d7bit;
    eStopBits StopBits = st1bit;
    eFlowControl FlowMode = fcNone;
    bool CheckParity = true;
    std::uint16_t RxQueueSize = 1024;
};

TDeviceSettings BuildDeviceSettings(const TDeviceSettingsInput& in);

// Reads return at once with what has arrived; a write time-out is set only
// with flow control (0 = none).
struct TPortTimeouts {
    std::uint32_t ReadIntervalTimeout = 0;
    std::uint32_t ReadTotalTimeoutMultiplier = 0;
    std::uint32_t ReadTotalTimeoutConstant = 0;
    std::uint32_t WriteTotalTimeoutMultiplier = 0;
    std::uint32_t WriteTotalTimeoutConstant = 0;
};

struct TQueueStatus {
    std::uint32_t cbInQue = 0;
    std::uint32_t cbOutQue = 0;
};

// The terminal settings found at open, put back at close. Opaque here so that
// no terminal header leaks out of the POSIX file.
struct TSavedPortState {
    bool Valid = false;
    // This program made the line exclusive, so closing may end it; an
    // exclusivity someone else set is never cleared.
    bool ExclusiveSet = false;
    // This program asked the driver for low latency, which outlives a close.
    bool LowLatencySet = false;
    alignas(8) std::array<unsigned char, 64> Raw{};
};

}  // namespace kx
