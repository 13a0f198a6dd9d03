// The text shown for a refused file command, built from the caption of the
// message's item exactly as stored.
#pragma once

#include "FileError.h"

#include <string>
#include <string_view>

namespace kx {

// Fehler1: caption, " ", the error number, then " (", the detail, ")"
// when there is one. Fehler2 with a detail: the caption without its
// trailing blanks, " (", the detail, ")". Rate1: caption, " ", the rate,
// "Sps!". Gross1: caption, " ", the size, " bytes (limit ", the limit,
// " bytes)". Any other message: the caption alone.
std::string FileMessageText(std::string_view caption, const FileError& e);

}  // namespace kx
