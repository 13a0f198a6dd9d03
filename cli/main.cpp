// kxvaze-cli: the program's commands without a window.
#include "CliArgs.h"
#include "CliCommandTypes.h"
#include "CliPrefixBuf.h"

#include "files/StaleTemporaries.h"
#include "platform/Version.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include <unistd.h>

namespace kx::cli {

int Main(int argc, char** argv) {
    TPrefixBuf prefixed(*std::cerr.rdbuf(), "kxvaze-cli: ");
    std::ostream err(&prefixed);
    TCliIO io{std::cout, err, std::cerr, ::isatty(STDERR_FILENO) == 1, STDERR_FILENO};

    const TParsedLine line = ParseCommandLine(std::vector<std::string>(argv, argv + argc));
    int rc = kExitOk;
    switch (line.Action) {
        case TParsedLine::TAction::Usage:
            err << line.Problem << "\n";
            io.Log << "Try 'kxvaze-cli " << (line.Command ? std::string(line.Command->Name) + " " : std::string())
                   << "--help'.\n";
            return kExitUsage;
        case TParsedLine::TAction::Help:
            std::cout << (line.Command ? CommandHelpText(*line.Command) : HelpText());
            break;
        case TParsedLine::TAction::CompletionTable:
            std::cout << CompletionTable();
            break;
        case TParsedLine::TAction::Version:
            std::cout << "kxvaze-cli " << kVersion << "\n";
            break;
        case TParsedLine::TAction::Run:
            // What a save killed here before left behind (each save also
            // clears its own folder).
            RemoveStaleTemporaries(".");
            rc = line.Command->Run(line.Args, io);
            break;
    }
    // Results that did not reach their file are a failure (a full disk, a
    // closed pipe).
    std::cout.flush();
    if (std::fflush(stdout) != 0 || std::ferror(stdout) || !std::cout) {
        const int why = errno;
        err << "cannot write the standard output: " << std::strerror(why ? why : EIO) << "\n";
        return rc != kExitOk ? rc : kExitBadArgument;
    }
    return rc;
}

}  // namespace kx::cli

int main(int argc, char** argv) { return kx::cli::Main(argc, argv); }
