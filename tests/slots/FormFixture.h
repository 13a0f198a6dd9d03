// A main window on the headless application, shown once so that the slots
// are in step with the controls, with no serial device in reach.
#pragma once

#include "app/MainForm.h"
#include "platform/HeadlessApplication.h"
#include "support/SimProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace kx::test {

class FormTest : public ::testing::Test {
protected:
    void SetUp() override { Open("1=" + dir.File("no-such-port")); }

    // ports: the KXVAZE_PORTS value the form sees.
    void Open(const std::string& ports) {
        form.reset();
        setenv("KXVAZE_PORTS", ports.c_str(), 1);
        form = std::make_unique<TMainForm>(app, TFormEnvironment{dir.Path()});
        form->FormShow();
        app.Messages.clear();
    }

    // Puts an image of n audio bytes (value v) into slot k, single phase.
    void Fill(int k, int n, std::uint8_t v = 0x80) {
        SampleDesc_T& s = form->Slots[k];
        s.Header.Phase1Len = n;
        s.Header.Phase2Len = s.Header.Phase3Len = 0;
        s.Header.ThreePhases = 0;
        s.Header.TotalLen = n + 1;
        form->SlotData[k].assign(std::size_t(n), v);
        form->SlotData[k].push_back(0x00);
    }

    TempDir dir;
    THeadlessApplication app;
    std::unique_ptr<TMainForm> form;
};

}  // namespace kx::test
