#include "shell/Frmmdimain.h"

#include "kit/services/AccessKeyGuard.h"
#include "kit/services/MessageBox.h"
#include "kit/services/ProgramEnd.h"
#include "kit/services/ScreenFit.h"
#include "kit/services/StatusNote.h"
#include "kit/services/SystemColours.h"
#include "kit/services/Twips.h"
#include "kit/services/UntrappedError.h"
#include "shell/MainMenu.h"
#include "shell/MenuBarKeys.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMetaObject>
#include <QScopeGuard>
#include <QShowEvent>
#include <QStatusBar>
#include <array>

namespace quorrin::app {

using namespace Qt::StringLiterals;

namespace {

constexpr QSizeF SizeTwips{11685, 8355};

// In this order.
const std::array AdministratorItems{u"mnuAdduser"_s,    u"mnuDeptManage"_s,    u"mnuAddRecord"_s,
                                    u"mnuAddComment"_s, u"mnuModifyComment"_s, u"mnuDeleteComment"_s,
                                    u"导入数据"_s};

} // namespace

Frmmdimain::Frmmdimain(QWidget* parent) : QMainWindow(parent), mdiArea_(new QMdiArea(this)) {
    setObjectName(u"Frmmdimain"_s);
    setWindowTitle(applicationTitle());
    guardAccessKeys();
    mdiArea_->setObjectName(u"mdiArea"_s);
    mdiArea_->setBackground(activeBorderColour());
    // A window that cannot shrink to a small screen can still be scrolled into view.
    mdiArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdiArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(mdiArea_);
    items_ = buildMainMenu(*menuBar());
    connectItems();
    showStatusNotes();

    // The menu captions carry no access letters, so F10 is the keyboard's way into the menu bar.
    makeMenuBarKeyboardReachable(*menuBar());

    resize(twipsToPixels(SizeTwips));
}

// A note such as where an export was written stays in the status bar until the next menu command; it
// can be selected and copied.
void Frmmdimain::showStatusNotes() {
    auto* note = new QLabel(statusBar());
    note->setObjectName(u"StatusNote"_s);
    note->setAccessibleName(u"状态"_s);
    note->setTextInteractionFlags(Qt::TextSelectableByMouse);
    note->setText(currentStatusNote());
    statusBar()->addWidget(note, 1);
    setStatusNoteShower([note = QPointer<QLabel>(note)](const QString& text) {
        if (note)
            note->setText(text);
    });
}

void Frmmdimain::showEvent(QShowEvent* event) {
    // Only now is the window's frame known, and the frame is what is centred.
    if (!event->spontaneous() && !centred_) {
        centred_ = true;
        centreOnScreen(*this);
    }
    QMainWindow::showEvent(event);
}

void Frmmdimain::connectItems() {
    runOnTrigger(*items_.value(exitItemName()), [this] { confirmExit(); });
    for (const MainMenuEntry& entry : mainMenuLayout())
        for (const MainMenuItem& item : entry.items)
            if (QAction* action = items_.value(item.name))
                runOnTrigger(*action, [this, &item] { choose(item); });
}

// A screen reader presses an item through its accessible action, and Qt triggers the item inside that
// call: a command run there would hold the call until its dialog is answered, and the screen reader
// would give up on it. So the command runs from the event loop once the trigger has returned. While one
// command waits or runs (its dialog open), another trigger is dropped rather than run inside it or after;
// so is one while any modal dialog is up (a window's own, such as a restore's), which keeps the keys and
// the mouse from the menus but not a screen reader's press.
void Frmmdimain::runOnTrigger(QAction& action, std::function<void()> command) {
    connect(&action, &QAction::triggered, this, [this, command = std::move(command)] {
        if (commandBusy_ || QApplication::activeModalWidget())
            return;
        commandBusy_ = true;
        QMetaObject::invokeMethod(
            this,
            [this, command] {
                const QScopeGuard done([this] { commandBusy_ = false; });
                command();
            },
            Qt::QueuedConnection);
    });
}

void Frmmdimain::RestrictGuestMenus() {
    for (const QString& name : AdministratorItems)
        items_.value(name)->setEnabled(false);
}

void Frmmdimain::setChildWindow(const QString& menuItem, WindowFactory factory) {
    const MainMenuItem* item = findMainMenuItem(menuItem);
    if (!item || item->kind != MenuItemKind::Window) {
        qWarning("Frmmdimain::setChildWindow: no window item named %s", qUtf8Printable(menuItem));
        return;
    }
    windows_[item->windowKey()].factory = std::move(factory);
}

void Frmmdimain::setCommand(const QString& menuItem, std::function<void()> command) {
    const MainMenuItem* item = findMainMenuItem(menuItem);
    if (!item || item->kind != MenuItemKind::Command) {
        qWarning("Frmmdimain::setCommand: no command item named %s", qUtf8Printable(menuItem));
        return;
    }
    commands_[item->name] = std::move(command);
}

void Frmmdimain::choose(const MainMenuItem& item) {
    showStatusNote(QString());
    // The windows' load steps and the commands reach the data layer; what they do not trap ends the
    // program here, since no exception may leave a slot.
    try {
        if (item.kind == MenuItemKind::Command) {
            if (const auto command = commands_.value(item.name))
                command();
        } else if (const auto slot = windows_.find(item.windowKey()); slot != windows_.end()) {
            showWindow(*slot);
        }
    } catch (const std::exception& error) {
        endOnUntrappedError(error);
    }
}

ChildWindow* Frmmdimain::showWindowOfItem(const QString& menuItem, const QString& refusal) {
    const MainMenuItem* item = findMainMenuItem(menuItem);
    QAction* action = items_.value(menuItem);
    if (!item || !action || item->kind != MenuItemKind::Window)
        return nullptr;
    if (!action->isEnabled()) {
        showMessage(refusal, applicationTitle(), MessageIcon::Information);
        return nullptr;
    }
    choose(*item);
    const auto slot = windows_.constFind(item->windowKey());
    return slot != windows_.cend() && slot->window && slot->window->isLoaded() ? slot->window.data()
                                                                               : nullptr;
}

void Frmmdimain::showWindow(WindowSlot& slot) {
    if (!slot.window && slot.factory)
        slot.window = slot.factory().release(); // the MDI area becomes its parent in showIn
    if (slot.window)
        slot.window->showIn(*mdiArea_);
}

void Frmmdimain::confirmExit() {
    if (showMessage(u"确定要退出系统吗？"_s, u"退出系统"_s, MessageIcon::Information,
                    MessageButtons::YesNo) == MessageAnswer::Yes) {
        runNormalEnd();
        endProgramNow(0);
    }
}

void Frmmdimain::runNormalEnd() {
    if (normalEnd_)
        normalEnd_();
}

void Frmmdimain::unloadChildWindows() {
    for (QMdiSubWindow* frame : mdiArea_->subWindowList(QMdiArea::CreationOrder))
        if (auto* window = qobject_cast<ChildWindow*>(frame->widget()))
            window->unloadWindow();
}

void Frmmdimain::discardChildWindows() {
    unloadChildWindows();
    for (WindowSlot& slot : windows_) {
        if (!slot.window)
            continue;
        QWidget* outermost = slot.window;
        if (QMdiSubWindow* frame = slot.window->subWindow()) {
            mdiArea_->removeSubWindow(frame);
            outermost = frame;
        }
        outermost->deleteLater();
        slot.window = nullptr;
    }
}

void Frmmdimain::closeEvent(QCloseEvent* event) {
    try {
        unloadChildWindows();
        runNormalEnd();
    } catch (const std::exception& error) {
        endOnUntrappedError(error);
        return;
    }
    QMainWindow::closeEvent(event);
}

Frmmdimain& mainWindow() {
    static QPointer<Frmmdimain> window;
    if (!window) {
        window = new Frmmdimain; // a top-level window owns itself: it is deleted when closed
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    return *window;
}

} // namespace quorrin::app
