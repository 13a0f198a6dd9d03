// kxvaze-cli --port PORT identify: what choosing the port's COM item does.
#include "CliCommands.h"
#include "CliSession.h"

#include <ostream>

namespace kx::cli {

int RunIdentify(const TCliArgs& args, TCliIO& io) {
    auto port = ParsePortArgument(*args.Port, io.Err);
    if (!port) return kExitBadArgument;
    TCliSession session(port);
    if (int rc = session.SelectPort(io.Err)) return rc;
    const TMainForm& f = *session.Form;
    io.Out << "memory: " << f.ReportedMemorySize << "\n";
    io.Out << "block: " << f.BlockSize << "\n";
    io.Out << "firmware: " << f.FirmwareText << "\n";
    return kExitOk;
}

}  // namespace kx::cli
