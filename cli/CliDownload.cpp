// kxvaze-cli --port PORT download PROJECT.KXP: "Load Project", optionally
// "Switch Control" with its three positions, then "Download samples".
#include "CliDialogTexts.h"
#include "CliEntryPoints.h"
#include "CliFiles.h"
#include "CliProgress.h"
#include "CliSession.h"
#include "CliTrace.h"
#include "CliVerify.h"
#include "link/DownloadPlan.h"
#include "model/SlotNames.h"

#include <array>
#include <charconv>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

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

// Reads the command's options; an exit code when they do not make sense.
int ReadOptions(const TCliArgs& args, TDownloadOptions& o, std::ostream& err) {
    o.Project = args.Args.at(0);
    o.SwitchControl = args.Has("switch-control");
    o.Verify = args.Has("verify");
    o.Trace = args.Has("trace");
    if (auto positions = args.Value("positions")) {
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

// kExitBadArgument, after saying which slot, when the module found cannot
// hold every slot whole.
int RefuseWhatDoesNotFit(const TMainForm& f, const std::string& project, std::ostream& err) {
    const std::array<SampleHeader, kSlotCount> headers = SlotHeadersOf(f.Slots);
    const std::vector<SlotPlace> places = PlaceSlots(headers, f.BlockSize, f.ModuleMemorySize);
    const SlotThatDoesNotFit cut = FirstSlotCut(places);
    if (cut.Slot == 0) return kExitOk;
    // The figure the window's gauge shows, so that both tell the same.
    err << "download: " << project << " does not fit the module found: slot " << SlotName(cut.Slot) << " ("
        << headers[std::size_t(cut.Slot - 1)].TotalLen << " bytes from byte " << cut.Start
        << ") passes the end of its " << f.ModuleMemorySize << " bytes of memory, the slots taking "
        << MemoryTaken(places, f.BlockSize, f.ModuleMemorySize) << "; nothing was sent\n";
    return kExitBadArgument;
}

}  // namespace

int RunDownload(const TCliArgs& args, TCliIO& io) {
    TDownloadOptions o;
    if (int rc = ReadOptions(args, o, io.Err)) return rc;
    auto port = ParsePortArgument(*args.Port, io.Err);
    if (!port) return kExitBadArgument;

    TCliTrace trace(io.Log);  // outlives the session and its port
    TCliSession session(port);
    TMainForm& f = *session.Form;
    const bool quiet = args.Verbosity == TVerbosity::Quiet;
    if (auto problem = ReadProblem(DialogFileName(o.Project, f.OpenDialog1.DefaultExt))) {
        io.Err << "download: " << *problem << "\n";
        return kExitBadArgument;
    }

    // The project is read before the module is looked for: a bad file is
    // the user's to mend whether a module is attached or not.
    std::size_t mark = session.App.Messages.size();
    if (auto e = session.Load(TLoadAs::Project, o.Project)) {
        io.Err << WithSystemReason(*e) << "\n"
               << "download: " << o.Project << " is not a project that can be loaded\n";
        return kExitBadArgument;
    }
    // Whether the project fits is known once the module has said its size.
    const std::string memoryFull(ProgramText("Mem2"));
    std::erase_if(session.App.Messages, [&](const TMessageBox& m) { return m.Text == memoryFull; });
    if (!quiet) ReportNoticesSince(session.App, mark, io.Log);

    if (o.Trace) trace.Attach(*f.Serial1);
    if (int rc = session.SelectPort(io.Err)) return rc;
    mark = session.App.Messages.size();
    f.ShowMemoryUsage();
    if (!quiet) ReportNoticesSince(session.App, mark, io.Log);
    // The window cuts a download at the memory end; a command line user is
    // told before anything is sent, and the module keeps what it held.
    if (int rc = RefuseWhatDoesNotFit(f, o.Project, io.Err)) {
        trace.Flush();
        return rc;
    }
    TCliProgress progress(f, io, args.Verbosity, io.LogIsTerminal && !o.Trace, [&trace] { trace.Flush(); });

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
    {
        TCliInterrupt::TLetExchangesFinish finish(*session.Interrupt);
        f.DownLoad.Click();
        progress.EndLine();
    }
    // A signal that came while the last answer was awaited stopped nothing.
    if (session.Interrupt->TransferStopped()) {
        trace.Flush();
        return session.InterruptedExit(io.Err, ": the download stopped after the block under way; "
                                               "the module holds an incomplete set of samples");
    }
    if (auto e = ErrorShownSince(session.App, mark)) {
        trace.Flush();
        io.Err << *e << "\n";
        return kExitTransfer;
    }
    if (!quiet) ReportNoticesSince(session.App, mark, io.Log);
    if (!o.Verify) return kExitOk;
    std::optional<std::string> failed;
    {
        TCliInterrupt::TLetExchangesFinish finish(*session.Interrupt);
        failed = VerifyAgainstModule(f, session.App, sent);
    }
    trace.Flush();
    if (session.Interrupt->TransferStopped())
        return session.InterruptedExit(io.Err, ": the download is complete; its check stopped after the block "
                                               "under way");
    if (failed) {
        io.Err << *failed << "\n";
        return kExitTransfer;
    }
    io.Out << "verified: the module holds what was sent\n";
    return kExitOk;
}

}  // namespace kx::cli
