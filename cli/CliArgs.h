// The one parser of kxvaze-cli's command line (getopt_long): global options
// before or after the command, --opt=value and --opt value, "--" ends the
// options.
#pragma once

#include "CliCommandTypes.h"

#include <string>
#include <vector>

namespace kx::cli {

struct TParsedLine {
    enum class TAction { Run, Help, Version, Usage, CompletionTable };
    TAction Action = TAction::Usage;
    const TCliCommand* Command = nullptr;  // Run; Help of one command
    TCliArgs Args;
    std::string Problem;  // Usage: what is wrong
};

// argv as main gets it (argv[0] is the program).
TParsedLine ParseCommandLine(const std::vector<std::string>& argv);

// --help: every command, the options, the port table and the exit codes.
std::string HelpText();
// COMMAND --help: that command's usage and options.
std::string CommandHelpText(const TCliCommand& command);

// --completion-table, which the shell completions ask for instead of keeping
// copies: a line of the options every command takes, "- --port=@port
// --quiet ... -q -v -h", then a line a command: its name, its options
// ("--rate=15625|7812": a value from these; "--seconds=": any value;
// "--all": a flag), and what each operand is (TCliCommand::Operands).
std::string CompletionTable();

}  // namespace kx::cli
