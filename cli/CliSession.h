// The program without a window: a headless application and the same main
// window object the desktop program uses, started as at program start.
// Commands that talk to the module build one and select their port here.
#pragma once

#include "CliCommand.h"

#include "app/MainForm.h"
#include "platform/HeadlessApplication.h"

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

namespace kx::cli {

// A --port value: "COM7", "7", or a device path (anything with a "/").
struct TPortChoice {
    int Number = 0;
    std::string DevicePath;  // set for a path
};
std::optional<TPortChoice> ParsePortArgument(const std::string& text);
// The same; a value that is no port is named on err.
std::optional<TPortChoice> ParsePortArgument(const std::string& text, std::ostream& err);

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
    std::unique_ptr<TMainForm> Form;

    // Chooses the port's COM item as the user would and waits for the
    // detection. kExitOk when the module answered; otherwise kExitNoModule
    // with "Module not found!" (and the reason) written to err.
    int SelectPort(std::ostream& err);

    // The texts of the dialogs shown so far, trimmed.
    std::vector<std::string> DialogTexts() const;

private:
    std::optional<TPortChoice> port_;
    std::optional<std::string> savedPortsEnv_;
    bool envReplaced_ = false;
};

// Trims spaces on both sides (the program's texts carry padding).
std::string Trimmed(const std::string& s);

}  // namespace kx::cli
