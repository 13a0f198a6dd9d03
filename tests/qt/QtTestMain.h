// One QApplication for the test program, made before the first test.
#pragma once

#include <QApplication>

#include <gtest/gtest.h>

namespace kx::test {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // Set before the application is made, since Qt picks its platform in that constructor; a
        // value from outside is kept.
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        // QApplication holds on to argc and argv for its whole life, so they must outlive this
        // function.
        static int argc = 1;
        static char name[] = "kxvaze-test";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) app_ = new QApplication(argc, argv);
    }
    void TearDown() override {
        delete app_;
        app_ = nullptr;
    }

private:
    QApplication* app_ = nullptr;
};

// Registered during static initialisation; GoogleTest owns and deletes the object.
inline ::testing::Environment* const kQtEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace kx::test
