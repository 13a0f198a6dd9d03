// kxvaze-cli: the program's commands without a window.
#include "CliCommand.h"

#include <cstring>
#include <iostream>
#include <sstream>

namespace kx::cli {
namespace {

std::string HelpText() {
    std::ostringstream h;
    h << "Usage: kxvaze-cli [--port PORT] COMMAND [ARGUMENTS]\n"
         "       kxvaze-cli --help\n"
         "\n"
         "Talks to a KX+ sound module on a serial port, as the KX+Vaze window does.\n"
         "\n"
         "Commands:\n";
    for (const auto& c : CliCommands()) {
        h << "  " << c.Synopsis << "\n";
        std::istringstream lines(c.Help);
        for (std::string line; std::getline(lines, line);) h << "      " << line << "\n";
    }
    h << "\n"
         "Options:\n"
         "  --port PORT   the module's port: COM<n> or <n> (1..256) as in the COM menu,\n"
         "                or a device path such as /dev/ttyUSB0 (used as COM1 for this run)\n"
         "  --help        this text\n"
         "\n"
         "Port numbers name devices through this table:\n"
         "  COM1..COM32    /dev/ttyUSB0..31   (USB-serial adapters)\n"
         "  COM33..COM64   /dev/ttyACM0..31\n"
         "  COM65..COM256  /dev/ttyS0..191\n"
         "The environment variable KXVAZE_PORTS (\"3=/dev/pts/4,7=/dev/pts/5\") replaces\n"
         "the whole table.\n"
         "\n"
         "Exit status:\n"
         "  0  success\n"
         "  1  usage error (unknown command or option, missing argument)\n"
         "  2  bad argument or invalid file\n"
         "  3  no such port, or no module answering on it\n"
         "  4  transfer error\n";
    return h.str();
}

int Usage(const std::string& problem) {
    std::cerr << "kxvaze-cli: " << problem << "\n" << "Try 'kxvaze-cli --help'.\n";
    return kExitUsage;
}

}  // namespace

int Main(int argc, char** argv) {
    TCliArgs args;
    const TCliCommand* command = nullptr;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::cout << HelpText();
            return kExitOk;
        }
        if (command) {
            args.Args.push_back(a);
            continue;
        }
        if (a == "--port") {
            if (i + 1 >= argc) return Usage("--port needs a value");
            args.Port = argv[++i];
        } else if (a.rfind("--port=", 0) == 0) {
            args.Port = a.substr(7);
        } else if (!a.empty() && a[0] == '-') {
            return Usage("unknown option " + a);
        } else {
            for (const auto& c : CliCommands())
                if (a == c.Name) command = &c;
            if (!command) return Usage("unknown command \"" + a + "\"");
        }
    }
    if (!command) return Usage("no command given");
    if (command->NeedsPort && !args.Port) return Usage(std::string(command->Name) + " needs --port PORT");
    TCliIO io{std::cout, std::cerr};
    return command->Run(args, io);
}

}  // namespace kx::cli

int main(int argc, char** argv) { return kx::cli::Main(argc, argv); }
