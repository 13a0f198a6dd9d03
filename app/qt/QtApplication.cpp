/*
 * Runs the event loop, timers, message boxes, file dialogs and wait cursor on Qt. Wake-ups and
 * posted calls arrive as queued calls on receiver_, which also parents the timers. ShowMessage and
 * AskMessage both build their box in MakeMessageBox and answer with a button index, but the first
 * blocks in a nested loop while the second returns at once and calls back. MessageHook and
 * FileHook, when set, answer in place of a dialog.
 */
#include "QtApplication.h"

#include "files/FileWrite.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace kx {

TQtApplication::TQtApplication() = default;

TQtApplication::~TQtApplication() {
    // The timers are children of receiver_ too; deleting a child takes it off its parent's list,
    // so none is deleted twice.
    for (auto& [id, timer] : timers_) delete timer;
    if (hourglass_) QApplication::restoreOverrideCursor();
}

void TQtApplication::ProcessMessages() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    RunPostedCalls();
}

void TQtApplication::HandleMessage() {
    // Calls that were already waiting count as the message. Blocking after them could sleep
    // although the caller now has something new to look at.
    if (RunPostedCalls() > 0) return;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    RunPostedCalls();
}

void TQtApplication::Wake() {
    // An empty queued call is an event: a blocked HandleMessage returns.
    QMetaObject::invokeMethod(&receiver_, [] {}, Qt::QueuedConnection);
}

void TQtApplication::OnCallPosted() {
    // Runs the call from whatever loop is running (the main loop or a wait).
    QMetaObject::invokeMethod(&receiver_, [this] { RunPostedCalls(); }, Qt::QueuedConnection);
}

TimerId TQtApplication::StartTimer(unsigned intervalMs, std::function<void()> onTimer) {
    TimerId id = nextTimerId_++;
    auto* timer = new QTimer(&receiver_);
    // Qt's default coarse timers may drift by about 5% of the interval; precise ones aim at the
    // millisecond.
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(int(intervalMs));
    QObject::connect(timer, &QTimer::timeout, &receiver_, [this, id, fn = std::move(onTimer)] {
        // A handler may run an event loop in which another timer fires, so the running ids form a
        // stack. StopTimer searches it to learn whether the timer is in the middle of its own
        // handler.
        runningTimers_.push_back(id);
        fn();
        runningTimers_.pop_back();
    });
    timers_[id] = timer;
    timer->start();
    return id;
}

void TQtApplication::StopTimer(TimerId id) {
    auto it = timers_.find(id);
    if (it == timers_.end()) return;
    QTimer* timer = it->second;
    // With the entry gone first, a second stop of the same id returns early and the destructor
    // won't delete the timer again.
    timers_.erase(it);
    timer->stop();
    // A timer whose handler is running goes once the handler is done. Others
    // go now: deferred deletes wait for the outermost event loop, and a
    // transfer, which runs inside a click, starts and stops a timer per block.
    if (std::find(runningTimers_.begin(), runningTimers_.end(), id) != runningTimers_.end())
        timer->deleteLater();
    else
        delete timer;
}

// Counts the objects themselves, so a stopped timer still waiting for its deferred delete is
// included although timers_ no longer lists it.
std::size_t TQtApplication::TimerObjectCount() const {
    return std::size_t(receiver_.findChildren<QTimer*>(Qt::FindDirectChildrenOnly).size());
}

QString QtMessageText(const std::string& text) {
    QString s = QString::fromStdString(text);
    // The pair must be replaced before the single "\r", or "a\r\nb" would end up with two line
    // breaks.
    s.replace("\r\n", "\n");
    s.replace('\r', '\n');
    return s;
}

