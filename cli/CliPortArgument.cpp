/*
 * Wraps the shared port parser for the commands, adding an error line when the text names no port.
 */
#include "CliPortArgument.h"

#include "CliCommandTypes.h"

#include <ostream>

namespace kx::cli {

static_assert(kBadPortExitCode == kExitBadArgument);

std::optional<TPortChoice> ParsePortArgument(const std::string& text, std::ostream& err) {
    auto port = kx::ParsePortArgument(text);
    if (!port) err << BadPortText(text) << "\n";
    return port;
}

}  // namespace kx::cli
