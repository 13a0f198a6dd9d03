// Placeholders for handlers not written yet: each does nothing and returns
// a neutral value. Remove a function here when its real definition lands.
#include "app/MainForm.h"

namespace kx {

void TMainForm::ConfigureForModule(int) {}
void TMainForm::Serial1RxData(TSerial*) {}
void TMainForm::Serial1Message(TSerial*, const std::string&) {}
bool TMainForm::WaitForBytes(int, int) { return true; }
bool TMainForm::WaitForAnyByte(int) { return true; }
void TMainForm::Timer1Timer(TObject*) {}
void TMainForm::LockWindow() {}
void TMainForm::UnlockWindow() {}
void TMainForm::ScanPorts() {}
void TMainForm::MICOM1Click(TObject*) {}
void TMainForm::Neusuchen1Click(TObject*) {}
void TMainForm::Autosuchen1Click(TObject*) {}
void TMainForm::FormDeviceChange() {}

}  // namespace kx
