#include "shell/MenuBarKeys.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QShortcut>

namespace quorrin::app {

namespace {

// The bar has no public way into its keyboard mode; opening a menu alone leaves the focus in the field,
// which then takes the Enter meant for the bar. A menu that Escape closes hands the bar that mode with
// its own title marked, so F10 opens the first menu and closes it again at once.
void enterKeyboardMode(QMenuBar& bar) {
    if (QApplication::activePopupWidget())
        return; // a menu is open: the keys are in the bar's menus already
    for (QAction* action : bar.actions()) {
        if (!action->isVisible() || !action->isEnabled() || action->isSeparator())
            continue;
        bar.setActiveAction(action);
        if (QWidget* menu = QApplication::activePopupWidget()) {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(menu, &escape);
        }
        return;
    }
}

} // namespace

void makeMenuBarKeyboardReachable(QMenuBar& bar) {
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), bar.window());
    QObject::connect(f10, &QShortcut::activated, &bar, [&bar] { enterKeyboardMode(bar); });
}

} // namespace quorrin::app
