// kxvaze-cli --port PORT download PROJECT.KXP: "Load Project", optionally
// "Switch Control" with its three positions, then "Download samples".
#include "CliCommands.h"
#include "CliProgress.h"
#include "CliSession.h"
#include "CliTrace.h"
#include "CliVerify.h"

#include <array>
#include <charconv>
#include <optional>
#include <ostream>
#include <string>

namespace kx::cli {

namespace {

struct TDownloadOptions {
    std::string Project;
    bool SwitchControl = false;
    std::optional<std::array<int, 3>> Positions;
    bool Verify = false;
    bool Trace = false;
};

// "P,N,Z": three whole percentages within the track bars' range.
std::optional<std::array<int, 3>> ParsePositions(const std::string& text) {
    std::array<int, 3> p{};
    const char* at = text.data();
    const char* const end = text.data() + text.size();
    for (int n = 0; n < 3; ++n) {
        if (n > 0) {
            if (at == end || *at != ',') return std::nullopt;
            ++at;
        }
        if (at != end && *at == '+') ++at;
        auto [next, ec] = std::from_chars(at, end, p[std::size_t(n)]);
        if (ec != std::errc() || p[std::size_t(n)] < -125 || p[std::size_t(n)] > 125) return std::nullopt;
        at = next;
    }
    if (at != end) return std::nullopt;
    return p;
}

// Reads the command's arguments; an exit code when they do not make sense.
int ParseDownload(const std::vector<std::string>& args, TDownloadOptions& o, std::ostream& err) {
    std::optional<std::string> positions;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--switch-control") {
            o.SwitchControl = true;
        } else if (a == "--verify") {
            o.Verify = true;
        } else if (a == "--trace") {
            o.Trace = true;
        } else if (a == "--positions") {
            if (i + 1 >= args.size()) {
                err << "download: --positions needs a value P,N,Z\n";
                return kExitUsage;
            }
            positions = args[++i];
        } else if (a.rfind("--positions=", 0) == 0) {
            positions = a.substr(12);
        } else if (a.size() > 1 && a[0] == '-') {
            err << "download: unknown option " << a << "\n";
            return kExitUsage;
        } else if (o.Project.empty()) {
            o.Project = a;
        } else {
            err << "download: unexpected argument \"" << a << "\"\n";
            return kExitUsage;
        }
    }
    if (o.Project.empty()) {
        err << "download: no project file given\n";
        return kExitUsage;
    }
    if (positions) {
        // The positions reach the module only in switch control.
        if (!o.SwitchControl) {
            err << "download: --positions needs --switch-control\n";
            return kExitUsage;
        }
        o.Positions = ParsePositions(*positions);
        if (!o.Positions) {
            err << "download: bad positions \"" << *positions
                << "\": three whole percentages from -125 to 125, as P,N,Z\n";
            return kExitBadArgument;
        }
    }
    return kExitOk;
}

}  // namespace

int RunDownload(const TCliArgs& args, TCliIO& io) {
    TDownloadOptions o;
    if (int rc = ParseDownload(args.Args, o, io.Err)) return rc;
    auto port = ParsePortArgument(*args.Port, io.Err);
    if (!port) return kExitBadArgument;

    TCliTrace trace(io.Err);  // outlives the session and its port
    TCliSession session(port);
    TMainForm& f = *session.Form;
    if (o.Trace) trace.Attach(*f.Serial1);
    if (int rc = session.SelectPort(io.Err)) return rc;
    TCliProgress progress(f, io.Err, [&trace] { trace.Flush(); });

    std::size_t mark = session.App.Messages.size();
    session.App.FileAnswers.assign(1, o.Project);
    f.Projektladen1.Click();
    if (auto e = ErrorShownSince(session.App, mark)) {
        trace.Flush();
        io.Err << *e << "\n" << "download: cannot load " << o.Project << "\n";
        return kExitBadArgument;
    }
    ReportNoticesSince(session.App, mark, io.Err);

    if (o.SwitchControl) {
        if (!f.SteuerSchalt.Enabled()) {
            trace.Flush();
            io.Err << "download: Switch Control is not available: the module gave no firmware text "
                      "(it reports \""
                   << f.FirmwareText << "\")\n";
            return kExitBadArgument;
        }
        f.SteuerSchalt.Click();
    }
    if (o.Positions)
        for (int n = 1; n <= 3; ++n) f.SwitchSlider(n)->SetPosition((*o.Positions)[std::size_t(n - 1)]);

    const TSentState sent = o.Verify ? CaptureSent(f) : TSentState{};
    mark = session.App.Messages.size();
    f.DownLoad.Click();
    if (auto e = ErrorShownSince(session.App, mark)) {
        trace.Flush();
        io.Err << *e << "\n";
        return kExitTransfer;
    }
    ReportNoticesSince(session.App, mark, io.Err);
    if (!o.Verify) return kExitOk;
    const auto failed = VerifyAgainstModule(f, session.App, sent);
    trace.Flush();
    if (failed) {
        io.Err << *failed << "\n";
        return kExitTransfer;
    }
    io.Out << "verified: the module holds what was sent\n";
    return kExitOk;
}

}  // namespace kx::cli
