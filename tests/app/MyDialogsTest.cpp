/*
 * Checks the message boxes built from the dialog form: the text passes through unchanged, an empty
 * caption is filled in from the message type, and the first button takes the form's own wording.
 * One table calls BuildMessageDialog directly, while another test sends a box through
 * ShowMessageDialog to a headless application, which records it in Messages. The last test pins
 * the order of the form's menu items, since button kinds index them.
 */
#include "app/MyDialogs.h"

#include "platform/HeadlessApplication.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

TEST(MyDialogsTest, CaptionOfTheTypeOrThePassedOneAndOnlyTheFirstButtonRenamed) {
    TDlgForm dlg;
    struct Case {
        TMsgDlgType type;
        std::vector<TMsgDlgBtn> buttons;
        const char* caption;
        const char* expectCaption;
        std::vector<std::string> expectButtonCaptions;
    };
    // mtCustom has no caption of its own, so with an empty one passed the box stays untitled.
    const Case cases[] = {
        {TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, "", "Error       ", {"   OK   "}},
        {TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, "", "Information    ", {"   OK   "}},
        {TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK}, "", "Warning    ", {"   OK   "}},
        {TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbOK}, "", "Confirmation   ", {"   OK   "}},
        {TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, "Mine", "Mine", {"   OK   "}},
        // Two buttons: the first gets OK1's caption, the other keeps the
        // toolkit's.
        {TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, "", "Confirmation   ", {"   OK   "}},
        {TMsgDlgType::mtCustom, {TMsgDlgBtn::mbOK}, "", "", {"   OK   "}},
    };
    for (const Case& c : cases) {
        TMessageBox box = BuildMessageDialog(dlg, "Module not found!        ", c.type, c.buttons, c.caption);
        EXPECT_EQ(box.Text, "Module not found!        ");
        EXPECT_EQ(box.Caption, c.expectCaption);
        EXPECT_EQ(box.Type, c.type);
        EXPECT_EQ(box.Buttons, c.buttons);
        // Compared as a whole vector: for mbYes and mbNo it must hold one entry, not two.
        EXPECT_EQ(box.ButtonCaptions, c.expectButtonCaptions);
    }
}

TEST(MyDialogsTest, ShownModallyThroughTheApplication) {
    THeadlessApplication app;
    TDlgForm dlg;
    ShowMessageDialog(app, dlg, "     CRC error! ", TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, "");
    ASSERT_EQ(app.Messages.size(), 1u);
    EXPECT_EQ(app.Messages[0].Text, "     CRC error! ");
    EXPECT_EQ(app.Messages[0].Caption, "Error       ");
}

TEST(MyDialogsTest, TheHolderKeepsButtonCaptionsInTheOrderOfTheButtonKinds) {
    TDlgForm dlg;
    EXPECT_EQ(dlg.Caption(), "Form");
    ASSERT_EQ(dlg.PopupButtons.Items.Count(), 11);
    // The enum value is the item's index, so reordering either side alone would mix up the
    // captions.
    EXPECT_EQ(dlg.PopupButtons.Items.Items(int(TMsgDlgBtn::mbOK))->Caption(), "   OK   ");
    EXPECT_EQ(dlg.PopupButtons.Items.Items(int(TMsgDlgBtn::mbHelp))->Caption(), "   Help    ");
    ASSERT_EQ(dlg.PopupTypes.Items.Count(), 4);
}

}  // namespace
}  // namespace kx
