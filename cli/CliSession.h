// The program without a window: a headless application and the same main
// window object the desktop program uses, started as at program start.
// Commands that talk to the module build one and select their port here.
#pragma once

#include "CliCommandTypes.h"
#include "CliInterrupt.h"
#include "CliPortArgument.h"

#include "app/MainForm.h"
#include "platform/HeadlessApplication.h"

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

namespace kx::cli {

// How a command takes in a file: as "Load Project", as a slot's "Load
// sample", or as a slot's "Load phase1".
enum class TLoadAs { Project, Sample, Sound };

// By the extension, in any letter case: .KXP a project, .KXS a sample,
// anything else a sound.
TLoadAs LoadAsOf(const std::string& path);

class TCliSession {
public:
    // With a port, the port table of this run holds that port alone (a
    // device path becomes COM1); then creates the form and shows it
    // (settings, the port scan).
    explicit TCliSession(const std::optional<TPortChoice>& port = std::nullopt);
    ~TCliSession();
    TCliSession(const TCliSession&) = delete;
    TCliSession& operator=(const TCliSession&) = delete;

    THeadlessApplication App;
    // With a port: catches Ctrl-C, SIGTERM and SIGHUP for the whole run.
    std::unique_ptr<TCliInterrupt> Interrupt;
    std::unique_ptr<TMainForm> Form;

    bool Interrupted() const { return Interrupt && Interrupt->Requested(); }
    // Says what the signal ended and gives the exit code for it.
    int InterruptedExit(std::ostream& err, const std::string& what) const;

    // Chooses the port's COM item as the user would and waits for the
    // detection. kExitOk when the module answered; otherwise kExitNoModule
    // with the reason written to err: why the port did not open ("Device or
    // resource busy", ...), else "Module not found!"; kExitTransfer with the
    // port's message when the device went away meanwhile; a signal's exit
    // code when one ended the detection.
    int SelectPort(std::ostream& err);

    // Loads path (into slot, for a sample or a sound) by the window's own
    // load command, with the name completed as its open dialog completes
    // it. The error the window shows, trimmed; nullopt when none was shown.
    std::optional<std::string> Load(TLoadAs as, const std::string& path, int slot = 1);

    // The texts of the dialogs shown so far, trimmed.
    std::vector<std::string> DialogTexts() const;

private:
    std::optional<TPortChoice> port_;
    std::optional<std::string> savedPortsEnv_;
    std::string tableError_;  // what was wrong with KXVAZE_PORTS
    std::string tableDevice_;   // the device the port's number names now
    std::string boundAdapter_;  // the adapter remembered with that number, if any
    void ListPortsNow(std::ostream& err) const;
    bool envReplaced_ = false;
};

}  // namespace kx::cli
