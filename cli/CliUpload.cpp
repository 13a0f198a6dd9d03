// kxvaze-cli --port PORT upload PROJECT.KXP: "Upload all samples", then
// "Save Project" to the path.
#include "CliDialogTexts.h"
#include "CliEntryPoints.h"
#include "CliFiles.h"
#include "CliProgress.h"
#include "CliSession.h"
#include "CliTrace.h"

#include "files/FileWrite.h"

#include <ostream>
#include <string>

namespace kx::cli {

int RunUpload(const TCliArgs& args, TCliIO& io) {
    const std::string project = args.Args.at(0);
    const bool traceWanted = args.Has("trace");
    auto port = ParsePortArgument(*args.Port, io.Err);
    if (!port) return kExitBadArgument;
    // A file that cannot be written is found out before anything is sent:
    // the upload would be lost at the end.
    const std::string saved = SaveName(project, ".KXP");
    if (auto problem = WriteProblem(saved)) {
        io.Err << "upload: " << *problem << "\n";
        return kExitBadArgument;
    }

    TCliTrace trace(io.Log);  // outlives the session and its port
    TCliSession session(port);
    TMainForm& f = *session.Form;
    if (traceWanted) trace.Attach(*f.Serial1);
    if (int rc = session.SelectPort(io.Err)) return rc;
    TCliProgress progress(f, io, args.Verbosity, io.LogIsTerminal && !traceWanted, [&trace] { trace.Flush(); });

    std::size_t mark = session.App.Messages.size();
    {
        TCliInterrupt::TLetExchangesFinish finish(*session.Interrupt);
        f.MIUploadall.Click();
        progress.EndLine();
    }
    if (session.Interrupt->TransferStopped()) {
        trace.Flush();
        return session.InterruptedExit(io.Err, ": the upload stopped after the block under way; nothing saved");
    }
    if (auto e = ErrorShownSince(session.App, mark)) {
        trace.Flush();
        // An incomplete upload must not replace a good project file.
        io.Err << *e << "\n" << "upload: nothing saved\n";
        return kExitTransfer;
    }

    // A signal from here on waits for the save: the upload is complete, and
    // a save cut short would leave neither the old file nor the new one.
    mark = session.App.Messages.size();
    session.App.FileAnswers.assign(1, project);
    f.Projektspeichern1.Click();
    if (auto e = ErrorShownSince(session.App, mark)) {
        trace.Flush();
        io.Err << WithSystemReason(f, *e) << "\n" << "upload: cannot save " << saved << "\n";
        return kExitBadArgument;
    }
    io.Out << "saved: " << saved << "\n";
    // The project file has no place for the switch positions.
    if (f.SteuerSchalt.Checked())
        io.Out << "switch positions: " << f.SwitchSlider(1)->Position() << "," << f.SwitchSlider(2)->Position() << ","
               << f.SwitchSlider(3)->Position() << "\n";
    return kExitOk;
}

}  // namespace kx::cli
