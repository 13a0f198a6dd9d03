// The real window: built by walking the form's controls and menus, kept in
// step through their change notices, and passing the user's actions on to
// the controls' events.
#pragma once

#include "app/MainForm.h"

#include <QEvent>
#include <QMainWindow>

#include <functional>
#include <map>
#include <vector>

class QAction;
class QScrollArea;
class QMenu;
class QDragEnterEvent;
class QDropEvent;
class QKeyEvent;
class QTimer;

namespace kx {

class TQtMainWindow : public QMainWindow {
public:
    explicit TQtMainWindow(TMainForm& form, QWidget* parent = nullptr);
    ~TQtMainWindow() override;

    TMainForm& Form() { return form_; }
    QWidget* WidgetOf(const TControl& control) const;
    QAction* ActionOf(const TMenuItem& item) const;  // also a menu's own action
    QMenu* MenuOf(const TMenuItem& item) const;

    // Runs once, right after the window is first shown; by default the
    // form's FormShow.
    std::function<void()> OnFirstShow;
    bool FirstShowDone() const { return firstShowDone_; }

    // Opens a pop-up menu at a screen position; returns when it closed.
    void ShowPopup(TPopupMenu& menu, const QPoint& globalPos);

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    // The desktop's colours reach the form's pictures (WindowColors.cpp).
    void changeEvent(QEvent* e) override;
    void TellWindowColors();
    bool eventFilter(QObject* watched, QEvent* e) override;
    // Dropped files and the space bar (DropAndPlay.cpp).
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    void Build(TControl& control, QWidget* parentWidget);
    void Hook(TComponent& component);
    void Changed(TComponent& component, TChange what);
    void SyncControl(TControl& control);
    void SyncPageControl(TPageControl& pc);

    void BuildMenuBar();
    void FillMenu(QMenu* menu, TMenuItem& parent);
    void SyncMenuItem(TMenuItem& item);
    QAction* AddMenuAction(QMenu* menu, TMenuItem& item);

    TControl* ControlOf(QObject* widget) const;
    void TakeDropsAndPlayKeys();
    int SlotAt(QWidget* w) const;  // the slot whose panel holds w, or 0
    bool PlayKey(QKeyEvent* e);    // true when the key was taken here
    bool MenuKey(QKeyEvent* e);    // Shift+F10
    void ReleaseButton(TButton& b);
    void TrackHover(QObject* watched, QEvent::Type type);
    std::string HintFor(const TControl* control) const;

    // The layout shown larger for the desktop's text size or a larger window.
    int Zoomed(int v) const;
    void ZoomCentral();
    void SetZoom(double z);

    TMainForm& form_;
    QScrollArea* scroll_ = nullptr;
    QWidget* central_ = nullptr;  // the form, laid out
    double zoom_ = 1.0;
    std::map<const TControl*, QWidget*> widgets_;
    std::map<const QObject*, TControl*> controls_;
    std::map<const TMenuItem*, QAction*> actions_;
    std::map<const TMenuItem*, QMenu*> menus_;
    std::map<QMenu*, std::vector<const TMenuItem*>> menuItems_;  // what each menu shows
    std::vector<TComponent*> hooked_;
    bool firstShowDone_ = false;
    bool firstShowQueued_ = false;
    bool spaceHeld_ = false;       // Space or Enter held on a button or for Play on PC
    TButton* heldButton_ = nullptr;
    QTimer* releaseWait_ = nullptr;  // a release of the space bar, until no repeat follows
    int hoverSlot_ = 0;  // the slot panel the pointer is in, by enter and leave
};

}  // namespace kx
