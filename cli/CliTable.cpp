/*
 * Holds the one table of the tool's commands: each row pairs the words that select a command with
 * its help text and the function that runs it. A reader gets the table by reference and can both
 * print help from a row and call its handler, so help and behaviour come from the same entry.
 * Nothing here runs a command or opens a port.
 */
#include "CliCommands.h"

namespace kx::cli {

// Returns a reference to one shared table, so a pointer to a row stays good while the program
// runs; the const element type keeps callers from changing it.
const std::vector<TCliCommand>& CliCommands() {
    // Built on the first call and kept afterwards. The rows are filled by position: name,
    // synopsis, help text, a flag, handler. The flag is true in exactly those rows whose synopsis
    // starts with "--port PORT", so a new command must keep the two in step.
    static const std::vector<TCliCommand> commands = {
        {"ports", "ports [--all]",
         "List the serial ports as the COM menu does, without opening any: one line\n"
         "\"COM<n> <device> [vendor model (serial)] [/dev/serial/by-id/...]\" each (at most 8).\n"
         "Ports this user may not open go to the error output with the reason. With --all:\n"
         "every device of the port table and whether it can be used (\"available\", or why\n"
         "not: no UART behind it, permission denied, busy, ...).",
         false, RunPorts},
        {"identify", "--port PORT identify",
         "Choose PORT as the COM menu does and detect the module; prints its memory size,\n"
         "block size and firmware text.",
         true, RunIdentify},
        {"play", "--port PORT play SLOT [--seconds S]", "Detect the module, make it play SLOT (A1, A2, B1, B2, A3) for S seconds (default 2), then stop it.", true, RunPlay},
        {"convert", "convert INPUT OUTPUT.wav [--rate 15625|7812] [--normalize]",
         "Turn a sound file (WAV of any depth and channel count, FLAC, OGG) into the module's\n"
         "format: 8-bit mono at 15625 Hz (default) or 7812 Hz, channels mixed down, resampled;\n"
         "--normalize brings the loudest sample to full scale.",
         false, RunConvert},
        {"render", "render PROJECT.KXP|SAMPLE.KXS SLOT OUT.wav [--loops N]",
         "Write what \"Play on PC\" plays for SLOT (A1, A2, B1, B2, A3) of the project or sample\n"
         "as a WAV file at the slot's rate: phase 1, the loop N times (default 1), phase 3.\n"
         "A sample is loaded into SLOT as \"Load sample\" does.",
         false, RunRender},
        {"download", "--port PORT download PROJECT.KXP [--switch-control] [--positions P,N,Z] [--verify] [--trace]",
         "Load the project as \"Load Project\" does and send it as \"Download samples\" does.\n"
         "--switch-control chooses \"Switch Control\" first (the module must report a firmware\n"
         "text); --positions sets its three switch positions in percent, -125..125 (default\n"
         "0,0,0). --verify reads every slot back and names the first byte that differs.\n"
         "--trace writes every byte sent (->) and received (<-) to the error output.",
         true, RunDownload},
        {"upload", "--port PORT upload PROJECT.KXP [--trace]",
         "\"Upload all samples\", then \"Save Project\" to PROJECT.KXP. In switch control the\n"
         "three switch positions, which a project does not hold, are printed.",
         true, RunUpload},
    };
    return commands;
}

}  // namespace kx::cli
