// A main window on the headless application, its port table set up by the
// test (pseudo-terminals or simulators), shown as at program start.
#pragma once

#include "app/MainForm.h"
#include "platform/HeadlessApplication.h"
#include "serial/ComMap.h"
#include "serial/PortListing.h"
#include "serial/Quorlan_Serial2.h"
#include "support/SimProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kx::test {

class FormFixture : public ::testing::Test {
protected:
    void TearDown() override {
        form.reset();
        unsetenv(kPortsEnvVar);
    }

    // Sets the port table, then makes and shows the form (which scans).
    void ShowForm(const std::vector<std::pair<int, std::string>>& ports) {
        setenv(kPortsEnvVar, PortsValue(ports).c_str(), 1);
        form = std::make_unique<TMainForm>(app, TFormEnvironment{dir.Path()});
        form->DeviceTree = deviceTree;
        form->FormShow();
    }
    void SetPorts(const std::vector<std::pair<int, std::string>>& ports) {
        setenv(kPortsEnvVar, PortsValue(ports).c_str(), 1);
    }

    // Captions of the COM items after the three fixed ones, with their Tags.
    std::vector<std::pair<std::string, int>> ComItems() const {
        std::vector<std::pair<std::string, int>> items;
        for (int i = 3; i < form->MCOM.Count(); ++i)
            items.emplace_back(form->MCOM.Items(i)->Caption(), form->MCOM.Items(i)->Tag);
        return items;
    }
    TMenuItem* ComItem(int port) const {
        for (int i = 3; i < form->MCOM.Count(); ++i)
            if (form->MCOM.Items(i)->Caption() == "COM" + std::to_string(port)) return form->MCOM.Items(i);
        return nullptr;
    }
    std::vector<std::string> CheckedItems() const {
        std::vector<std::string> v;
        for (int i = 3; i < form->MCOM.Count(); ++i)
            if (form->MCOM.Items(i)->Checked()) v.push_back(form->MCOM.Items(i)->Caption());
        return v;
    }

    const TDeviceTree* deviceTree = nullptr;  // null: the running system's
    TempDir dir;
    THeadlessApplication app;
    std::unique_ptr<TMainForm> form;
};

}  // namespace kx::test
