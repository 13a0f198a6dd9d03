// Runs the built kxvaze-cli with arguments and a port table; collects its
// exit status and what it printed.
#pragma once

#include <csignal>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kx::test {

struct CliResult {
    int ExitCode = -1;    // -1: ended by a signal
    int TermSignal = 0;   // the signal that ended it, 0 when it exited
    std::string Out;
    std::string Err;
};

struct CliRunOptions {
    bool ErrOnTerminal = false;       // the error output is a pseudo-terminal
    int TerminalColumns = 0;          // its width, when not 0
    // With InterruptWhen: the terminal's width changes to this before the
    // signals are sent (a SIGWINCH among them tells the program).
    int ResizeColumns = 0;
    // Signals once this holds; it is given the error output so far.
    std::function<bool(const std::string&)> InterruptWhen = nullptr;
    // Sent in turn, each once the one before has been taken by the program.
    std::vector<int> Signals = {SIGINT};
    // Called with the program's process id once it runs.
    std::function<void(int pid)> OnStarted = nullptr;
};

// ports: the KXVAZE_PORTS value for the run (always set, so the machine's
// own serial devices are never touched).
CliResult RunCli(const std::vector<std::string>& args, const std::string& ports,
                 const CliRunOptions& options = {});

// Runs any program (argv[0] a path); without ports, KXVAZE_PORTS is taken
// out of its environment and the built-in table is in effect.
CliResult RunProgram(const std::vector<std::string>& argv, const std::optional<std::string>& ports,
                     const CliRunOptions& options = {});

}  // namespace kx::test
