#pragma once

// The application's frame: an MDI main window with the menu bar from which every child window opens.
//
// Start-up wires the menu to the windows: setChildWindow() for each item that shows a window and
// setCommand() for the backup. Items that duplicate another (the evaluation items, the two queries of
// employees and of evaluations) share one window, so wiring any one of them wires them all. Each
// window is made on first use and kept for the run; an item that shows an open window only brings it
// to the front. Items not wired yet do nothing.
//
// Closing the window with its close box unloads the open child windows (their formUnload runs) and
// closes the main window, which ends the event loop. "退出系统" asks and then ends the program at once,
// unloading nothing.
//
// A menu command runs from the event loop after its item's trigger has returned, not inside it.

#include "kit/services/ChildWindow.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class QAction;
class QMdiArea;

namespace quorrin::app {

struct MainMenuItem;

class Frmmdimain : public QMainWindow {
    Q_OBJECT

public:
    using WindowFactory = std::function<std::unique_ptr<ChildWindow>()>;

    explicit Frmmdimain(QWidget* parent = nullptr);

    // Disables the six editing items that only administrators may use. Nothing enables them again.
    void RestrictGuestMenus();

    // `menuItem` is the object name of an item that shows a window; `factory` makes that window the
    // first time one of its items is chosen.
    void setChildWindow(const QString& menuItem, WindowFactory factory);
    // `menuItem` is the object name of a command item ("数据库备份").
    void setCommand(const QString& menuItem, std::function<void()> command);
    // What runs when the program ends normally (by "退出系统" or the close box), before it ends.
    void setNormalEnd(std::function<void()> step) { normalEnd_ = std::move(step); }

    // Shows the window of a window item as choosing the item does, for a window that opens another
    // (a query showing a chosen record), and returns it; null when it has not been loaded. Where the
    // item cannot be chosen (disabled for a guest) it shows `refusal` instead.
    ChildWindow* showWindowOfItem(const QString& menuItem, const QString& refusal);

    // Unloads every open child window (their formUnload runs); the windows stay made.
    void unloadChildWindows();
    // Unloads every child window and lets it go, so that each opens again as newly made: once the
    // database file has been replaced, what a window kept from one opening to the next belongs to a
    // file that is gone. They leave the MDI area at once and are deleted when control is back in the
    // event loop, since the caller may be one of them.
    void discardChildWindows();

    QMdiArea& mdiArea() const { return *mdiArea_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct WindowSlot {
        WindowFactory factory;
        QPointer<ChildWindow> window;
    };

    void connectItems();
    void runOnTrigger(QAction& action, std::function<void()> command);
    void showStatusNotes();
    void choose(const MainMenuItem& item);
    void showWindow(WindowSlot& slot);
    void confirmExit();
    void runNormalEnd();

    QMdiArea* mdiArea_;
    bool centred_ = false;
    bool commandBusy_ = false; // a menu command waits for the event loop or runs
    QHash<QString, QAction*> items_;
    QHash<QString, WindowSlot> windows_;             // by the item whose window it is
    QHash<QString, std::function<void()>> commands_; // by item
    std::function<void()> normalEnd_;
};

// The program's one main window, made (hidden) on first use. It deletes itself when it is closed.
Frmmdimain& mainWindow();

} // namespace quorrin::app
