// The toolkit seam realised with Qt: the event pump, posted calls, timers,
// message boxes, file dialogs and the cursor.
#pragma once

#include "platform/Application.h"

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <map>
#include <vector>

class QAbstractButton;
class QMessageBox;
class QTimer;

namespace kx {

class TQtApplication : public TApplication {
public:
    TQtApplication();
    ~TQtApplication() override;

    // The window the dialogs belong to.
    void SetDialogParent(QWidget* parent) { dialogParent_ = parent; }

    void ProcessMessages() override;
    // Sleeps in the event loop until an event, a timer or a posted call
    // comes; never spins.
    void HandleMessage() override;
    void Wake() override;

    TimerId StartTimer(unsigned intervalMs, std::function<void()> onTimer) override;
    void StopTimer(TimerId id) override;
    // Timer objects still alive, stopped ones not yet freed included.
    std::size_t TimerObjectCount() const;

    int ShowMessage(const TMessageBox& box) override;
    TQuestionId AskMessage(const TMessageBox& box, std::function<void(int)> onAnswer) override;
    void DropQuestion(TQuestionId id) override;
    void EndModalMessages() override;
    std::optional<std::string> OpenFile(const TFileDialog& dlg) override;
    std::optional<std::string> SaveFile(const TFileDialog& dlg) override;
    void SetCursor(TCursor cursor) override;

    // Replaces the modal dialogs (tests, scripted runs): when set, it answers
    // instead of a dialog being shown.
    std::function<int(const TMessageBox&)> MessageHook;
    std::function<std::optional<std::string>(const TFileDialog&, bool save)> FileHook;

protected:
    void OnCallPosted() override;

private:
    std::optional<std::string> FileDialog(const TFileDialog& dlg, bool save);
    QMessageBox* MakeMessageBox(const TMessageBox& box, std::vector<QAbstractButton*>& buttons);

    QObject receiver_;  // queued calls and timers live on it
    QPointer<QWidget> dialogParent_;
    std::map<TimerId, QTimer*> timers_;
    std::map<TQuestionId, QPointer<QMessageBox>> questions_;  // open, unanswered
    std::vector<QPointer<QMessageBox>> modal_;                // ShowMessage's, innermost last
    bool modalEnded_ = false;
    TQuestionId nextQuestionId_ = 1;
    std::vector<TimerId> runningTimers_;  // whose handlers are under way, innermost last
    TimerId nextTimerId_ = 1;
    bool hourglass_ = false;
};

// "Sound files|*.wav;*.raw|All|*" -> "Sound files (*.wav *.raw)", "All (*)";
// "Sound files (*.wav;*.raw)|*.wav;*.raw" -> "Sound files (*.wav *.raw)".
QStringList QtNameFilters(const std::string& filter);

// Lone carriage returns (the program's line ends) as line feeds.
QString QtMessageText(const std::string& text);

}  // namespace kx
