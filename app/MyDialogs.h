// The captions of the program's message dialogs and the routine that shows
// a message with them.
#pragma once

#include "app/controls/Form.h"
#include "app/controls/Menu.h"
#include "app/ProgramTexts.h"
#include "platform/Application.h"

#include <string>
#include <vector>

namespace kx {

// A form that is never shown: its two pop-up menus hold the button
// captions (in the order of TMsgDlgBtn) and the dialog captions (indexed by
// TMsgDlgType), from the dialog texts' table.
class TDlgForm : public TForm {
public:
    TDlgForm();

    TPopupMenu PopupButtons{"PopupButtons"};
    TMenuItem Ja1{"Ja1", &PopupButtons.Items, std::string(DialogText("Ja1"))};
    TMenuItem Nein1{"Nein1", &PopupButtons.Items, std::string(DialogText("Nein1"))};
    TMenuItem OK1{"OK1", &PopupButtons.Items, std::string(DialogText("OK1"))};
    TMenuItem Abbrechen1{"Abbrechen1", &PopupButtons.Items, std::string(DialogText("Abbrechen1"))};
    TMenuItem Abbruch1{"Abbruch1", &PopupButtons.Items, std::string(DialogText("Abbruch1"))};
    TMenuItem Wiederholen1{"Wiederholen1", &PopupButtons.Items, std::string(DialogText("Wiederholen1"))};
    TMenuItem Ignorieren1{"Ignorieren1", &PopupButtons.Items, std::string(DialogText("Ignorieren1"))};
    TMenuItem Alles1{"Alles1", &PopupButtons.Items, std::string(DialogText("Alles1"))};
    TMenuItem Neinzuallen1{"Neinzuallen1", &PopupButtons.Items, std::string(DialogText("Neinzuallen1"))};
    TMenuItem Jazuallen1{"Jazuallen1", &PopupButtons.Items, std::string(DialogText("Jazuallen1"))};
    TMenuItem Hilfe1{"Hilfe1", &PopupButtons.Items, std::string(DialogText("Hilfe1"))};

    TPopupMenu PopupTypes{"PopupTypes"};
    TMenuItem Warning{"Warning", &PopupTypes.Items, std::string(DialogText("Warning"))};
    TMenuItem Fehler1{"Fehler1", &PopupTypes.Items, std::string(DialogText("Fehler1"))};
    TMenuItem Information1{"Information1", &PopupTypes.Items, std::string(DialogText("Information1"))};
    TMenuItem Besttigung1{"Besttigung1", &PopupTypes.Items, std::string(DialogText("Besttigung1"))};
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