namespace {

QMessageBox::Icon IconOf(TMsgDlgType type) {
    switch (type) {
    case TMsgDlgType::mtWarning: return QMessageBox::Warning;
    case TMsgDlgType::mtError: return QMessageBox::Critical;
    case TMsgDlgType::mtInformation: return QMessageBox::Information;
    case TMsgDlgType::mtConfirmation: return QMessageBox::Question;
    case TMsgDlgType::mtCustom: break;
    }
    return QMessageBox::NoIcon;
}

QString DefaultCaption(TMsgDlgType type) {
    switch (type) {
    case TMsgDlgType::mtWarning: return "Warning";
    case TMsgDlgType::mtError: return "Error";
    case TMsgDlgType::mtInformation: return "Information";
    case TMsgDlgType::mtConfirmation: return "Confirm";
    case TMsgDlgType::mtCustom: break;
    }
    return QCoreApplication::applicationName();
}

QMessageBox::StandardButton StandardOf(TMsgDlgBtn b) {
    switch (b) {
    case TMsgDlgBtn::mbYes: return QMessageBox::Yes;
    case TMsgDlgBtn::mbNo: return QMessageBox::No;
    case TMsgDlgBtn::mbOK: return QMessageBox::Ok;
    case TMsgDlgBtn::mbCancel: return QMessageBox::Cancel;
    case TMsgDlgBtn::mbAbort: return QMessageBox::Abort;
    case TMsgDlgBtn::mbRetry: return QMessageBox::Retry;
    case TMsgDlgBtn::mbIgnore: return QMessageBox::Ignore;
    case TMsgDlgBtn::mbAll: return QMessageBox::YesToAll;  // the nearest Qt has
    case TMsgDlgBtn::mbNoToAll: return QMessageBox::NoToAll;
    case TMsgDlgBtn::mbYesToAll: return QMessageBox::YesToAll;
    case TMsgDlgBtn::mbHelp: return QMessageBox::Help;
    }
    return QMessageBox::Ok;
}

}  // namespace

// A message box as the program wants it, with its buttons in order.
QMessageBox* TQtApplication::MakeMessageBox(const TMessageBox& box, std::vector<QAbstractButton*>& buttons) {
    // The caller takes over the box: ShowMessage holds it in a unique_ptr, AskMessage lets it
    // delete itself on close.
    auto* dlg = new QMessageBox(dialogParent_);
    dlg->setIcon(IconOf(box.Type));
    dlg->setWindowTitle(box.Caption.empty() ? DefaultCaption(box.Type) : QString::fromStdString(box.Caption));
    // Left to detect the format itself, Qt could take text containing tags for rich text and not
    // show it literally.
    dlg->setTextFormat(Qt::PlainText);
    dlg->setText(QtMessageText(box.Text));
    std::vector<TMsgDlgBtn> kinds = box.Buttons.empty() ? std::vector<TMsgDlgBtn>{TMsgDlgBtn::mbOK} : box.Buttons;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        // Two kinds that Qt maps alike get a button each.
        QPushButton* b = dlg->addButton(StandardOf(kinds[i]));
        // Each pointer may stand in buttons only once, because ButtonIndex returns the first
        // match: a repeat would answer with the earlier button's index. mbAll and mbYesToAll, for
        // example, both map to YesToAll.
        if (std::find(buttons.begin(), buttons.end(), b) != buttons.end()) b = dlg->addButton("", QMessageBox::AcceptRole);
        if (i < box.ButtonCaptions.size() && !box.ButtonCaptions[i].empty())
            b->setText(QString::fromStdString(box.ButtonCaptions[i]));
        buttons.push_back(b);
    }
    // An index outside the list, such as -1, leaves the default button to Qt. The cast holds
    // because only QPushButtons were stored.
    if (box.DefaultButton >= 0 && std::size_t(box.DefaultButton) < buttons.size())
        dlg->setDefaultButton(static_cast<QPushButton*>(buttons[std::size_t(box.DefaultButton)]));
    return dlg;
}

namespace {
// The index matches the order of box.Buttons. A box that ended without a click has a null clicked
// button, which isn't in the list and gives -1.
int ButtonIndex(const std::vector<QAbstractButton*>& buttons, QAbstractButton* clicked) {
    auto it = std::find(buttons.begin(), buttons.end(), clicked);
    return it == buttons.end() ? -1 : int(it - buttons.begin());
}
}  // namespace

int TQtApplication::ShowMessage(const TMessageBox& box) {
    if (MessageHook) return MessageHook(box);
    // Once EndModalMessages has run, a further box isn't shown and answers -1, so code unwinding
    // from an ended box can't block on the next one.
    if (modalEnded_) return -1;
    std::vector<QAbstractButton*> buttons;
    std::unique_ptr<QMessageBox> dlg(MakeMessageBox(box, buttons));
    // Boxes can nest, since exec() runs an event loop. The inner exec() returns before the outer
    // one, so pop_back() removes the right entry.
    modal_.push_back(dlg.get());
    dlg->exec();
    modal_.pop_back();
    return ButtonIndex(buttons, dlg->clickedButton());
}

void TQtApplication::EndModalMessages() {
    // The flag is set before any box ends, so whatever resumes as a result already sees it.
    modalEnded_ = true;
    // done(), not close(): a box without an escape button ignores a close.
    for (const QPointer<QMessageBox>& box : modal_)
        if (box) box->done(-1);
}

