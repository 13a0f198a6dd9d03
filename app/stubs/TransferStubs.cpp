// Placeholders for handlers not written yet: each does nothing and returns
// a neutral value. Remove a function here when its real definition lands.
#include "app/MainForm.h"

namespace kx {

void TMainForm::UploadSlot(int) {}
void TMainForm::MIUploadallClick(TObject*) {}
void TMainForm::AUploadClick(TObject*) {}
void TMainForm::POUploadClick(TObject*) {}
void TMainForm::DownLoadClick(TObject*) {}

}  // namespace kx
