// kxvaze-cli --port PORT upload PROJECT.KXP: "Upload all samples", then
// "Save Project" to the path, also when a slot failed (exit 4 then).
#include "CliDialogTexts.h"
#include "CliEntryPoints.h"
#include "CliFiles.h"
#include "CliProgress.h"
#include "CliSession.h"
#include "CliTrace.h"

#include "files/FileWrite.h"
#include "model/SlotNames.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include <ostream>
#include <string>

namespace kx::cli {
namespace {

// The slot whose read-back is under way: "Upload all samples" shows each
// slot's text before it reads it. 0 between slots.
int SlotBeingRead(TMainForm& f) {
    const std::string shown = f.Status.PanelText(0);
    constexpr std::pair<int, std::string_view> texts[] = {{1, ProgramText("LeseA1")},
                                                          {2, ProgramText("LeseA2")},
                                                          {5, ProgramText("LeseA3")},
                                                          {3, ProgramText("LeseB1")},
                                                          {4, ProgramText("LeseB2")}};
    for (const auto& [slot, text] : texts)
        if (shown == text) return slot;
    return 0;
}

// The errors the upload showed, each with the slot it struck.
struct TSlotFailure {
    int Slot = 0;
    std::string Text;
};

std::string SlotList(const std::vector<TSlotFailure>& failures) {
    std::string names;
    for (const auto& fail : failures) {
        if (fail.Slot == 0 || names.find(SlotName(fail.Slot)) != std::string::npos) continue;
        names += (names.empty() ? "" : ", ") + std::string(SlotName(fail.Slot));
    }
    return names;
}

}  // namespace

int RunUpload(const TCliArgs& args, TCliIO& io) {
    const std::string project = args.Args.at(0);
    const bool traceWanted = args.Has("trace");
    auto port = ParsePortArgument(*args.Port, io.Err);
    if (!port) return kExitBadArgument;
    // A file that cannot be written is found out before anything is sent:
    // the upload would be lost at the end.
    const std::string saved = CommandOutputName(project, ".KXP", false);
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

    // Which slot each error struck: the last slot whose read began (a lost
    // port is said once the status has moved on).
    std::vector<TSlotFailure> failures;
    std::array<bool, kSlotCount + 1> begun{};
    int reading = 0;
    const auto statusShown = f.Status.OnViewChange;
    f.Status.OnViewChange = [&](TComponent& c, TChange change) {
        if (statusShown) statusShown(c, change);
        if (const int k = SlotBeingRead(f)) begun[std::size_t(reading = k)] = true;
    };
    const auto shown = session.App.OnMessageShown;
    session.App.OnMessageShown = [&](const TMessageBox& box) {
        if (shown) shown(box);
        if (box.Type == TMsgDlgType::mtError) failures.push_back({reading, Trimmed(box.Text)});
    };
    {
        TCliInterrupt::TLetExchangesFinish finish(*session.Interrupt);
        f.MIUploadall.Click();
        progress.EndLine();
    }
    session.App.OnMessageShown = shown;
    f.Status.OnViewChange = statusShown;
    // A lost port ends the upload: the slots after it were never asked for.
    if (!failures.empty())
        for (int k : {1, 2, 5, 3, 4})
            if (!begun[std::size_t(k)] && (k != 5 || f.SteuerSchalt.Checked()))
                failures.push_back({k, "not read: the upload had ended by then"});
    if (session.Interrupt->TransferStopped()) {
        trace.Flush();
        return session.InterruptedExit(io.Err, ": the upload stopped after the block under way; nothing saved");
    }
    // What came back is saved even when a slot failed: a read-back can take
    // most of an hour, and the slots that were read are the user's.
    if (!failures.empty()) trace.Flush();
    for (const auto& fail : failures)
        io.Err << "upload: " << (fail.Slot ? std::string("slot ") + SlotName(fail.Slot) + ": " : std::string())
               << fail.Text << "\n";
    int read = 0;
    for (int k = 1; k <= kSlotCount; ++k)
        if (begun[std::size_t(k)] && std::none_of(failures.begin(), failures.end(),
                                                   [k](const TSlotFailure& fail) { return fail.Slot == k; }))
            ++read;
    if (!failures.empty() && read == 0) {
        // Nothing came back: an empty project must not replace a good file.
        io.Err << "upload: nothing saved\n";
        return kExitTransfer;
    }

    // A signal from here on waits for the save: a save cut short would
    // leave neither the old file nor the new one.
    const std::size_t mark = session.App.Messages.size();
    session.App.FileAnswers.assign(1, project);
    f.Projektspeichern1.Click();
    if (auto e = ErrorShownSince(session.App, mark)) {
        trace.Flush();
        io.Err << WithSystemReason(*e) << "\n" << "upload: cannot save " << saved << "\n";
        return kExitBadArgument;
    }
    io.Out << "saved: " << saved << "\n";
    if (!failures.empty()) {
        const std::string slots = SlotList(failures);
        io.Err << "upload: " << saved << " holds the slots that were read"
               << (slots.empty() ? std::string()
                                 : slots.find(',') == std::string::npos
                                       ? "; slot " + slots + " as the window shows it after the error"
                                       : "; slots " + slots + " as the window shows them after the error")
               << "\n";
    }
    // The project file has no place for the switch positions.
    if (f.SteuerSchalt.Checked())
        io.Out << "switch positions: " << f.SwitchSlider(1)->Position() << "," << f.SwitchSlider(2)->Position() << ","
               << f.SwitchSlider(3)->Position() << "\n";
    return failures.empty() ? kExitOk : kExitTransfer;
}

}  // namespace kx::cli
