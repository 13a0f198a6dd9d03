// What every kxvaze-cli command shares: its arguments, its exit codes and
// its entry in the command table (CliCommandTable.cpp).
#pragma once

#include <iosfwd>
#include <map>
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
    kExitInterrupted = 130, // Ctrl-C, as a shell reports SIGINT
};

// How much a command tells besides its result.
enum class TVerbosity { Quiet, Normal, Verbose };

// The command line, parsed.
struct TCliArgs {
    std::optional<std::string> Port;              // --port PORT
    std::vector<std::string> Args;                // the command's operands
    std::map<std::string, std::string> Options;   // the command's options by long name; "" for a flag
    TVerbosity Verbosity = TVerbosity::Normal;

    bool Has(const std::string& name) const { return Options.count(name) != 0; }
    std::optional<std::string> Value(const std::string& name) const {
        auto it = Options.find(name);
        if (it == Options.end()) return std::nullopt;
        return it->second;
    }
};

struct TCliIO {
    std::ostream& Out;  // results
    std::ostream& Err;  // errors: every line gets the program's prefix
    std::ostream& Log;  // progress, notices and traces, unprefixed
    bool LogIsTerminal = false;
    int LogFd = -1;  // Log's descriptor, for the terminal's width
};

using TCliRun = int (*)(const TCliArgs& args, TCliIO& io);

struct TCliOption {
    const char* Name;       // long name without "--"
    const char* ValueName;  // nullptr for a flag
    const char* Help;
    const char* Choices = nullptr;  // the values it takes, "15625|7812"; nullptr: any
};

struct TCliCommand {
    const char* Name;
    const char* Synopsis;  // "ports", "--port PORT identify"
    const char* Help;      // one or a few lines, shown by --help
    bool NeedsPort;        // --port is required
    TCliRun Run;
    std::vector<TCliOption> Options = {};
    int MinOperands = 0;
    int MaxOperands = 0;
    const char* OperandName = "";  // named when one is missing
    // What each operand is, for the shell completions: "slot", "file" (any
    // file) or the extensions of the files it takes ("KXP|KXS", "wav").
    std::vector<const char*> Operands = {};
};

// The commands, in the order --help lists them.
const std::vector<TCliCommand>& CliCommands();

}  // namespace kx::cli
