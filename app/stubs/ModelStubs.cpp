// Placeholders for handlers not written yet: each does nothing and returns
// a neutral value. Remove a function here when its real definition lands.
#include "app/MainForm.h"

namespace kx {

// The parameters in these definitions stay unnamed because no body reads them. A second definition
// of the same member in another source file would break the link.
void TMainForm::ShowMemoryUsage() {}
void TMainForm::ShowSlotTimes() {}
void TMainForm::ClearSlot(int) {}
void TMainForm::POClearClick(TObject*) {}

void TMainForm::ApplySlotOptions(int) {}
void TMainForm::ShowSlotOptions(int) {}
void TMainForm::AMomentaryClick(TObject*) {}
void TMainForm::A16kHzClick(TObject*) {}
void TMainForm::RdGrpA1Click(TObject*) {}
// The bool is a reference and is not written, so the caller reads back the value it put in.
void TMainForm::PageControl1Changing(TObject*, bool&) {}

// The array is not filled: the caller finds in it what it held before, so it must be initialised
// before the call.
void TMainForm::ReadServoSliders(std::array<std::uint8_t, ServoPointCount>&) {}
// The vector is neither cleared nor resized; one passed in empty comes back empty.
void TMainForm::BuildServoCurve(std::vector<std::uint8_t>&, int, int) {}
void TMainForm::ShowServoCurve(int) {}
void TMainForm::UpdateServoSliders() {}
void TMainForm::A1SrvTrkBr1Change(TObject*) {}
// The unsigned short comes back as it went in, here and in A3SrvTrkBr1KeyDown.
void TMainForm::A1SrvTrkBr1KeyDown(TObject*, unsigned short&, TShiftState) {}
void TMainForm::A1SetToZeroClick(TObject*) {}
void TMainForm::Timer2Timer(TObject*) {}
void TMainForm::A1HilfClick(TObject*) {}
void TMainForm::A1ServoClick(TObject*) {}
void TMainForm::A1SchaltClick(TObject*) {}

void TMainForm::DrawWaveform(int) {}
void TMainForm::A1PaintPaint(TObject*) {}
void TMainForm::A3PaintPaint(TObject*) {}
void TMainForm::ShowSlotCaptions() {}

void TMainForm::StopAllTests() {}
// The down and up handlers keep no state between them, so an up without its down, or two downs in
// a row, changes nothing.
void TMainForm::A1TestMouseDown(TObject*, TMouseButton, TShiftState, int, int) {}
void TMainForm::A1TestMouseUp(TObject*, TMouseButton, TShiftState, int, int) {}
void TMainForm::A2TestMouseDown(TObject*, TMouseButton, TShiftState, int, int) {}
void TMainForm::A2TestMouseUp(TObject*, TMouseButton, TShiftState, int, int) {}
void TMainForm::B1TestMouseDown(TObject*, TMouseButton, TShiftState, int, int) {}
void TMainForm::B1TestMouseUp(TObject*, TMouseButton, TShiftState, int, int) {}
void TMainForm::B2TestMouseDown(TObject*, TMouseButton, TShiftState, int, int) {}
void TMainForm::B2TestMouseUp(TObject*, TMouseButton, TShiftState, int, int) {}
void TMainForm::A3TestMouseDown(TObject*, TMouseButton, TShiftState, int, int) {}
void TMainForm::A3TestMouseUp(TObject*, TMouseButton, TShiftState, int, int) {}
void TMainForm::A3SrvTrkBr1Change(TObject*) {}
void TMainForm::A3SrvTrkBr1KeyDown(TObject*, unsigned short&, TShiftState) {}
void TMainForm::SteuerMemClick(TObject*) {}
void TMainForm::SteuerSchaltClick(TObject*) {}

}  // namespace kx
