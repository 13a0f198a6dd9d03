// kxvaze-cli ports: the COM items the port scan makes, with their devices;
// with --all, every device of the port table and why it cannot be opened.
#include "CliCommands.h"
#include "CliSession.h"

#include "serial/ComMap.h"
#include "serial/SerialErrors.h"

#include <cerrno>
#include <cstdlib>
#include <ostream>

namespace kx::cli {

namespace {
// Devices of the built-in table that do not exist are left out; entries of
// an override are all shown, so a mistyped path shows up.
void ListAll(std::ostream& out) {
    const bool overridden = std::getenv(kPortsEnvVar) != nullptr;
    for (const auto& e : ComPortTable()) {
        const int why = ProbeComDevice(e.Device);
        if (why == ENOENT && !overridden) continue;
        out << "COM" << e.Number << " " << e.Device << " " << (why == 0 ? std::string("available") : SerialErrorText(why))
            << "\n";
    }
}
}  // namespace

int RunPorts(const TCliArgs& args, TCliIO& io) {
    const bool all = args.Has("all");
    std::optional<TPortChoice> port;
    if (args.Port) {
        port = ParsePortArgument(*args.Port, io.Err);
        if (!port) return kExitBadArgument;
    }
    if (all) {
        if (port) {
            io.Err << "ports --all lists the whole table; it takes no --port\n";
            return kExitUsage;
        }
        ListAll(io.Out);
        return kExitOk;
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
