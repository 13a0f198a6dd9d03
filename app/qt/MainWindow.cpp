#include "MainWindow.h"

#include "Accessibility.h"
#include "app/LayoutZoom.h"
#include "ControlWidgets.h"
#include "KeyCodes.h"
#include "MakeLoopDialog.h"
#include "ServoFromSoundView.h"

#include <QAccessible>
#include <QApplication>
#include <QFontInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace kx {

namespace {
// Room a fixed-size label leaves beside its text: two centred texts on
// labels 29 wide and 28 apart are then at least 3 pixels apart.
constexpr int kLabelGap = 4;
}  // namespace

TQtMainWindow::TQtMainWindow(TMainForm& form, QWidget* parent) : QMainWindow(parent), form_(form) {
    InstallAccessibility();
    setWindowTitle(QtCaption(form.Caption()).replace("&&", "&"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // The controls lie in a scroll area: a screen too small for the layout
    // (or a large text size) leaves every one of them reachable.
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(false);
    central_ = new QWidget;
    central_->setObjectName(QString::fromStdString(form.Name));
    scroll_->setWidget(central_);
    setCentralWidget(scroll_);
    scroll_->viewport()->installEventFilter(this);
    // The desktop's text size decides how large the layout is shown.
    zoom_ = LayoutZoom(QFontInfo(QApplication::font()).pixelSize(), 0, 0, form.ClientWidth(), form.ClientHeight());
    ZoomCentral();
    for (TControl* child : form.Controls()) Build(*child, central_);
    BuildMenuBar();
    // The title follows the project and its unsaved changes.
    Hook(form_);
    // F10 opens the menu bar, as desktop programs do; the arrow keys walk it.
    auto* menuKey = new QAction(this);
    menuKey->setShortcut(Qt::Key_F10);
    menuKey->setShortcutContext(Qt::WindowShortcut);
    addAction(menuKey);
    connect(menuKey, &QAction::triggered, this, [this] {
        for (QAction* a : menuBar()->actions())
            if (a->isVisible() && a->isEnabled()) {
                menuBar()->setActiveAction(a);
                return;
            }
    });
    // As large as the layout, within the screen.
    QSize want(central_->width(), central_->height() + menuBar()->sizeHint().height());
    if (QScreen* screen = QGuiApplication::primaryScreen())
        want = want.boundedTo(screen->availableGeometry().size() - QSize(8, 32));
    resize(want);
    move(form.Left(), form.Top());
    // The form centres the laid-out size; a window made smaller for the
    // screen, or larger for the text, is kept on it.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect avail = screen->availableGeometry();
        const int x = std::clamp(form.Left(), avail.left(), std::max(avail.left(), avail.right() + 1 - want.width()));
        const int y = std::clamp(form.Top(), avail.top(), std::max(avail.top(), avail.bottom() + 1 - want.height() - 24));
        move(x, y);
    }
    TakeDropsAndPlayKeys();
    InstallMakeLoopDialog(form, this);
    TellWindowColors();
    form_.RunServoFromSound = [this](TServoFromSoundDialog& d) { ShowServoFromSoundDialog(d, this); };
}

TQtMainWindow::~TQtMainWindow() {
    // The function captured this window, so it goes before the window does.
    form_.RunServoFromSound = nullptr;
    // The form may outlive the window: it must not call into it any more.
    for (TComponent* c : hooked_) c->OnViewChange = nullptr;
}

QWidget* TQtMainWindow::WidgetOf(const TControl& control) const {
    auto it = widgets_.find(&control);
    return it == widgets_.end() ? nullptr : it->second;
}

// An item shown as a submenu has its QMenu in menus_ and no entry in actions_; the menu's own
// action stands for it. Null means the item is not shown.
QAction* TQtMainWindow::ActionOf(const TMenuItem& item) const {
    if (auto it = actions_.find(&item); it != actions_.end()) return it->second;
    if (auto it = menus_.find(&item); it != menus_.end()) return it->second->menuAction();
    return nullptr;
}

QMenu* TQtMainWindow::MenuOf(const TMenuItem& item) const {
    auto it = menus_.find(&item);
    return it == menus_.end() ? nullptr : it->second;
}

TControl* TQtMainWindow::ControlOf(QObject* widget) const {
    auto it = controls_.find(widget);
    return it == controls_.end() ? nullptr : it->second;
}

int TQtMainWindow::Zoomed(int v) const { return int(std::lround(v * zoom_)); }

void TQtMainWindow::ZoomCentral() {
    central_->setFixedSize(Zoomed(form_.ClientWidth()), Zoomed(form_.ClientHeight()));
    QFont font = QApplication::font();
    font.setPixelSize(Zoomed(11));  // the layout's 12-pixel line in the desktop's own font
    central_->setFont(font);
}

void TQtMainWindow::SetZoom(double z) {
    if (z == zoom_) return;
    zoom_ = z;
    ZoomCentral();
    for (auto& [control, widget] : widgets_) SyncControl(*const_cast<TControl*>(control));
}

// Takes the component's one OnViewChange slot and notes the component in hooked_, which the
// destructor walks to clear the slots. A component that may be freed earlier has to leave hooked_
// first, as FillMenu sees to for the items it replaces.
void TQtMainWindow::Hook(TComponent& component) {
    component.OnViewChange = [this](TComponent& c, TChange what) { Changed(c, what); };
    hooked_.push_back(&component);
}

void TQtMainWindow::Build(TControl& control, QWidget* parentWidget) {
    QWidget* w = nullptr;
    if (auto* sheet = dynamic_cast<TTabSheet*>(&control)) {
        auto* tabs = qobject_cast<QTabWidget*>(parentWidget);
        w = new QWidget;
        if (tabs) tabs->addTab(w, QtCaption(sheet->Caption()));
    } else if (auto* pc = dynamic_cast<TPageControl*>(&control)) {
        auto* tabs = new QTabWidget(parentWidget);
        tabs->tabBar()->setFocusPolicy(Qt::NoFocus);
        tabs->tabBar()->installEventFilter(this);
        // A page changed by any other way than a tab click is put back
        // unless the control agrees.
        connect(tabs, &QTabWidget::currentChanged, this, [this, pc, tabs](int index) {
            auto pages = pc->Pages();
            if (index >= 0 && index < int(pages.size()) && pages[std::size_t(index)] != pc->ActivePage())
                pc->SelectPage(pages[std::size_t(index)]);
            SyncPageControl(*pc);
            (void)tabs;
        });
        w = tabs;
    } else if (auto* rg = dynamic_cast<TRadioGroup*>(&control)) {
        w = new TRadioGroupWidget(*rg, parentWidget);
    } else if (auto* gb = dynamic_cast<TGroupBox*>(&control)) {
        auto* box = new TGroupBoxWidget(parentWidget);
        // A panel with a menu takes the focus, so that the keyboard reaches
        // its menu also while its buttons are greyed.
        if (gb->PopupMenu()) box->setFocusPolicy(Qt::StrongFocus);
        box->OnContextMenu = [this, gb](const QPoint& pos) {
            if (!gb->PopupMenu()) return false;
            ShowPopup(*gb->PopupMenu(), pos);
            return true;
        };
        w = box;
    } else if (auto* b = dynamic_cast<TButton*>(&control)) {
        auto* button = new TButtonWidget(*b, parentWidget);
        connect(button, &QPushButton::clicked, this, [b] { b->Click(); });
        w = button;
    } else if (auto* cb = dynamic_cast<TCheckBox*>(&control)) {
        auto* box = new QCheckBox(parentWidget);
        connect(box, &QCheckBox::clicked, this, [this, cb](bool checked) {
            cb->SetChecked(checked);
            SyncControl(*cb);
        });
        w = box;
    } else if (auto* rb = dynamic_cast<TRadioButton*>(&control)) {
        auto* radio = new QRadioButton(parentWidget);
        connect(radio, &QRadioButton::clicked, this, [this, rb] {
            rb->Click();
            SyncControl(*rb);
        });
        w = radio;
    } else if (dynamic_cast<TLabel*>(&control)) {
        auto* label = new QLabel(parentWidget);
        label->setTextFormat(Qt::PlainText);
        w = label;
    } else if (auto* pb = dynamic_cast<TPaintBox*>(&control)) {
        w = new TPaintBoxWidget(*pb, parentWidget);
    } else if (auto* tb = dynamic_cast<TTrackBar*>(&control)) {
        auto* slider = new TTrackBarWidget(*tb, parentWidget);
        connect(slider, &QSlider::valueChanged, this, [this, tb](int v) {
            tb->SetPosition(v);
            SyncControl(*tb);
        });
        // A drag is one step of the undo history.
        connect(slider, &QSlider::sliderPressed, this, [this, tb] { form_.ServoSliderPressed(*tb); });
        connect(slider, &QSlider::sliderReleased, this, [this, tb] { form_.ServoSliderReleased(*tb); });
        w = slider;
    } else if (auto* g = dynamic_cast<TGauge*>(&control)) {
        w = new TGaugeWidget(*g, parentWidget);
    } else if (auto* sb = dynamic_cast<TStatusBar*>(&control)) {
        w = new TStatusBarWidget(*sb, parentWidget);
    } else {
        w = new QWidget(parentWidget);
    }
    w->setObjectName(QString::fromStdString(control.Name));
    w->installEventFilter(this);
    widgets_[&control] = w;
    controls_[w] = &control;
    Hook(control);
    for (TControl* child : control.Controls()) Build(*child, w);
    SyncControl(control);
}

void TQtMainWindow::Changed(TComponent& component, TChange what) {
    if (&component == &form_) {
        setWindowTitle(QtCaption(form_.Caption()).replace("&&", "&"));
        return;
    }
    if (auto* item = dynamic_cast<TMenuItem*>(&component)) {
        if (what == TChange::Children) {
            // The menu is refilled before the sync below, which walks the children and needs their
            // new actions in the maps.
            if (QMenu* menu = MenuOf(*item)) FillMenu(menu, *item);
        }
        SyncMenuItem(*item);
        return;
    }
    auto* control = dynamic_cast<TControl*>(&component);
    if (!control) return;
    if (what == TChange::Picture) {
        // A picture changed while a paint handler runs is shown by that
        // very paint; asking again would paint for ever.
        if (!TPaintBoxWidget::Painting())
            if (QWidget* w = WidgetOf(*control)) w->update();
        return;
    }
    SyncControl(*control);
}

void TQtMainWindow::SyncPageControl(TPageControl& pc) {
    auto* tabs = qobject_cast<QTabWidget*>(WidgetOf(pc));
    if (!tabs) return;
    // Blocks just the tab widget's own signals, so currentChanged does not lead back into
    // SelectPage. The tab bar and the page stack inside it still follow each other.
    QSignalBlocker block(tabs);
    if (pc.ActivePage())
        if (QWidget* page = WidgetOf(*pc.ActivePage())) tabs->setCurrentWidget(page);
}

void TQtMainWindow::SyncControl(TControl& c) {
    QWidget* w = WidgetOf(c);
    if (!w) return;
    auto* sheet = dynamic_cast<TTabSheet*>(&c);
    if (!sheet) {
        w->setGeometry(Zoomed(c.Left()), Zoomed(c.Top()), Zoomed(c.Width()), Zoomed(c.Height()));
        w->setVisible(c.Visible());
    }
    w->setEnabled(c.Enabled());
    w->setToolTip(c.ShowHint() && !c.Hint().empty() ? QString::fromStdString(c.Hint()) : QString());
    // Labels are read by their text; the rest by their names, which a
    // picture and a bar take from their parent.
    if (!dynamic_cast<TLabel*>(&c)) SyncAccessibleText(c, w);
    for (const TControl* child : c.Controls())
        if (QWidget* cw = WidgetOf(*child); cw && !dynamic_cast<const TLabel*>(child)) SyncAccessibleText(*child, cw);

    if (sheet) {
        if (auto* tabs = qobject_cast<QTabWidget*>(WidgetOf(sheet->PageControl()))) {
            tabs->setTabText(tabs->indexOf(w), QtCaption(sheet->Caption()));
            tabs->tabBar()->setAccessibleTabName(tabs->indexOf(w), QString::fromStdString(sheet->AccessibleName()));
        }
    } else if (auto* pc = dynamic_cast<TPageControl*>(&c)) {
        SyncPageControl(*pc);
    } else if (auto* rg = dynamic_cast<TRadioGroup*>(&c)) {
        auto* box = static_cast<TRadioGroupWidget*>(w);
        box->setTitle(QtCaption(rg->Caption()));
        box->Zoom = zoom_;
        box->Sync();
    } else if (dynamic_cast<TGroupBox*>(&c)) {
        // A caption too long for the box (a long file name) ends in an
        // ellipsis; the whole of it shows as a tool tip.
        auto* box = static_cast<QGroupBox*>(w);
        const QString caption = QString::fromStdString(c.Caption());
        const QString shown = box->fontMetrics().elidedText(caption, Qt::ElideRight, std::max(box->width() - 16, 0));
        box->setTitle(QtCaption(shown.toStdString()));
        if (shown != caption) box->setToolTip(caption);
    } else if (dynamic_cast<TButton*>(&c)) {
        static_cast<QPushButton*>(w)->setText(QtCaption(c.Caption()));
    } else if (auto* cb = dynamic_cast<TCheckBox*>(&c)) {
        auto* box = static_cast<QCheckBox*>(w);
        QSignalBlocker block(box);
        box->setText(QtCaption(c.Caption()));
        box->setChecked(cb->Checked());
    } else if (auto* rb = dynamic_cast<TRadioButton*>(&c)) {
        auto* radio = static_cast<QRadioButton*>(w);
        QSignalBlocker block(radio);
        radio->setText(QtCaption(c.Caption()));
        ShowChecked(*radio, rb->Checked());
    } else if (auto* l = dynamic_cast<TLabel*>(&c)) {
        auto* label = static_cast<QLabel*>(w);
        const QString text = QString::fromStdString(c.Caption());
        label->setText(text);
        // A fixed-size label keeps its text whole ("-125%" under a slider)
        // with a smaller font rather than cutting it, and clear of its
        // neighbours: the servo labels overlap by a pixel.
        QFont font = central_->font();
        while (font.pixelSize() > 6 && QFontMetrics(font).horizontalAdvance(text) + kLabelGap > label->width())
            font.setPixelSize(font.pixelSize() - 1);
        if (label->font() != font) label->setFont(font);
        Qt::Alignment h = l->Alignment() == TAlignment::taCenter        ? Qt::AlignHCenter
                          : l->Alignment() == TAlignment::taRightJustify ? Qt::AlignRight
                                                                         : Qt::AlignLeft;
        label->setAlignment(h | Qt::AlignTop);
    } else if (auto* tb = dynamic_cast<TTrackBar*>(&c)) {
        auto* slider = static_cast<QSlider*>(w);
        QSignalBlocker block(slider);
        bool vertical = tb->Orientation() == TTrackBarOrientation::trVertical;
        slider->setOrientation(vertical ? Qt::Vertical : Qt::Horizontal);
        // The classic vertical slider has its minimum at the top.
        slider->setInvertedAppearance(vertical);
        slider->setInvertedControls(vertical);
        slider->setRange(tb->Min(), tb->Max());
        slider->setPageStep(tb->PageSize());
        slider->setTickInterval(tb->Frequency());
        slider->setTickPosition(tb->TickStyle() == TTickStyle::tsNone ? QSlider::NoTicks
                                : tb->TickMarks() == TTickMark::tmBoth ? QSlider::TicksBothSides
                                : tb->TickMarks() == TTickMark::tmTopLeft
                                    ? (vertical ? QSlider::TicksLeft : QSlider::TicksAbove)
                                    : (vertical ? QSlider::TicksRight : QSlider::TicksBelow));
        slider->setValue(tb->Position());
        static_cast<TTrackBarWidget*>(slider)->SetThumbVisible(tb->SliderVisible());
    } else if (auto* sb = dynamic_cast<TStatusBar*>(&c)) {
        static_cast<TStatusBarWidget*>(w)->Zoom = zoom_;
        static_cast<TStatusBarWidget*>(w)->Sync();
        (void)sb;
    } else if (auto* g = dynamic_cast<TGauge*>(&c)) {
        w->update();
        QAccessibleValueChangeEvent changed(w, g->Progress());
        QAccessible::updateAccessibility(&changed);
    } else {
        w->update();  // paint boxes draw themselves
    }
}

// ---------------------------------------------------------------- menus

void TQtMainWindow::BuildMenuBar() {
    TMenuItem& root = form_.MainMenu1.Items;
    Hook(root);
    for (int i = 0; i < root.Count(); ++i) {
        TMenuItem& top = *root.Items(i);
        QMenu* menu = menuBar()->addMenu(QtMenuText(top));
        menu->setObjectName(QString::fromStdString(top.Name));
        menu->setToolTipsVisible(true);
        menus_[&top] = menu;
        Hook(top);
        FillMenu(menu, top);
        SyncMenuItem(top);
    }
}

QAction* TQtMainWindow::AddMenuAction(QMenu* menu, TMenuItem& item) {
    if (item.IsLine()) return menu->addSeparator();
    QAction* action = menu->addAction(QtMenuText(item));
    action->setObjectName(QString::fromStdString(item.Name));
    TMenuItem* ptr = &item;
    connect(action, &QAction::triggered, this, [this, ptr, action] {
        ptr->Click();
        // The click may have rebuilt this very menu and freed the item.
        auto it = actions_.find(ptr);
        if (it != actions_.end() && it->second == action) SyncMenuItem(*ptr);
    });
    connect(action, &QAction::hovered, this, [this, ptr, action] {
        auto it = actions_.find(ptr);
        if (it != actions_.end() && it->second == action) form_.SetApplicationHint(ptr->Hint());
    });
    return action;
}

void TQtMainWindow::FillMenu(QMenu* menu, TMenuItem& parent) {
    // Old actions go later: one of them may be the action being triggered.
    for (const TMenuItem* old : menuItems_[menu]) {
        // It may be freed after this; the items still shown are hooked anew.
        std::erase(hooked_, static_cast<const TComponent*>(old));
        if (auto it = actions_.find(old); it != actions_.end()) {
            menu->removeAction(it->second);
            it->second->deleteLater();
            actions_.erase(it);
        }
        if (auto it = menus_.find(old); it != menus_.end()) {
            menu->removeAction(it->second->menuAction());
            it->second->deleteLater();
            menus_.erase(it);
        }
    }
    for (QAction* rest : menu->actions()) {
        menu->removeAction(rest);
        rest->deleteLater();
    }
    auto& shown = menuItems_[menu];
    shown.clear();
    for (int i = 0; i < parent.Count(); ++i) {
        TMenuItem& item = *parent.Items(i);
        shown.push_back(&item);
        if (item.Count() > 0) {
            QMenu* sub = menu->addMenu(QtMenuText(item));
            sub->setObjectName(QString::fromStdString(item.Name));
            menus_[&item] = sub;
            FillMenu(sub, item);
        } else {
            actions_[&item] = AddMenuAction(menu, item);
        }
        if (std::find(hooked_.begin(), hooked_.end(), &item) == hooked_.end()) Hook(item);
        SyncMenuItem(item);
    }
}

void TQtMainWindow::SyncMenuItem(TMenuItem& item) {
    if (QMenu* menu = MenuOf(item)) {
        menu->setTitle(QtMenuText(item));
        menu->menuAction()->setEnabled(item.EffectivelyEnabled());
        menu->menuAction()->setVisible(item.Visible());
        menu->setEnabled(item.EffectivelyEnabled());
        for (int i = 0; i < item.Count(); ++i) SyncMenuItem(*item.Items(i));
        return;
    }
    auto it = actions_.find(&item);
    if (it == actions_.end()) return;
    QAction* a = it->second;
    a->setVisible(item.Visible());
    if (item.IsLine()) return;
    a->setText(QtMenuText(item));
    // A shortcut of an item in a disabled menu must not run either.
    a->setEnabled(item.EffectivelyEnabled());
    a->setCheckable(item.Checked() || item.RadioItem());
    a->setChecked(item.Checked());
    // Alternatives are separated by ';' ("Ctrl+Shift+Z;Ctrl+Y").
    QList<QKeySequence> keys;
    for (const QString& k : QString::fromStdString(item.ShortCut()).split(';', Qt::SkipEmptyParts))
        keys.append(QKeySequence(k));
    a->setShortcuts(keys);
    // A greyed item is not hovered, so its hint (why it is greyed) would
    // never reach the status bar: it shows as a tool tip instead.
    a->setToolTip(item.Enabled() ? QString() : QString::fromStdString(item.Hint()));
}

void TQtMainWindow::ShowPopup(TPopupMenu& popup, const QPoint& globalPos) {
    QMenu menu(this);
    std::map<QAction*, TMenuItem*> items;
    for (int i = 0; i < popup.Items.Count(); ++i) {
        TMenuItem& item = *popup.Items.Items(i);
        if (!item.Visible()) continue;
        if (item.IsLine()) {
            menu.addSeparator();
            continue;
        }
        QAction* a = menu.addAction(QtMenuText(item));
        a->setObjectName(QString::fromStdString(item.Name));
        a->setEnabled(item.Enabled());
        a->setCheckable(item.Checked());
        a->setChecked(item.Checked());
        TMenuItem* ptr = &item;
        connect(a, &QAction::hovered, this, [this, ptr] { form_.SetApplicationHint(ptr->Hint()); });
        items[a] = ptr;
    }
    // The item runs after the menu has closed.
    QAction* chosen = menu.exec(globalPos);
    if (auto it = items.find(chosen); it != items.end()) it->second->Click();
}

// ---------------------------------------------------------------- events

std::string TQtMainWindow::HintFor(const TControl* c) const {
    // The hint of the control under the mouse, else of the nearest parent
    // that has one.
    for (; c; c = c->Parent())
        if (!c->Hint().empty()) return c->Hint();
    // With no hint up to the topmost parent the caller passes on an empty text, not the hint of
    // the control left before.
    return {};
}

bool TQtMainWindow::eventFilter(QObject* watched, QEvent* e) {
    if (watched == scroll_->viewport() && e->type() == QEvent::Resize) {
        // A window made larger shows the layout larger; smaller, it scrolls.
        const QSize view = scroll_->viewport()->size();
        const double z = LayoutZoom(QFontInfo(QApplication::font()).pixelSize(), view.width(), view.height(),
                                    form_.ClientWidth(), form_.ClientHeight());
        if (z != zoom_) QTimer::singleShot(0, this, [this, z] { SetZoom(z); });
        return false;
    }
    if (auto* tabBar = qobject_cast<QTabBar*>(watched)) {
        auto* tabs = qobject_cast<QTabWidget*>(tabBar->parentWidget());
        auto* pc = tabs ? dynamic_cast<TPageControl*>(ControlOf(tabs)) : nullptr;
        if (pc && e->type() == QEvent::MouseButtonPress) {
            auto* me = static_cast<QMouseEvent*>(e);
            int index = tabBar->tabAt(me->position().toPoint());
            auto pages = pc->Pages();
            if (me->button() == Qt::LeftButton && index >= 0 && index < int(pages.size()))
                pc->SelectPage(pages[std::size_t(index)]);
            SyncPageControl(*pc);
            return true;  // the control decides, not the tab bar
        }
        if (pc && e->type() == QEvent::Wheel) return true;
        return QMainWindow::eventFilter(watched, e);
    }
    TControl* control = ControlOf(watched);
    if (!control) return QMainWindow::eventFilter(watched, e);
    if (e->type() == QEvent::Enter || e->type() == QEvent::Leave) TrackHover(watched, e->type());
    switch (e->type()) {
    case QEvent::Enter:
        form_.SetApplicationHint(HintFor(control));
        break;
    case QEvent::FocusIn:
        form_.ActiveControl = control;
        break;
    case QEvent::KeyPress:
        if (auto* tb = dynamic_cast<TTrackBar*>(control)) {
            auto* ke = static_cast<QKeyEvent*>(e);
            unsigned short vk = VirtualKeyOf(ke->key(), ke->modifiers());
            if (vk != 0 && tb->KeyDown(vk, ShiftOf(ke->modifiers(), Qt::NoButton)) == 0) return true;
        }
        if (auto* tabs = qobject_cast<QTabWidget*>(watched)) {
            // Pages change only through the control.
            auto* ke = static_cast<QKeyEvent*>(e);
            if (ke->modifiers().testFlag(Qt::ControlModifier) &&
                (ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab || ke->key() == Qt::Key_PageUp ||
                 ke->key() == Qt::Key_PageDown))
                return true;
            (void)tabs;
        }
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, e);
}

void TQtMainWindow::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    // Show events also come when a hidden window is shown again; the flag, set before the timer
    // runs, lets the start-up work be queued once.
    if (firstShowQueued_) return;
    firstShowQueued_ = true;
    // Runs from the event loop after this event has been dealt with, so a dialog opened by the
    // handler does not hold up the showing. firstShowDone_ turns true when the handler has
    // returned, not when it is queued.
    QTimer::singleShot(0, this, [this] {
        if (OnFirstShow) OnFirstShow();
        else form_.FormShow();
        firstShowDone_ = true;
    });
}

void TQtMainWindow::closeEvent(QCloseEvent* e) {
    bool canClose = true;
    // The form can veto by clearing canClose; the window then stays open and form_.Close is not
    // called.
    form_.FormCloseQuery(canClose);
    if (!canClose) {
        e->ignore();
        return;
    }
    form_.Close();
    e->accept();
}

}  // namespace kx
