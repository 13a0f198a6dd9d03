#include "CliSession.h"

#include "serial/ComMap.h"
#include "serial/Quorlan_Serial2.h"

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

bool AllDigits(const std::string& s) {
    if (s.empty() || s.size() > 3) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}
}  // namespace

std::string Trimmed(const std::string& s) {
    auto b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

std::optional<TPortChoice> ParsePortArgument(const std::string& text) {
    if (text.find('/') != std::string::npos) return TPortChoice{1, text};
    std::string digits = text;
    if (digits.size() > 3 && (digits.rfind("COM", 0) == 0 || digits.rfind("com", 0) == 0)) digits = digits.substr(3);
    if (!AllDigits(digits)) return std::nullopt;
    int n = std::stoi(digits);
    if (n < kMinPort || n > kMaxPort) return std::nullopt;
    return TPortChoice{n, {}};
}

std::optional<TPortChoice> ParsePortArgument(const std::string& text, std::ostream& err) {
    auto port = ParsePortArgument(text);
    if (!port) err << "bad port \"" << text << "\"\n";
    return port;
}

TCliSession::TCliSession(const std::optional<TPortChoice>& port) : port_(port) {
    if (port_) {
        // Only the chosen port is scanned: the command names it, a scan that
        // stops after eight ports cannot hide it, and no other device is
        // touched. A port without a device is left out of the table.
        std::string device = port_->DevicePath.empty() ? ComPortDevice(port_->Number) : port_->DevicePath;
        if (const char* old = std::getenv(kPortsEnvVar)) savedPortsEnv_ = old;
        std::string table = device.empty() ? std::string() : std::to_string(port_->Number) + "=" + device;
        ::setenv(kPortsEnvVar, table.c_str(), 1);
        envReplaced_ = true;
    }
    TFormEnvironment env;
    env.ProgramDir = ProgramDir();
    Form = std::make_unique<TMainForm>(App, env);
    Form->FormShow();
}

TCliSession::~TCliSession() {
    // The form is freed without FormClose: a command never rewrites the
    // settings file. Serial1 closes its port as it goes.
    Form.reset();
    if (envReplaced_) {
        if (savedPortsEnv_)
            ::setenv(kPortsEnvVar, savedPortsEnv_->c_str(), 1);
        else
            ::unsetenv(kPortsEnvVar);
    }
}

std::vector<std::string> TCliSession::DialogTexts() const {
    std::vector<std::string> texts;
    for (const auto& m : App.Messages) texts.push_back(Trimmed(m.Text));
    return texts;
}

int TCliSession::SelectPort(std::ostream& err) {
    const std::string notFound = Trimmed(Form->Modul1.Caption());
    if (!port_) {
        err << notFound << "\n" << "no port given (--port PORT)\n";
        return kExitNoModule;
    }
    const std::string caption = "COM" + std::to_string(port_->Number);
    TMenuItem* item = nullptr;
    for (int i = 3; i < Form->MCOM.Count(); ++i)
        if (Form->MCOM.Items(i)->Caption() == caption) item = Form->MCOM.Items(i);
    if (!item) {
        std::string device = port_->DevicePath.empty() ? ComPortDevice(port_->Number) : port_->DevicePath;
        err << notFound << "\n";
        if (device.empty()) {
            err << caption << ": no device for this port number\n";
        } else {
            int why = ProbeComDevice(device);
            err << caption << " (" << device << "): "
                << (why ? SerialErrorText(why) : std::string("not among the ports found")) << "\n";
        }
        return kExitNoModule;
    }
    item->Click();
    if (Form->Status.PanelText(0) != Form->Modul2.Caption()) {
        err << notFound << "\n";
        return kExitNoModule;
    }
    return kExitOk;
}

}  // namespace kx::cli
