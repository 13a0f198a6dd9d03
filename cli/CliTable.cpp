#include "CliCommands.h"

namespace kx::cli {

const std::vector<TCliCommand>& CliCommands() {
    static const std::vector<TCliCommand> commands = {
        {"ports", "ports [--all]",
         "List the ports where a device could be opened: one line \"COM<n> <device>\" each\n"
         "(at most 8, as the COM menu). With --all: every device of the port table and\n"
         "whether it can be opened (\"available\", or why not: busy, permission denied, ...).",
         false, RunPorts},
        {"identify", "--port PORT identify",
         "Choose PORT as the COM menu does and detect the module; prints its memory size,\n"
         "block size and firmware text.",
         true, RunIdentify},
        {"convert", "convert INPUT OUTPUT.wav [--rate 15625|7812] [--normalize]",
         "Turn a sound file (WAV of any depth and channel count, FLAC, OGG) into the module's\n"
         "format: 8-bit mono at 15625 Hz (default) or 7812 Hz, channels mixed down, resampled;\n"
         "--normalize brings the loudest sample to full scale.",
         false, RunConvert},
    };
    return commands;
}

}  // namespace kx::cli
