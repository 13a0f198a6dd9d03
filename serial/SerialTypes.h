// The enumerations of the serial component (stored as one byte each).
#pragma once

#include <cstdint>

namespace kx {

enum eParity : std::uint8_t { paNone, PaOdd, paEven, paMark, paSpace };
enum eDataBits : std::uint8_t { d7bit, d8bit };
enum eStopBits : std::uint8_t { st1bit, st2bit };
enum eFlowControl : std::uint8_t { fcNone, fcRTS_CTS, fcDTR_DSR, fcXON_XOF };
enum eOpModes : std::uint8_t { rxNormal, rxMessage };
enum eNotifyErr : std::uint8_t { neDialog, neEvent, neNone };
enum eModemInSignal : std::uint8_t { miCTS, miDSR, miRLSD };
enum eModemOutSignal : std::uint8_t { moRTS, moDTR };

using sPorts = std::uint16_t;  // 1..256

}  // namespace kx
