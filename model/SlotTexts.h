// The time and size labels of a slot.
#pragma once

#include "SampleDesc.h"

#include <cstdint>
#include <string>

namespace kx {

// Playing time in whole milliseconds at the slot's rate (7812 or 15625 Hz),
// halves to even.
std::int64_t SlotMilliseconds(const SampleHeader& h);

// "10239B" below 10240 bytes, else kilobytes cut to one decimal after
// adding 51,2 bytes: "10,0kB", "10,1kB", "1024,0kB".
std::string SizeText(std::int64_t bytes);

// zeitCaption / groeCaption are the label prefixes as stored, spaces kept.
std::string SlotTimeLabel(const std::string& zeitCaption, const SampleHeader& h);
std::string SlotSizeLabel(const std::string& groeCaption, const SampleHeader& h);

// What a slot's picture shows, told to a screen reader: "Empty", or the
// length, the mode (as its button names it) and the rate: "1234 ms, 1 phase
// loop, 15625 Hz".
std::string SlotPictureDescription(const SampleHeader& h, const std::string& modeName);

}  // namespace kx
