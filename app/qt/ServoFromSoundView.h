// The "Servo from sound…" dialog's widgets over TServoFromSoundDialog.
#pragma once

#include "app/ServoFromSoundDialog.h"

class QWidget;

namespace kx {

// Shows the dialog modally over parent until it is applied or cancelled.
void ShowServoFromSoundDialog(TServoFromSoundDialog& model, QWidget* parent);

}  // namespace kx
