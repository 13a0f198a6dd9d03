// What a screen reader is told of the widgets that paint themselves or show
// a value other than their own: the sliders (their label's value, the sign
// included), the waveform pictures and the memory gauge.
#pragma once

class QWidget;

namespace kx {

class TControl;

// Installs the factory once per process.
void InstallAccessibility();

// Hands the control's accessible name and description to its widget.
void SyncAccessibleText(const TControl& control, QWidget* widget);

}  // namespace kx
