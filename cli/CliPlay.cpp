// kxvaze-cli --port PORT play SLOT [--seconds S]: the module plays a slot
// for a while, as a held test button would.
#include "CliEntryPoints.h"
#include "CliSession.h"

#include "link/Commands.h"
#include "serial/Quorlan_Serial2.h"
#include "model/SlotNames.h"

#include <charconv>
#include <cmath>
#include <ostream>

namespace kx::cli {

namespace {

// Seconds from 0 to an hour, decimals allowed.
std::optional<double> ParseSeconds(const std::string& text) {
    double v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v) || v < 0 || v > 3600)
        return std::nullopt;
    return v;
}

// Writes a test command and waits for the module's answer; true when it came.
bool Exchange(TMainForm& f, std::uint8_t command) {
    f.RxFlag = false;
    f.Serial1->WriteByte(command);
    return !f.WaitForAnyByte(5000);
}

}  // namespace

int RunPlay(const TCliArgs& args, TCliIO& io) {
    const int slot = SlotNumber(args.Args.at(0));
    if (slot == 0) {
        io.Err << "play: bad slot \"" << args.Args.at(0) << "\" (A1, A2, B1, B2 or A3)\n";
        return kExitBadArgument;
    }
    double seconds = 2;
    if (auto text = args.Value("seconds")) {
        auto s = ParseSeconds(*text);
        if (!s) {
            io.Err << "play: bad --seconds \"" << *text << "\" (0 to 3600)\n";
            return kExitBadArgument;
        }
        seconds = *s;
    }
    auto port = ParsePortArgument(*args.Port, io.Err);
    if (!port) return kExitBadArgument;

    TCliSession session(port);
    if (int rc = session.SelectPort(io.Err)) return rc;
    TMainForm& f = *session.Form;

    // As with the window's test buttons, a missing answer is no failure: the
    // module may play and stop without one.
    auto warnIfSilent = [&](bool answered, const char* what) {
        if (!answered) io.Err << "play: warning: the module did not answer the " << what << " command\n";
    };
    // A port that went away ends the command at once, as it ends a transfer.
    auto portGone = [&] {
        io.Err << f.PortGoneText << "\n" << "play: " << SlotName(slot) << " was not stopped by this command\n";
        return kExitTransfer;
    };
    const bool answered = Exchange(f, *TestPlay(slot));
    if (f.PortGone) return portGone();
    warnIfSilent(answered || session.Interrupted(), "play");
    io.Out << "playing " << SlotName(slot) << "\n";
    if (!session.Interrupted())
        session.App.RunUntil([&] { return session.Interrupted() || f.PortGone; },
                             unsigned(std::lround(seconds * 1000)));
    if (f.PortGone) return portGone();
    {
        // Interrupted or not, the module stops playing, and its answer is
        // waited for as usual.
        TCliInterrupt::TLetExchangesFinish finish(*session.Interrupt);
        const bool stopped = Exchange(f, *TestStop(slot));
        if (f.PortGone) return portGone();
        warnIfSilent(stopped, "stop");
    }
    io.Out << "stopped " << SlotName(slot) << "\n";
    if (session.Interrupted()) return session.InterruptedExit(io.Err, " while playing");
    return kExitOk;
}

}  // namespace kx::cli
