// kxvaze-cli --port PORT upload PROJECT.KXP: "Upload all samples", then
// "Save Project" to the path.
#include "CliCommands.h"
#include "CliProgress.h"
#include "CliSession.h"
#include "CliTrace.h"

#include "files/FileNames.h"

#include <ostream>
#include <string>

namespace kx::cli {

int RunUpload(const TCliArgs& args, TCliIO& io) {
    std::string project;
    bool traceWanted = false;
    for (const std::string& a : args.Args) {
        if (a == "--trace") {
            traceWanted = true;
        } else if (a.size() > 1 && a[0] == '-') {
            io.Err << "upload: unknown option " << a << "\n";
            return kExitUsage;
        } else if (project.empty()) {
            project = a;
        } else {
            io.Err << "upload: unexpected argument \"" << a << "\"\n";
            return kExitUsage;
        }
    }
    if (project.empty()) {
        io.Err << "upload: no project file given\n";
        return kExitUsage;
    }
    auto port = ParsePortArgument(*args.Port, io.Err);
    if (!port) return kExitBadArgument;

    TCliTrace trace(io.Err);  // outlives the session and its port
    TCliSession session(port);
    TMainForm& f = *session.Form;
    if (traceWanted) trace.Attach(*f.Serial1);
    if (int rc = session.SelectPort(io.Err)) return rc;
    TCliProgress progress(f, io.Err, [&trace] { trace.Flush(); });

    std::size_t mark = session.App.Messages.size();
    f.MIUploadall.Click();
    if (auto e = ErrorShownSince(session.App, mark)) {
        trace.Flush();
        // An incomplete upload must not replace a good project file.
        io.Err << *e << "\n" << "upload: nothing saved\n";
        return kExitTransfer;
    }

    mark = session.App.Messages.size();
    session.App.FileAnswers.assign(1, project);
    f.Projektspeichern1.Click();
    if (auto e = ErrorShownSince(session.App, mark)) {
        trace.Flush();
        io.Err << *e << "\n" << "upload: cannot save " << project << "\n";
        return kExitBadArgument;
    }
    io.Out << "saved: " << WithDefaultExtension(project, ".KXP") << "\n";
    // The project file has no place for the switch positions.
    if (f.SteuerSchalt.Checked())
        io.Out << "switch positions: " << f.SwitchSlider(1)->Position() << "," << f.SwitchSlider(2)->Position() << ","
               << f.SwitchSlider(3)->Position() << "\n";
    return kExitOk;
}

}  // namespace kx::cli
