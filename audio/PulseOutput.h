// The audio output through the desktop's sound server (PulseAudio, or
// PipeWire's PulseAudio service), with libpulse's threaded main loop.
#pragma once

#include "AudioOutput.h"

namespace kx {

std::unique_ptr<TAudioOutput> MakePulseOutput();

}  // namespace kx
