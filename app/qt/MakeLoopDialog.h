// The "Make loop…" dialog: a thin view of the form's TMakeLoop.
#pragma once

#include <QDialog>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QScrollBar;
class QTimer;
class QDoubleSpinBox;
class QComboBox;
class QPushButton;
class QSpinBox;

namespace kx {

class TMainForm;
class TMakeLoop;
class TLoopWaveView;
class TLoopSeamView;

class TMakeLoopDialog : public QDialog {
public:
    TMakeLoopDialog(TMainForm& form, TMakeLoop& model, QWidget* parent);

    // The waveform with the borders (keys and mouse go here).
    QWidget* WaveView() const;
    // The sample the preview's cursor stands on, as drawn.
    std::optional<std::size_t> ShownCursor() const;

protected:
    // A close with work not applied asks first.
    void reject() override;
    // A sound file dropped anywhere on the dialog is opened as "Open
    // sound…" would.
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    void OpenSound(const std::string& path);
    void Refresh();
    void Say(const std::string& error);
    void FollowPreview();

    TMainForm& form_;
    TMakeLoop& model_;
    TLoopWaveView* wave_ = nullptr;
    TLoopSeamView* seam_ = nullptr;
    QLabel* sound_ = nullptr;
    QLabel* borders_ = nullptr;
    QLabel* quality_ = nullptr;
    QLabel* message_ = nullptr;
    QDoubleSpinBox* crossfade_ = nullptr;
    QDoubleSpinBox* fadeIn_ = nullptr;
    QDoubleSpinBox* fadeOut_ = nullptr;
    QComboBox* dither_ = nullptr;
    QPushButton* apply_ = nullptr;
    QPushButton* undo_ = nullptr;
    QPushButton* redo_ = nullptr;
    QDoubleSpinBox* loopStart_ = nullptr;
    QDoubleSpinBox* loopEnd_ = nullptr;
    QComboBox* unit_ = nullptr;
    QComboBox* ramp_ = nullptr;
    QLabel* rampShown_ = nullptr;
    QCheckBox* normalize_ = nullptr;
    QPushButton* previous_ = nullptr;
    QPushButton* next_ = nullptr;
    QLabel* candidate_ = nullptr;
    QScrollBar* scroll_ = nullptr;
    QTimer* cursorTimer_ = nullptr;
    // What needs a sound to work on.
    std::vector<QWidget*> needSound_;
};

// Opens the dialog whenever the form asks for it (its "Make loop…" items);
// one dialog at a time; on closing the form keeps the work not applied.
void InstallMakeLoopDialog(TMainForm& form, QWidget* window);

}  // namespace kx
