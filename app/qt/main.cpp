// kxvaze: the program with its window.
//   kxvaze                      the window
//   kxvaze --screenshot F.png   starts as usual, saves the window as a
//                               picture (off-screen) and ends
#include "app/MainForm.h"
#include "app/qt/DeviceWatcher.h"
#include "app/qt/MainWindow.h"
#include "app/qt/QtApplication.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    std::string screenshot;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) {
            screenshot = argv[++i];
        } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::puts("Usage: kxvaze [--screenshot FILE.png]");
            return 0;
        }
    }
    if (!screenshot.empty() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication qapp(argc, argv);
    QApplication::setApplicationName("KX+Vaze");

    kx::TQtApplication app;
    kx::TFormEnvironment env;
    env.ProgramDir = QCoreApplication::applicationDirPath().toStdString();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        env.ScreenWidth = screen->availableGeometry().width();
        env.ScreenHeight = screen->availableGeometry().height();
    }
    kx::TMainForm form(app, env);
    kx::TQtMainWindow window(form);
    app.SetDialogParent(&window);
    // Closing ends the program at once: the settings are written and the
    // port is closed by then, and a transfer that was running must not go
    // on without its port.
    form.OnTerminate = [](int code) {
        std::fflush(nullptr);
        std::_Exit(code);
    };

    kx::TDeviceWatcher devices([&form] { form.FormDeviceChange(); });

    if (!screenshot.empty()) {
        // Nobody is there to answer a dialog: its text goes to the error
        // output instead.
        app.MessageHook = [](const kx::TMessageBox& box) {
            std::fprintf(stderr, "kxvaze: %s\n", kx::QtMessageText(box.Text).toLocal8Bit().constData());
            return 0;
        };
        app.FileHook = [](const kx::TFileDialog&, bool) { return std::optional<std::string>(); };
        window.show();
        while (!window.FirstShowDone()) app.HandleMessage();
        app.ProcessMessages();
        bool saved = window.grab().save(QString::fromStdString(screenshot));
        if (!saved) std::fprintf(stderr, "kxvaze: cannot write %s\n", screenshot.c_str());
        return saved ? 0 : 1;
    }
    window.show();
    return qapp.exec();
}
