#include "CliSession.h"
#include "CliDialogTexts.h"

#include "app/controls/FileDialog.h"
#include "files/FileNames.h"
#include "files/form/FileCommands.h"
#include "serial/ComMap.h"
#include "app/Settings.h"
#include "serial/PermissionAdvice.h"
#include "serial/PortBindings.h"
#include "serial/PortListing.h"
#include "serial/SerialErrors.h"
#include "serial/Quorlan_Serial2.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <unistd.h>

namespace kx::cli {

namespace {
// The folder of the running program, where the desktop program keeps its
// settings too.
std::string ProgramDir() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : exe.parent_path().string();
}

}  // namespace

TCliSession::TCliSession(const std::optional<TPortChoice>& port) : port_(port) {
    if (port_) {
        // Only the chosen port is scanned: the command names it, a scan that
        // stops after eight ports cannot hide it, and no other device is
        // touched. A port without a device is left out of the table.
        // A number remembered with an adapter names that adapter wherever
        // it is now.
        std::string device = port_->DevicePath;
        if (device.empty()) {
            const TSettings settings = ReadSettings(SettingsReadPath(ProgramDir()));
            device = TableDevice(BindComPortTable(ComPortTable(), settings.PortBindings, SystemDeviceTree()),
                                 port_->Number);
            boundAdapter_ = settings.PortBindings.count(port_->Number) ? settings.PortBindings.at(port_->Number) : "";
        }
        tableDevice_ = device;
        if (const char* old = std::getenv(kPortsEnvVar)) savedPortsEnv_ = old;
        if (port_->DevicePath.empty()) tableError_ = ComPortTableError();
        std::string table = device.empty() ? std::string() : std::to_string(port_->Number) + "=" + device;
        ::setenv(kPortsEnvVar, table.c_str(), 1);
        envReplaced_ = true;
        Interrupt = std::make_unique<TCliInterrupt>(App);
    }
    TFormEnvironment env;
    env.ProgramDir = ProgramDir();
    Form = std::make_unique<TMainForm>(App, env);
    // A command shows no pictures and has no undo.
    Form->PicturesShown = false;
    Form->UndoKept = false;
    if (Interrupt) Interrupt->Attach(*Form);
    Form->FormShow();
}

TCliSession::~TCliSession() {
    // The form is freed without FormClose: a command never rewrites the
    // settings file. Serial1 closes its port as it goes, with the signals
    // still caught: what the module must hear is sent first.
    if (Interrupt) Interrupt->Detach();
    Form.reset();
    Interrupt.reset();
    if (envReplaced_) {
        if (savedPortsEnv_)
            ::setenv(kPortsEnvVar, savedPortsEnv_->c_str(), 1);
        else
            ::unsetenv(kPortsEnvVar);
    }
}

int TCliSession::InterruptedExit(std::ostream& err, const std::string& what) const {
    err << "interrupted" << what << "\n";
    return Interrupt ? Interrupt->ExitCode() : kExitInterrupted;
}

std::vector<std::string> TCliSession::DialogTexts() const {
    std::vector<std::string> texts;
    for (const auto& m : App.Messages) texts.push_back(Trimmed(m.Text));
    return texts;
}

TLoadAs LoadAsOf(const std::string& path) {
    const std::string ext = LowerAscii(FileExtension(path));
    if (ext == ".kxp") return TLoadAs::Project;
    if (ext == ".kxs") return TLoadAs::Sample;
    return TLoadAs::Sound;
}

std::optional<std::string> TCliSession::Load(TLoadAs as, const std::string& path, int slot) {
    const std::size_t mark = App.Messages.size();
    const std::string name = DialogFileName(path, Form->OpenDialog1.DefaultExt);
    switch (as) {
        case TLoadAs::Project: Form->LoadProject(name); break;
        case TLoadAs::Sample: Form->LoadSample(slot, name); break;
        case TLoadAs::Sound:
            Form->StopAllTests();
            filecmd::LoadPhaseFile(*Form, slot, 1, name);
            break;
    }
    return ErrorShownSince(App, mark);
}

// Where the serial adapters are now, for a number that has no device.
void TCliSession::ListPortsNow(std::ostream& err) const {
    if (savedPortsEnv_) return;  // a table of the user's own: its entries are all there is
    const auto ports = ListComPorts(DefaultComPortTable(), false, SystemDeviceTree());
    if (ports.empty()) {
        err << "no serial ports found\n";
        return;
    }
    err << "serial ports now:\n";
    for (const auto& p : ports) err << "  COM" << p.Number << " " << PortHint(p) << "\n";
}

int TCliSession::SelectPort(std::ostream& err) {
    const std::string notFound = Trimmed(std::string(ProgramText("Modul1")));
    if (!port_) {
        err << notFound << "\n" << "no port given (--port PORT)\n";
        return kExitNoModule;
    }
    const std::string caption = "COM" + std::to_string(port_->Number);
    const std::string& device = tableDevice_;
    TMenuItem* item = nullptr;
    for (int i = 3; i < Form->MCOM.Count(); ++i)
        if (Form->MCOM.Items(i)->Caption() == caption) item = Form->MCOM.Items(i);
    if (!item) {
        // No port was opened: no module was looked for either.
        if (!tableError_.empty()) {
            err << tableError_ << "\n";
        } else if (device.empty()) {
            err << caption << ": no device for this port number\n";
        } else {
            std::string why = WhyNotListed(SystemDeviceTree().Node(device), true);
            err << caption << " (" << device << "): " << (why.empty() ? "not among the ports found" : why) << "\n";
            if (!boundAdapter_.empty()) err << caption << " belongs to " << boundAdapter_ << ", not plugged in\n";
            ListPortsNow(err);
        }
        return kExitNoModule;
    }
    if (!item->Enabled()) {
        err << caption << " " << item->Hint() << "\n";
        return kExitNoModule;
    }
    // A signal before the port was chosen: nothing is opened.
    if (Interrupted()) return InterruptedExit(err, " before the port was opened");
    item->Click();
    if (Interrupted()) return InterruptedExit(err, " while looking for the module on " + caption);
    // The device went away while the module was asked: said as a transfer says it.
    if (Form->PortGone) {
        err << Form->PortGoneText << "\n";
        return kExitTransfer;
    }
    if (!Form->Serial1->Active()) {
        // The port did not open: that is what to say, not that no module
        // answered. Of two programs starting on one port, the loser is here.
        const int why = Form->Serial1->ErrorCode();
        err << caption << " (" << device << "): "
            << (why == EBUSY ? BusyText(SystemDeviceTree(), device) : SerialErrorText(why)) << "\n";
        if (why == EACCES || why == EPERM)
            if (const std::string advice = PermissionAdvice(device); !advice.empty()) err << advice << "\n";
        return kExitNoModule;
    }
    if (Form->Status.PanelText(0) != ProgramText("Modul2")) {
        err << notFound << "\n";
        return kExitNoModule;
    }
    // The module answered on an adapter of the built-in table: its number
    // stays with it. Only that is written; the rest of the file is the
    // window's.
    if (port_->DevicePath.empty()) {
        const auto bound = Form->PortBindings.find(port_->Number);
        BindPortInSettings(SettingsWritePath(ProgramDir()), port_->Number,
                           bound == Form->PortBindings.end() ? std::string() : bound->second);
    }
    return kExitOk;
}

}  // namespace kx::cli
