#include "FormFixture.h"
#include "serial/Quorlan_Serial2.h"

#include <algorithm>
#include <vector>

namespace kx::test {
namespace {

// The form's port open on kxvaze-sim, whose trace shows what the module heard.
class SlotsTestPlayback : public FormTest {
protected:
    void SetUp() override {
        trace = dir.File("trace.txt");
        sim = std::make_unique<TSimProcess>(std::vector<std::string>{"--trace", trace});
        ASSERT_TRUE(sim->Started()) << sim->Error();
        Open(PortsValue({{1, sim->DevicePath()}}));
        form->Serial1->SetPort(1);
        form->Serial1->SetActive(true);
        ASSERT_TRUE(form->Serial1->Active());
    }
    void TearDown() override {
        form.reset();
        sim.reset();
    }

    // Everything the module received so far, once it holds at least n bytes.
    std::vector<std::uint8_t> Heard(std::size_t n) {
        std::vector<std::uint8_t> got;
        app.RunUntil(
            [&] {
                got = ReceivedBytes(ReadTrace(trace));
                return got.size() >= n;
            },
            5000);
        return got;
    }

    // Everything the module received, once it has stopped: bytes that get
    // no answer reach the trace only when the simulator ends.
    std::vector<std::uint8_t> HeardInTheEnd() {
        app.RunFor(100);
        sim->Stop();
        return ReceivedBytes(ReadTrace(trace));
    }

    void Press(TButton& b, TMouseButton mb = TMouseButton::mbLeft) { b.MouseDown(mb, {}, 10, 5); }
    void Release(TButton& b, TMouseButton mb = TMouseButton::mbLeft) { b.MouseUp(mb, {}, 10, 5); }

