// A shown main window on the headless application, a scratch folder for
// the files, and a snapshot of everything a file command may change.
#pragma once

#include "app/MainForm.h"
#include "support/FileContents.h"
#include "support/TempDir.h"
#include "files/ProjectFile.h"
#include "platform/HeadlessApplication.h"
#include "model/SlotNames.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace kx::test {

using Bytes = std::vector<std::uint8_t>;

struct SlotState {
    std::uint8_t Available = 0, Changed = 0, ServoLoaded = 0;
    SampleHeader Header;
    std::string Phase1File, Phase2File, Phase3File;
    Bytes Data;
    bool operator==(const SlotState&) const = default;
};

struct FormState {
    std::array<SlotState, kSlotCount + 1> Slots;
    Bytes ServoCurve;
    bool operator==(const FormState&) const = default;
};

// Names what differs, for the failure message.
inline std::string Difference(const FormState& a, const FormState& b) {
    std::string out;
    for (int k = 1; k <= kSlotCount; ++k) {
        const SlotState &x = a.Slots[std::size_t(k)], &y = b.Slots[std::size_t(k)];
        auto note = [&](const char* what, bool same) {
            if (!same) out += std::string(SlotName(k)) + "." + what + " ";
        };
        note("Available", x.Available == y.Available);
        note("Changed", x.Changed == y.Changed);
        note("ServoLoaded", x.ServoLoaded == y.ServoLoaded);
        note("Header", x.Header == y.Header);
        note("Files", x.Phase1File == y.Phase1File && x.Phase2File == y.Phase2File && x.Phase3File == y.Phase3File);
        note("Data", x.Data == y.Data);
    }
    if (a.ServoCurve != b.ServoCurve) out += "ServoCurve";
    return out;
}

class FileFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("KXVAZE_PORTS", ("1=" + dir.File("no-such-port")).c_str(), 1);
        form = std::make_unique<TMainForm>(app, TFormEnvironment{dir.Path()});
        form->FormShow();
        app.Messages.clear();
        app.FileDialogs.clear();
    }

    FormState State() const {
        FormState st;
        for (int k = 1; k <= kSlotCount; ++k) {
            const SampleDesc_T& s = form->Slots[std::size_t(k)];
            st.Slots[std::size_t(k)] = {s.Available, s.Changed,    s.ServoLoaded, s.Header,
                                        s.Phase1File, s.Phase2File, s.Phase3File, form->SlotData[std::size_t(k)]};
        }
        st.ServoCurve = form->ServoCurve;
        return st;
    }

    // Single-phase image of n bytes of value v in slot k.
    void Fill(int k, int n, std::uint8_t v = 0x80) {
        SampleHeader& h = form->Slots[std::size_t(k)].Header;
        h.Phase1Len = n;
        h.Phase2Len = h.Phase3Len = 0;
        h.TotalLen = n + 1;
        form->SlotData[std::size_t(k)].assign(std::size_t(n), v);
        form->SlotData[std::size_t(k)].push_back(0x00);
    }

    // Brings controls and records in step, as a load would.
    void Sync() {
        for (int k = 1; k <= kSlotCount; ++k) form->ShowSlotOptions(k);
        for (int k = 1; k <= kSlotCount; ++k) form->ApplySlotOptions(k);
        app.Messages.clear();
    }

    // A curve that puts slider j at a position of its own when A1 holds 36
    // pages (step 2), and those positions.
    static Bytes DistinctCurve() {
        Bytes curve(4096, 127);
        for (int j = 0; j < ServoPointCount; ++j) curve[std::size_t(2 * j)] = std::uint8_t(127 - (5 * j - 45));
        return curve;
    }
    // A project file whose B2 holds 99 bytes of 0x44, with the given curve.
    std::string B2Project(const std::string& name, const Bytes& curve) {
        std::array<ProjectSlot, kSlotCount> slots;
        SampleHeader h;
        h.Phase1Len = 99;
        h.TotalLen = 100;
        const Bytes image(100, 0x44);  // the slot only points at it
        slots[3] = {h, image};
        const std::string path = dir.File(name);
        WriteBytes(path, EncodeProjectFile(slots, curve));
        return path;
    }
    static std::vector<int> DistinctPositions() {
        std::vector<int> p;
        for (int j = 0; j < ServoPointCount; ++j) p.push_back(5 * j - 45);
        return p;
    }
    std::vector<int> SliderPositions() const {
        std::vector<int> p;
        for (int n = 1; n <= ServoPointCount; ++n) p.push_back(form->ServoSlider(n)->Position());
        return p;
    }

    // The records and images as State() has them, with the controls that
    // show them: what an undo must give back exactly.
    struct WholeState {
        FormState Records;
        std::vector<int> Controls;
        bool operator==(const WholeState&) const = default;
    };
    WholeState Whole() const {
        WholeState w{State(), {}};
        for (const TCheckBox* c : {&form->AMomentary, &form->BMomentary, &form->A1Hilf})
            w.Controls.push_back(c->Checked());
        for (const TRadioButton* r : {&form->A16kHz, &form->A8kHz, &form->B16kHz, &form->B8kHz, &form->A1Servo,
                                      &form->A1Schalt})
            w.Controls.push_back(r->Checked());
        for (int k = 1; k <= kSlotCount; ++k) w.Controls.push_back(form->ModeGroup(k)->ItemIndex());
        for (int n = 1; n <= ServoPointCount; ++n) w.Controls.push_back(form->ServoSlider(n)->Position());
        w.Controls.push_back(form->SteuerSchalt.Checked());
        w.Controls.push_back(form->SteuerMem.Checked());
        return w;
    }
    static std::string Difference(const WholeState& a, const WholeState& b) {
        std::string out = test::Difference(a.Records, b.Records);
        for (std::size_t i = 0; i < a.Controls.size(); ++i)
            if (a.Controls[i] != b.Controls[i]) out += " control#" + std::to_string(i);
        return out;
    }
    // edit must be one step: Ctrl+Z gives back the whole state before it
    // byte for byte, Ctrl+Shift+Z the state after it.
    void ExpectUndoRoundTrip(const std::string& name, const std::function<void()>& edit) {
        SCOPED_TRACE(name);
        const WholeState before = Whole();
        const std::size_t steps = form->History.Count();
        edit();
        // A slider moved by a key ends its step at the next round of the loop.
        app.RunUntil([&] { return form->History.Count() > steps; }, 5000);
        const WholeState after = Whole();
        ASSERT_FALSE(after == before) << "the edit changed nothing";
        EXPECT_EQ(form->History.Count(), steps + 1) << "one step";
        EXPECT_EQ(form->MIUndo.Caption(), "Undo " + name);
        EXPECT_TRUE(form->MIUndo.Enabled());
        form->MIUndo.Click();
        EXPECT_TRUE(Whole() == before) << Difference(Whole(), before);
        EXPECT_EQ(form->MIRedo.Caption(), "Redo " + name);
        EXPECT_TRUE(form->MIRedo.Enabled());
        form->MIRedo.Click();
        EXPECT_TRUE(Whole() == after) << Difference(Whole(), after);
        EXPECT_FALSE(form->MIRedo.Enabled());
    }

    void Answer(const std::string& path) { app.FileAnswers.push_back(path); }
    void Cancel() { app.FileAnswers.push_back(std::nullopt); }

    // The one message shown, trimmed of nothing.
    std::string OnlyMessage() const {
        EXPECT_EQ(app.Messages.size(), 1u);
        return app.Messages.empty() ? std::string() : app.Messages.front().Text;
    }

    std::string Status() const { return form->Status.PanelText(0); }

    TempDir dir;
    THeadlessApplication app;
    std::unique_ptr<TMainForm> form;
};

}  // namespace kx::test
