// The captions of the program's message dialogs and the routine that shows
// a message with them.
#pragma once

#include "app/controls/Form.h"
#include "app/controls/Menu.h"
#include "platform/Application.h"

#include <string>
#include <vector>

namespace kx {

// A form that is never shown: its two pop-up menus hold the button
// captions (in the order of TMsgDlgBtn) and the dialog captions (indexed by
// TMsgDlgType).
class TDlgForm : public TForm {
public:
    TDlgForm();

    TPopupMenu PopupButtons{"PopupButtons"};
    TMenuItem Ja1{"Ja1", &PopupButtons.Items, "  Yes   "};
    TMenuItem Nein1{"Nein1", &PopupButtons.Items, "    No    "};
    TMenuItem OK1{"OK1", &PopupButtons.Items, "   OK   "};
    TMenuItem Abbrechen1{"Abbrechen1", &PopupButtons.Items, "   Cancel    "};
    TMenuItem Abbruch1{"Abbruch1", &PopupButtons.Items, "   Abort   "};
    TMenuItem Wiederholen1{"Wiederholen1", &PopupButtons.Items, "    Retry    "};
    TMenuItem Ignorieren1{"Ignorieren1", &PopupButtons.Items, "   Ignore   "};
    TMenuItem Alles1{"Alles1", &PopupButtons.Items, "   All   "};
    TMenuItem Neinzuallen1{"Neinzuallen1", &PopupButtons.Items, "    No to all    "};
    TMenuItem Jazuallen1{"Jazuallen1", &PopupButtons.Items, "  Yes to all   "};
    TMenuItem Hilfe1{"Hilfe1", &PopupButtons.Items, "   Help    "};

    TPopupMenu PopupTypes{"PopupTypes"};
    TMenuItem Warning{"Warning", &PopupTypes.Items, "Warning    "};
    TMenuItem Fehler1{"Fehler1", &PopupTypes.Items, "Error       "};
    TMenuItem Information1{"Information1", &PopupTypes.Items, "Information    "};
    TMenuItem Besttigung1{"Besttigung1", &PopupTypes.Items, "Confirmation   "};
};

// The message box ShowMessageDialog shows: the caption of the dialog type
// (or Caption when not empty), the buttons in the order given with the first
// one captioned as OK1 and the others left to the toolkit.
TMessageBox BuildMessageDialog(const TDlgForm& dlg, const std::string& Msg, TMsgDlgType DlgType,
                               const std::vector<TMsgDlgBtn>& Buttons, const std::string& Caption);

// Shows it modally; the answer is not used.
void ShowMessageDialog(TApplication& app, const TDlgForm& dlg, const std::string& Msg, TMsgDlgType DlgType,
                       const std::vector<TMsgDlgBtn>& Buttons, const std::string& Caption);

}  // namespace kx
