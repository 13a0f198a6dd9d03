// Placeholders for handlers not written yet: each does nothing and returns
// a neutral value. Remove a function here when its real definition lands.
#include "app/MainForm.h"

namespace kx {

void TMainForm::POPhase1Click(TObject*) {}
void TMainForm::POPhase2Click(TObject*) {}
void TMainForm::POPhase3Click(TObject*) {}
std::int32_t TMainForm::CheckWaveFile(std::FILE*&, std::int32_t&) { return 0; }

void TMainForm::POSaveClick(TObject*) {}
bool TMainForm::WriteWaveHeader(std::FILE*, int, std::int32_t) { return false; }

void TMainForm::POSampleClick(TObject*) {}
void TMainForm::POLoadClick(TObject*) {}

void TMainForm::Projektladen1Click(TObject*) {}
void TMainForm::Projektspeichern1Click(TObject*) {}

}  // namespace kx
