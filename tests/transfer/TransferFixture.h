// A main window on the headless application talking through a real TSerial
// to kxvaze-sim, whose trace shows every byte that crossed the line.
#pragma once

#include "app/MainForm.h"
#include "link/Commands.h"
#include "platform/HeadlessApplication.h"
#include "serial/Quorlan_Serial2.h"
#include "support/SimProcess.h"
#include "support/FileContents.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace kx::test {

using Bytes = std::vector<std::uint8_t>;

class TransferTest : public ::testing::Test {
protected:
    // Starts the simulator; with link the form reaches it through a symlink
    // that survives a hang-up (a re-plugged adapter).
    void StartSim(std::vector<std::string> args = {}, bool link = false) {
        args.push_back("--trace");
        args.push_back(TracePath());
        if (link) {
            args.push_back("--link");
            args.push_back(dir.File("ttyKX"));
        }
        sim = std::make_unique<TSimProcess>(args);
        ASSERT_TRUE(sim->Started()) << sim->Error();
        portPath = link ? dir.File("ttyKX") : sim->DevicePath();
    }

    // Writes a slot straight into the simulator's memory, as an earlier
    // download would have; the form's port must be closed.
    void Preload(int code, int page, const Bytes& image, std::uint16_t flags, std::int32_t length = -1) {
        TRawPort raw(portPath);
        ASSERT_TRUE(raw.IsOpen());
        const auto header = SlotHeader(code, page, length < 0 ? std::int32_t(image.size()) : length, flags);
        raw.Write(Bytes(header.begin(), header.end()));
        ASSERT_EQ(raw.Read(1, 2000).size(), 1u);
        std::size_t answers = 0;
        for (std::size_t i = 0; i < image.size(); ++i)
            if ((i + 1) % 256 == 0 || image[i] == 0) ++answers;
        raw.Write(image);
        // A paced module takes about 0.2 ms a byte.
        raw.Read(answers, 2000 + int(image.size() / 2));
    }

    void PreloadPositions(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
        TRawPort raw(portPath);
        raw.Write({0x61, a, 0x62, b, 0x63, c, kPositionsStore});
        ASSERT_EQ(raw.Read(1, 2000).size(), 1u);
    }

    // The form, shown, with the simulator as COM1; the port is opened
    // without the detection's 3 s unless detect is set.
    void OpenForm(bool detect = false) {
        setenv("KXVAZE_PORTS", ("1=" + portPath).c_str(), 1);
        form = std::make_unique<TMainForm>(app, TFormEnvironment{dir.Path()});
        form->FormShow();
        if (detect) {
            ASSERT_TRUE(Detect());
        } else {
            form->Serial1->SetActive(false);
            form->ConfigureForModule(1);
            form->Serial1->SetActive(true);
            ASSERT_TRUE(form->Serial1->Active());
            form->UnlockWindow();
        }
        app.Messages.clear();
    }

    // Chooses COM1 as the user would; true when the module was found.
    bool Detect() {
        for (int i = 0; i < form->MCOM.Count(); ++i) {
            TMenuItem* item = form->MCOM.Items(i);
            if (item->Caption() == "COM1") {
                item->Click();
                return form->Status.PanelText(0) == form->Modul2.Caption();
            }
        }
        return false;
    }

    // Puts a one-phase image of n audio bytes into slot k.
    void Fill(int k, int n, std::uint8_t v = 0x40) {
        SampleHeader& h = form->Slots[k].Header;
        h.Phase1Len = n;
        h.Phase2Len = h.Phase3Len = 0;
        h.ThreePhases = 0;
        h.Loop = 0;
        h.TotalLen = n + 1;
        form->SlotData[k].assign(std::size_t(n), v);
        form->SlotData[k].push_back(0x00);
    }

    void FillPhases(int k, int p1, int p2, int p3) {
        SampleHeader& h = form->Slots[k].Header;
        h.Phase1Len = p1;
        h.Phase2Len = p2;
        h.Phase3Len = p3;
        h.ThreePhases = 1;
        h.Loop = 1;
        h.TotalLen = p1 + p2 + p3 + 3;
        Bytes& d = form->SlotData[k].Edit();
        d.assign(std::size_t(p1), 0x11);
        d.push_back(0xFF);
        d.insert(d.end(), std::size_t(p2), 0x22);
        d.push_back(0xFF);
        d.insert(d.end(), std::size_t(p3), 0x33);
        d.push_back(0x00);
    }

    void Clear(int k) {
        form->Slots[k].Header = SampleHeader{};
        form->SlotData[k].assign(3, 0);
    }

    // Stops the simulator and gives its trace as lines "RX .." / "TX ..".
    std::vector<std::string> StopSimAndTrace() {
        sim->Stop();
        std::vector<std::string> lines;
        for (const auto& e : ReadTrace(TracePath())) lines.push_back((e.Rx ? "RX " : "TX ") + Hex(e.Bytes));
        return lines;
    }

    std::vector<std::uint8_t> Received() {
        sim->Stop();
        return ReceivedBytes(ReadTrace(TracePath()));
    }

    std::vector<std::string> MessageTexts() const {
        std::vector<std::string> t;
        for (const auto& m : app.Messages) t.push_back(m.Text);
        return t;
    }

    // The error messages only; the budget's notes may come besides.
    std::vector<std::string> ErrorTexts() const {
        std::vector<std::string> t;
        for (const auto& m : app.Messages)
            if (m.Type == TMsgDlgType::mtError) t.push_back(m.Text);
        return t;
    }

    // The window after a transfer: unlocked, "Ok." in the status bar, or
    // after a failure the failure's text.
    void ExpectEndState(const std::string& status = {}) {
        EXPECT_TRUE(form->MFile.Enabled());
        EXPECT_TRUE(form->MCOM.Enabled());
        EXPECT_TRUE(form->AGroup.Enabled());
        EXPECT_TRUE(form->BGroup.Enabled());
        EXPECT_EQ(form->DownLoad.Enabled(), form->Serial1->Active());
        EXPECT_EQ(form->Status.PanelText(0), status.empty() ? form->Ok1.Caption() : status);
        EXPECT_EQ(app.Cursor(), TCursor::crDefault);
    }

    std::string TracePath() const { return dir.File("trace"); }

    TempDir dir;
    std::unique_ptr<TSimProcess> sim;
    std::string portPath;
    THeadlessApplication app;
    std::unique_ptr<TMainForm> form;
};

}  // namespace kx::test
