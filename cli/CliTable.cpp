#include "CliCommands.h"

namespace kx::cli {

const std::vector<TCliCommand>& CliCommands() {
    static const std::vector<TCliCommand> commands = {
        {"ports", "ports", "List the ports where a device could be opened: one line \"COM<n> <device>\" each (at most 8).",
         false, RunPorts},
        {"identify", "--port PORT identify",
         "Choose PORT as the COM menu does and detect the module; prints its memory size,\n"
         "block size and firmware text.",
         true, RunIdentify},
    };
    return commands;
}

}  // namespace kx::cli
