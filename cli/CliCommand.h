// What every kxvaze-cli command shares: its arguments, its exit codes and
// its entry in the dispatch table (CliTable.cpp).
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace kx::cli {

enum ExitCode : int {
    kExitOk = 0,
    kExitUsage = 1,         // unknown command or option, missing argument
    kExitBadArgument = 2,   // a bad argument value or an invalid file
    kExitNoModule = 3,      // no such port, or no module answering on it
    kExitTransfer = 4,      // a transfer with the module failed
};

// The command line after the global options.
struct TCliArgs {
    std::optional<std::string> Port;  // --port PORT
    std::vector<std::string> Args;    // what follows the command name
};

struct TCliIO {
    std::ostream& Out;
    std::ostream& Err;
};

using TCliRun = int (*)(const TCliArgs& args, TCliIO& io);

struct TCliCommand {
    const char* Name;
    const char* Synopsis;  // "ports", "--port PORT identify"
    const char* Help;      // one or a few lines, shown by --help
    bool NeedsPort;        // --port is required
    TCliRun Run;
};

// The commands, in the order --help lists them.
const std::vector<TCliCommand>& CliCommands();

}  // namespace kx::cli
