#pragma once

// The main window's menu bar as data: every menu and item with its object name, its caption and what
// choosing it does. Captions carry no access letters.

#include <QHash>
#include <QString>
#include <vector>

class QAction;
class QMenuBar;

namespace quorrin::app {

enum class MenuItemKind {
    Window,  // shows a child window
    Command, // runs a command set by start-up
    Separator,
};

struct MainMenuItem {
    QString name;
    QString caption;
    MenuItemKind kind;
    // Items that duplicate another one name it here and show that item's window.
    QString sameWindowAs = {};

    // The item whose window this item shows.
    const QString& windowKey() const { return sameWindowAs.isEmpty() ? name : sameWindowAs; }
};

// A menu of the bar, or (with no items) an action on the bar itself.
struct MainMenuEntry {
    QString name;
    QString caption;
    std::vector<MainMenuItem> items;
};

// The bar's own action that asks whether to end the program.
inline QString exitItemName() {
    return QStringLiteral("mnuExit");
}

const std::vector<MainMenuEntry>& mainMenuLayout();

// The menu item with that object name, or null.
const MainMenuItem* findMainMenuItem(const QString& name);

// Fills `bar` with the layout; returns every action that is not a separator, by object name.
QHash<QString, QAction*> buildMainMenu(QMenuBar& bar);

} // namespace quorrin::app
