// The module found, kept in view in the status bar's last panel.
#include "app/MainForm.h"
#include "link/ModuleGlance.h"
#include "serial/Quorlan_Serial2.h"

namespace kx {

void TMainForm::ShowModuleGlance() {
    const bool open = Serial1 && Serial1->Active();
    std::string text = kNoModuleText;
    if (ModuleFound && open) {
        text = ModuleGlanceText(int(Serial1->Port()), ModuleFirmware, ModuleMemoryKnown ? ReportedMemorySize : 0);
    }
    Status.SetPanelText(kModulePanel, text);
}

}  // namespace kx