    std::string trace;
    std::unique_ptr<TSimProcess> sim;
};

using Bytes = std::vector<std::uint8_t>;

TEST_F(SlotsTestPlayback, B1TogglesWithItsOwnStopCode) {
    form->RdGrpB1.ClickItem(1);
    form->B2Test.SetEnabled(true);
    Press(form->B1Test);
    EXPECT_EQ(form->B1Test.Caption(), form->Stop1.Caption());
    EXPECT_EQ(form->B1Test.Tag, 1);
    EXPECT_FALSE(form->B2Test.Enabled());
    Release(form->B1Test);  // no release handler in toggle style
    Press(form->B1Test);
    EXPECT_EQ(form->B1Test.Caption(), form->Test1.Caption());
    EXPECT_EQ(form->B1Test.Tag, 0);
    EXPECT_TRUE(form->B2Test.Enabled());
    EXPECT_EQ(Heard(2), (Bytes{0x33, 0xA7})) << Hex(Heard(2));
}

// With the port open, the options enable the second slot's test button of
// the channels they treat: A2 and A3 for channel A, B2 for channel B.
TEST_F(SlotsTestPlayback, OptionsEnableTheTestButtonsOfTheirChannel) {
    struct Case {
        const char* name;
        int k;
        bool aMomentary, switchControl;
        bool a2, a3, b2;
    } cases[] = {
        {"channel A", 1, false, false, true, true, false},
        {"channel B", 3, false, false, false, false, true},
        {"both", 0, false, false, true, true, true},
        {"A momentary", 0, true, false, false, false, true},
        {"switch control", 0, false, true, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        form->RdGrpA1.ClickItem(1);
        if (form->AMomentary.Checked() != c.aMomentary) form->AMomentary.Click();
        form->SteuerSchalt.SetEnabled(true);
        (c.switchControl ? form->SteuerSchalt : form->SteuerMem).Click();
        for (TButton* b : {&form->A2Test, &form->A3Test, &form->B2Test}) b->SetEnabled(false);
        form->ApplySlotOptions(c.k);
        EXPECT_EQ(form->A2Test.Enabled(), c.a2);
        EXPECT_EQ(form->A3Test.Enabled(), c.a3);
        EXPECT_EQ(form->B2Test.Enabled(), c.b2);
    }
}

TEST_F(SlotsTestPlayback, PartnersOfA1AndA3) {
    form->RdGrpA1.ClickItem(1);
    form->RdGrpA3.ClickItem(1);
    TButton* all[] = {&form->A1Test, &form->A2Test, &form->A3Test, &form->B1Test, &form->B2Test};
    struct Case {
        TButton* pressed;
        std::vector<TButton*> partners;
    } cases[] = {{&form->A1Test, {&form->A2Test, &form->A3Test}}, {&form->A3Test, {&form->A1Test, &form->A2Test}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pressed->Name);
        for (TButton* b : all) b->SetEnabled(true);
        Press(*c.pressed);
        for (TButton* b : all) {
            const bool partner = std::find(c.partners.begin(), c.partners.end(), b) != c.partners.end();
            EXPECT_EQ(b->Enabled(), !partner) << b->Name;
        }
        Press(*c.pressed);
        for (TButton* b : all) EXPECT_TRUE(b->Enabled()) << b->Name;
    }
    EXPECT_EQ(Heard(4), (Bytes{0x31, 0x21, 0x35, 0x25}));
}

TEST_F(SlotsTestPlayback, A3StyleComesFromItsModeGroupAlone) {
    form->RdGrpA1.ClickItem(1);
    form->AMomentary.Click();  // momentary for A1 and A2, not for A3
    ASSERT_TRUE(form->AMomentary.Checked());
    form->RdGrpA3.ClickItem(1);
    form->A3Test.SetEnabled(true);
    Press(form->A3Test);
    EXPECT_EQ(form->A3Test.Caption(), form->Stop1.Caption());
    EXPECT_EQ(form->A3Test.Tag, 1);
    Press(form->A3Test);
    EXPECT_EQ(form->A3Test.Tag, 0);
    EXPECT_EQ(Heard(2), (Bytes{0x35, 0x25}));
}

TEST_F(SlotsTestPlayback, B1StopLeavesB2OffUnderSwitchControl) {
    form->SteuerSchalt.SetEnabled(true);
    form->SteuerSchalt.Click();
    form->RdGrpB1.ClickItem(1);
    Press(form->B1Test);
    Press(form->B1Test);
    EXPECT_FALSE(form->B2Test.Enabled());
    EXPECT_EQ(Heard(2), (Bytes{0x33, 0xA7}));
}

TEST_F(SlotsTestPlayback, A1InNoLoopPlaysWhileHeld) {
    Press(form->A1Test);
    EXPECT_EQ(form->A1Test.Caption(), form->Test1.Caption());
    EXPECT_EQ(form->A1Test.Tag, 0);
    Release(form->A1Test);
    EXPECT_TRUE(form->A1Test.Enabled());
    // Still momentary: a second press and release play and stop again.
    Press(form->A1Test);
    Release(form->A1Test);
    EXPECT_EQ(Heard(4), (Bytes{0x31, 0x21, 0x31, 0x21}));
    form->StopAllTests();  // not playing: nothing more is sent
    form->RxFlag = false;
    app.RunFor(200);
    EXPECT_EQ(Heard(4).size(), 4u);
}

TEST_F(SlotsTestPlayback, MomentaryBoxCountsOnlyForItsChannel) {
    form->RdGrpA1.ClickItem(1);
    form->AMomentary.Click();
    form->RdGrpB2.ClickItem(1);
    Press(form->A1Test);
    Release(form->A1Test);
    Press(form->B2Test);  // AMomentary has no say over channel B: toggles
    EXPECT_EQ(form->B2Test.Caption(), form->Stop1.Caption());
    Release(form->B2Test);
    EXPECT_EQ(Heard(3), (Bytes{0x31, 0x21, 0x34}));
}

TEST_F(SlotsTestPlayback, RightButtonPressDoesNothingButReleaseStops) {
    Press(form->A3Test, TMouseButton::mbRight);
    Release(form->A3Test, TMouseButton::mbRight);  // the release handler is attached from the start
    EXPECT_EQ(Heard(1), (Bytes{0x25}));
}

TEST_F(SlotsTestPlayback, StopAllTestsStopsThePlayingButtonsInOrder) {
    form->RdGrpA2.ClickItem(1);
    form->RdGrpB1.ClickItem(1);
    Press(form->B1Test);
    Press(form->A2Test);
    EXPECT_FALSE(form->A1Test.Enabled());
    form->A3Test.SetEnabled(false);
    form->StopAllTests();
    EXPECT_EQ(Heard(4), (Bytes{0x33, 0x32, 0x22, 0xA7}));
    for (TButton* b : {&form->A2Test, &form->B1Test}) {
        EXPECT_EQ(b->Caption(), form->Test1.Caption());
        EXPECT_EQ(b->Tag, 0);
    }
    EXPECT_TRUE(form->A1Test.Enabled());
    EXPECT_TRUE(form->A3Test.Enabled());
}

TEST_F(SlotsTestPlayback, APlayingButtonStopsEvenAfterItsModeChanged) {
    form->RdGrpB1.ClickItem(1);
    Press(form->B1Test);
    form->RdGrpB1.ClickItem(0);  // "No loop" would now mean momentary style
    form->StopAllTests();
    EXPECT_EQ(form->B1Test.Caption(), form->Test1.Caption());
    EXPECT_EQ(form->B1Test.Tag, 0);
    EXPECT_EQ(Heard(2), (Bytes{0x33, 0xA7}));
    // From now on the button is momentary again.
    Press(form->B1Test);
    Release(form->B1Test);
    EXPECT_EQ(Heard(4), (Bytes{0x33, 0xA7, 0x33, 0xA7}));
}

TEST_F(SlotsTestPlayback, SwitchPositionsAreSentOnEveryChange) {
    form->A3SrvTrkBr3.SetPosition(-125);
    form->A3SrvTrkBr3.SetPosition(125);
    EXPECT_EQ(form->A3SrvPrm3.Caption(), "125%");
    form->A3SrvTrkBr2.SetPosition(40);
    form->A3SrvTrkBr2.KeyDown(0x30, {});
    EXPECT_EQ(form->A3SrvTrkBr2.Position(), 0);
    EXPECT_EQ(form->A3SrvPrm2.Caption(), "0%");
    form->A3SrvTrkBr1.SetPosition(-1);
    form->A3SrvTrkBr1.KeyDown(0x60, {});
    EXPECT_EQ(HeardInTheEnd(), (Bytes{0x63, 0x02, 0x63, 0xFC, 0x62, 0xA7, 0x62, 0x7F, 0x61, 0x7E, 0x61, 0x7F}));
}

TEST_F(SlotsTestPlayback, ControlModeSendsNothing) {
    form->SteuerSchalt.SetEnabled(true);
    form->SteuerSchalt.Click();
    form->SteuerMem.Click();
    form->SteuerMem.Click();  // already checked: still refreshes every slot
    EXPECT_TRUE(form->SteuerMem.Checked());
    form->A3SrvTrkBr1.SetPosition(5);
    EXPECT_EQ(HeardInTheEnd(), (Bytes{0x61, 0x84}));
}

// Stopping a toggle test gives its partners back as the options have them:
// A2 stays off while A1's momentary function takes it out of use.
TEST_F(SlotsTestPlayback, StoppingAToggleTestLeavesASlotOutOfUseOff) {
    form->RdGrpA3.ClickItem(1);
    form->AMomentary.Click();
    ASSERT_FALSE(form->A2Test.Enabled());
    form->A1Test.SetEnabled(true);
    Press(form->A3Test);
    EXPECT_FALSE(form->A1Test.Enabled());
    Press(form->A3Test);
    EXPECT_TRUE(form->A1Test.Enabled());
    EXPECT_FALSE(form->A2Test.Enabled());
    form->BMomentary.Click();
    form->RdGrpB1.ClickItem(1);
    Press(form->B1Test);
    Press(form->B1Test);
    EXPECT_FALSE(form->B2Test.Enabled());
}

}  // namespace
}  // namespace kx::test
