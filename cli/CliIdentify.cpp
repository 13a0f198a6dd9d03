// kxvaze-cli --port PORT identify: what choosing the port's COM item does.
#include "CliEntryPoints.h"
#include "CliSession.h"

#include <ostream>
#include <string>

namespace kx::cli {

namespace {

// The text less the bytes a terminal would act on (C0, DEL and C1 codes):
// what the module sends is not trusted to be plain text.
std::string WithoutControlBytes(const std::string& text) {
    std::string out;
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && !(b >= 0x7F && b <= 0x9F)) out.push_back(c);
    }
    return out;
}

}  // namespace

int RunIdentify(const TCliArgs& args, TCliIO& io) {
    auto port = ParsePortArgument(*args.Port, io.Err);
    if (!port) return kExitBadArgument;
    TCliSession session(port);
    if (int rc = session.SelectPort(io.Err)) return rc;
    const TMainForm& f = *session.Form;
    io.Out << "memory: " << f.ReportedMemorySize << "\n";
    io.Out << "block: " << f.BlockSize << "\n";
    io.Out << "firmware: " << WithoutControlBytes(f.FirmwareText) << "\n";
    return kExitOk;
}

}  // namespace kx::cli
