// kxvaze: the program with its window.
//   kxvaze [--port PORT] [FILE]   the window; FILE (.KXP project, or .KXS
//                                 sample into A1) is opened, PORT chosen as
//                                 in the COM menu
//   kxvaze --screenshot F.png ... starts as usual, saves the window as a
//                                 picture (off-screen) and ends
#include "app/MainForm.h"
#include "app/qt/AppIcon.h"
#include "app/qt/DeviceWatcher.h"
#include "app/qt/MainWindow.h"
#include "app/qt/PlatformChoice.h"
#include "app/qt/PlatformPlugins.h"
#include "app/qt/QtApplication.h"
#include "app/qt/Screenshot.h"
#include "app/qt/SignalNotifier.h"
#include "audio/PulseOutput.h"
#include "files/StaleTemporaries.h"
#include "platform/Version.h"
#include "serial/PortArgument.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace {

enum class FileKind { None, Project, Sample };

struct StartOptions {
    int Port = 0;  // 0: none
    std::string File;
    FileKind Kind = FileKind::None;
    std::string Screenshot;
};

// Reads the command line; on --help, --version or a mistake it has answered
// on the terminal and gives the exit code.
std::optional<int> ReadCommandLine(const QStringList& arguments, StartOptions& o) {
    QCommandLineParser parser;
    // "-platform x" is named as the one option it is, not as eight letters.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription("KX+Vaze - Download tool for KX+: prepares the sounds of a KX+ sound module\n"
                                     "and moves them between this PC and the module over a serial port.");
    const QCommandLineOption help({"h", "help"}, "Show this help and end.");
    const QCommandLineOption version("version", "Show the version and end.");
    const QCommandLineOption port("port", "Choose PORT (COM1..COM256, its number, or a device path) as the COM menu "
                                          "does, and find the module on it.", "PORT");
    const QCommandLineOption screenshot("screenshot", "Save the window as a PNG picture (off-screen) and end.", "FILE");
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(port);
    parser.addOption(screenshot);
    parser.addPositionalArgument("FILE", "A project (.KXP) to open, or a sample (.KXS) to load into slot A1.",
                                 "[FILE]");
    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "kxvaze: %s\nTry 'kxvaze --help'.\n", qPrintable(parser.errorText()));
        return 1;
    }
    if (parser.isSet(help)) {
        std::fputs(qPrintable(parser.helpText().replace("<executable_name>", "kxvaze")), stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("kxvaze %s\n", kx::kVersion);
        return 0;
    }
    if (parser.isSet(port)) {
        const std::string text = parser.value(port).toStdString();
        const auto choice = kx::ParsePortArgument(text);
        if (!choice) {
            std::fprintf(stderr, "kxvaze: %s\n", kx::BadPortText(text).c_str());
            return kx::kBadPortExitCode;
        }
        // A device the table does not hold is listed beside the others.
        o.Port = choice->InTable ? choice->Number : kx::AddDeviceToPortTable(choice->DevicePath);
        if (o.Port == 0) {
            std::fprintf(stderr, "kxvaze: %s: every port number is taken\n", text.c_str());
            return kx::kBadPortExitCode;
        }
    }
    o.Screenshot = parser.value(screenshot).toStdString();
    if (const std::string refusal = o.Screenshot.empty() ? "" : kx::ScreenshotRefusal(o.Screenshot); !refusal.empty()) {
        std::fprintf(stderr, "kxvaze: %s\n", refusal.c_str());
        return 2;
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        std::fprintf(stderr, "kxvaze: one file at most, not %lld\nTry 'kxvaze --help'.\n",
                     static_cast<long long>(files.size()));
        return 1;
    }
    if (!files.isEmpty()) {
        const QString suffix = QFileInfo(files[0]).suffix().toUpper();
        o.Kind = suffix == "KXP" ? FileKind::Project : suffix == "KXS" ? FileKind::Sample : FileKind::None;
        if (o.Kind == FileKind::None) {
            std::fprintf(stderr, "kxvaze: %s: neither a project (.KXP) nor a sample (.KXS)\n", qPrintable(files[0]));
            return 2;
        }
        o.File = files[0].toStdString();
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    // The command line is read before the toolkit starts: --help and
    // mistakes need no display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    StartOptions start;
    if (auto rc = ReadCommandLine(arguments, start)) return *rc;
    // What a save killed here before left behind (each save also clears
    // its own folder).
    kx::RemoveStaleTemporaries(".");
    const std::string platform = kx::QtPlatformToAsk({qEnvironmentVariable("QT_QPA_PLATFORM").toStdString(),
                                                      qEnvironmentVariable("WAYLAND_DISPLAY").toStdString(),
                                                      qEnvironmentVariable("XDG_SESSION_TYPE").toStdString(),
                                                      (qEnvironmentVariable("XDG_CURRENT_DESKTOP") + ":" +
                                                       qEnvironmentVariable("XDG_SESSION_DESKTOP")).toStdString(),
                                                      !start.Screenshot.empty()});
    if (!platform.empty()) qputenv("QT_QPA_PLATFORM", platform.c_str());
    if (const std::string why =
            kx::UnavailablePlatform(qEnvironmentVariable("QT_QPA_PLATFORM").toStdString(), kx::AvailableQtPlatforms());
        !why.empty()) {
        std::fprintf(stderr, "kxvaze: %s\n", why.c_str());
        return 2;
    }
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (const std::string why = kx::NoDisplay(qEnvironmentVariable("QT_QPA_PLATFORM").toStdString(),
                                              qEnvironmentVariable("DISPLAY").toStdString(),
                                              qEnvironmentVariable("WAYLAND_DISPLAY").toStdString(),
                                              !runtime.isEmpty() && QFileInfo::exists(runtime + "/wayland-0"));
        !why.empty()) {
        std::fprintf(stderr, "kxvaze: %s\n", why.c_str());
        return 2;
    }

    QApplication qapp(argc, argv);
    QApplication::setApplicationName("KX+Vaze");
    QApplication::setApplicationVersion(kx::kVersion);
    QApplication::setWindowIcon(kx::AppIcon());

    kx::TQtApplication app;
    kx::TFormEnvironment env;
    env.ProgramDir = QCoreApplication::applicationDirPath().toStdString();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        env.ScreenWidth = screen->availableGeometry().width();
        env.ScreenHeight = screen->availableGeometry().height();
    }
    kx::TMainForm form(app, env);
    form.MakeAudioOutput = &kx::MakePulseOutput;
    kx::TQtMainWindow window(form);
    app.SetDialogParent(&window);
    // Closing ends the program at once: the settings are written and the
    // port is closed by then, and a transfer that was running must not go
    // on without its port.
    form.OnTerminate = [](int code) {
        std::fflush(nullptr);
        std::_Exit(code);
    };
    // What the command line asks for, once the window stands as at any start.
    window.OnFirstShow = [&form, &start] {
        form.FormShow();
        if (start.Kind == FileKind::Project) form.LoadProject(start.File);
        if (start.Kind == FileKind::Sample) form.LoadSample(1, start.File);
        if (start.Port > 0) form.ChoosePort(start.Port);
    };

    kx::TDeviceWatcher devices([&form] { form.FormDeviceChange(); });
    // As the command line ends on them: the transfer after the block under
    // way, the settings written, 128 + the signal.
    kx::TSignalNotifier stopOnSignal([&form](int sig) { form.CloseOnSignal(sig); });

    if (!start.Screenshot.empty()) {
        // Nobody is there to answer a dialog: its text goes to the error
        // output instead.
        app.MessageHook = [](const kx::TMessageBox& box) {
            std::fprintf(stderr, "kxvaze: %s\n", kx::QtMessageText(box.Text).toLocal8Bit().constData());
            return 0;
        };
        app.FileHook = [](const kx::TFileDialog&, bool) { return std::optional<std::string>(); };
        window.show();
        // The picture is of the window as the display shows it: a
        // compositor maps it only after its first answer.
        while (!window.FirstShowDone() || !(window.windowHandle() && window.windowHandle()->isExposed()))
            app.HandleMessage();
        app.ProcessMessages();
        const std::string refusal = kx::SaveScreenshot(window, start.Screenshot);
        if (!refusal.empty()) std::fprintf(stderr, "kxvaze: %s\n", refusal.c_str());
        return refusal.empty() ? 0 : 2;
    }
    window.show();
    return qapp.exec();
}
