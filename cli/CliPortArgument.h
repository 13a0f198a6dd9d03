// The --port value of the commands; the parser is the window's too.
#pragma once

#include "serial/PortArgument.h"

#include <iosfwd>
#include <optional>
#include <string>

namespace kx::cli {

using kx::ParsePortArgument;
using kx::TPortChoice;
// The same; a value that is no port is named on err.
std::optional<TPortChoice> ParsePortArgument(const std::string& text, std::ostream& err);

}  // namespace kx::cli
