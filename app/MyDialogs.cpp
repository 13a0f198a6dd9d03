#include "MyDialogs.h"

namespace kx {

TDlgForm::TDlgForm() : TForm("DlgForm") { SetCaption("Form"); }

TMessageBox BuildMessageDialog(const TDlgForm& dlg, const std::string& Msg, TMsgDlgType DlgType,
                               const std::vector<TMsgDlgBtn>& Buttons, const std::string& Caption) {
    TMessageBox box;
    box.Text = Msg;
    box.Type = DlgType;
    box.Buttons = Buttons;
    // A custom type has no caption of its own in the list: the toolkit's
    // caption stays unless one is passed.
    int type = int(DlgType);
    if (type >= 0 && type < dlg.PopupTypes.Items.Count()) box.Caption = dlg.PopupTypes.Items.Items(type)->Caption();
    if (!Caption.empty()) box.Caption = Caption;
    if (!box.Buttons.empty()) box.ButtonCaptions = {dlg.OK1.Caption()};
    return box;
}

void ShowMessageDialog(TApplication& app, const TDlgForm& dlg, const std::string& Msg, TMsgDlgType DlgType,
                       const std::vector<TMsgDlgBtn>& Buttons, const std::string& Caption) {
    app.ShowMessage(BuildMessageDialog(dlg, Msg, DlgType, Buttons, Caption));
}

}  // namespace kx