TQtApplication::TQuestionId TQtApplication::AskMessage(const TMessageBox& box, std::function<void(int)> onAnswer) {
    if (MessageHook) {
        // Here the answer comes before the id is returned, so onAnswer must not rely on the caller
        // having stored it.
        onAnswer(MessageHook(box));
        return 0;
    }
    std::vector<QAbstractButton*> buttons;
    QMessageBox* dlg = MakeMessageBox(box, buttons);
    // Window-modal and left to the event loop: what runs below (a transfer
    // inside a click) goes on while the user thinks.
    dlg->setWindowModality(Qt::WindowModal);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    const TQuestionId id = nextQuestionId_++;
    questions_[id] = dlg;
    QObject::connect(dlg, &QDialog::finished, &receiver_, [this, id, dlg, buttons, fn = std::move(onAnswer)] {
        // Erasing both tests and claims the question: fn runs at most once, and a DropQuestion for
        // this id from within fn finds nothing.
        if (questions_.erase(id) == 0) return;  // dropped
        fn(ButtonIndex(buttons, dlg->clickedButton()));
    });
    dlg->open();
    return id;
}

void TQtApplication::DropQuestion(TQuestionId id) {
    auto it = questions_.find(id);
    if (it == questions_.end()) return;
    QPointer<QMessageBox> dlg = it->second;
    // The entry must go before close(): closing emits finished, and its handler takes a missing id
    // to mean that no answer is wanted.
    questions_.erase(it);
    if (dlg) dlg->close();
}

// Turns "name|patterns" pairs into Qt's form: "Sound files (*.wav;*.raw)|*.wav;*.raw" becomes
// "Sound files (*.wav *.raw)". A last part without a partner is ignored, so an empty filter gives
// an empty list.
QStringList QtNameFilters(const std::string& filter) {
    QStringList parts = QString::fromStdString(filter).split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(';', Qt::SkipEmptyParts);
        for (QString& p : patterns) p = p.trimmed();
        // A name that shows its patterns already ("Sound files (*.wav;*.raw)")
        // gets them once, in the dialog's own form.
        static const QRegularExpression shownPatterns("\\s*\\([^()]*\\)\\s*$");
        QString name = parts[i].trimmed();
        name.remove(shownPatterns);
        // Passing both values to one arg() call fills the places together, so a "%2" inside the
        // name stays as it is.
        out << QString("%1 (%2)").arg(name, patterns.join(' '));
    }
    return out;
}

std::optional<std::string> TQtApplication::FileDialog(const TFileDialog& dlg, bool save) {
    if (FileHook) return FileHook(dlg, save);
    QFileDialog fd(dialogParent_, QString::fromStdString(dlg.Title), QString::fromStdString(dlg.InitialDir));
    fd.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    fd.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    QStringList filters = QtNameFilters(dlg.Filter);
    if (!filters.isEmpty()) fd.setNameFilters(filters);
    // Qt appends this suffix only to a chosen name that has none.
    if (!dlg.DefaultExt.empty()) fd.setDefaultSuffix(QString::fromStdString(dlg.DefaultExt));
    if (save && !dlg.ConfirmOverwrite) fd.setOption(QFileDialog::DontConfirmOverwrite);
    if (!dlg.FileName.empty()) fd.selectFile(QString::fromStdString(dlg.FileName));
    // A cancelled dialog gives nullopt, as does one accepted without a file.
    if (fd.exec() != QDialog::Accepted || fd.selectedFiles().isEmpty()) return std::nullopt;
    const std::string chosen = fd.selectedFiles().first().toStdString();
    // The suffix Qt adds keeps its own overwrite question right, but must not
    // turn a device the user named into a new file beside it.
    return save && !dlg.DefaultExt.empty() ? DialogSaveName(chosen, "." + dlg.DefaultExt) : chosen;
}

std::optional<std::string> TQtApplication::OpenFile(const TFileDialog& dlg) { return FileDialog(dlg, false); }

std::optional<std::string> TQtApplication::SaveFile(const TFileDialog& dlg) { return FileDialog(dlg, true); }

void TQtApplication::SetCursor(TCursor cursor) {
    bool wantHourglass = cursor == TCursor::crHourGlass;
    // Qt stacks override cursors, so asking twice for the hourglass must push only once; a single
    // restore then removes it. Every other cursor value just means no hourglass.
    if (wantHourglass == hourglass_) return;
    if (wantHourglass) QApplication::setOverrideCursor(Qt::WaitCursor);
    else QApplication::restoreOverrideCursor();
    hourglass_ = wantHourglass;
}

}  // namespace kx
