// kxvaze-cli ports: the COM items the port scan makes, with their devices.
#include "CliCommands.h"
#include "CliSession.h"

#include "serial/ComMap.h"

#include <cstdlib>
#include <ostream>

namespace kx::cli {

int RunPorts(const TCliArgs& args, TCliIO& io) {
    if (!args.Args.empty()) {
        io.Err << "ports: unexpected argument \"" << args.Args.front() << "\"\n";
        return kExitUsage;
    }
    std::optional<TPortChoice> port;
    if (args.Port) {
        port = ParsePortArgument(*args.Port);
        if (!port) {
            io.Err << "bad port \"" << *args.Port << "\"\n";
            return kExitBadArgument;
        }
    }
    TCliSession session(port);
    TMainForm& f = *session.Form;
    for (int i = 3; i < f.MCOM.Count(); ++i) {
        const std::string& caption = f.MCOM.Items(i)->Caption();
        io.Out << caption << " " << ComPortDevice(std::atoi(caption.c_str() + 3)) << "\n";
    }
    return kExitOk;
}

}  // namespace kx::cli
