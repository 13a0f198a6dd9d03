// The window against a simulated module: the port scan fills the COM menu,
// choosing the port finds the module through the Qt event loop (the serial
// thread's calls and the waits), and the window shows it.
#include "app/qt/MainWindow.h"
#include "app/qt/QtApplication.h"
#include "sim/PtyLink.h"

#include "QtTestMain.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

namespace kx {
namespace {

class ModuleWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(link.Open(), "");
        ::setenv("KXVAZE_PORTS", ("1=" + link.DevicePath()).c_str(), 1);
        simThread = std::thread([this] { link.Run(stop, nullptr); });
        app.MessageHook = [this](const TMessageBox& b) {
            messages.push_back(b);
            return 0;
        };
        form = std::make_unique<TMainForm>(app, TFormEnvironment{dir.path().toStdString(), 1920, 1080});
        window = std::make_unique<TQtMainWindow>(*form);
        form->OnTerminate = [](int) {};
    }
    void TearDown() override {
        window.reset();
        form.reset();
        stop = true;
        if (simThread.joinable()) simThread.join();
        ::setenv("KXVAZE_PORTS", "", 1);
    }

    bool RunUntil(const std::function<bool()>& pred, unsigned ms) {
        bool late = false;
        TimerId t = app.StartTimer(ms, [&] { late = true; });
        while (!pred() && !late) app.HandleMessage();
        app.StopTimer(t);
        return pred();
    }

    QTemporaryDir dir;
    TPtyLink link{SimOptions{}};
    std::atomic<bool> stop{false};
    std::thread simThread;
    TQtApplication app;
    std::vector<TMessageBox> messages;
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<TQtMainWindow> window;
};

TEST_F(ModuleWindowTest, ChoosingThePortFindsTheModuleAndEnablesTheTransfers) {
    window->show();
    ASSERT_TRUE(RunUntil([&] { return window->FirstShowDone(); }, 10000));

    QMenu* com = window->MenuOf(form->MCOM);
    ASSERT_EQ(com->actions().size(), 4);
    QAction* port = com->actions()[3];
    EXPECT_EQ(port->text(), "COM1");
    auto* upload = qobject_cast<QPushButton*>(window->WidgetOf(form->AUpload));
    EXPECT_FALSE(upload->isEnabled());

    port->trigger();
    EXPECT_TRUE(RunUntil([&] { return upload->isEnabled(); }, 10000));
    EXPECT_TRUE(window->WidgetOf(form->DownLoad)->isEnabled());
    EXPECT_TRUE(window->ActionOf(form->MIUploadall)->isEnabled());
    EXPECT_TRUE(window->ActionOf(*form->MCOM.Items(3))->isChecked());
    EXPECT_TRUE(messages.empty());

    form->MIInfo.Click();
    ASSERT_EQ(messages.size(), 1u);
    std::string text = messages[0].Text;
    EXPECT_EQ(text.substr(text.rfind('\r') + 1), "Firmware: KX+ Sim V1.20");
}

}  // namespace
}  // namespace kx
