/*
 * Keeps the menu bar's content as one table and turns it into Qt menus and actions. The table is
 * built on first use and then only read: buildMainMenu walks it to fill a bar, and
 * findMainMenuItem searches the same objects by name. The caller connects the commands through the
 * returned hash, whose keys are the table's names.
 */
#include "shell/MainMenu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace quorrin::app {

namespace {

using namespace Qt::StringLiterals;

// With `sameWindowAs` empty the item is its own window key; mnuModifyComment passes mnuAddComment,
// so both lead to one window. windowKey() follows a single step, so the item named here must not
// itself name another.
MainMenuItem windowItem(const QString& name, const QString& caption, const QString& sameWindowAs = {}) {
    return {name, caption, MenuItemKind::Window, sameWindowAs};
}

std::vector<MainMenuEntry> makeLayout() {
    using Kind = MenuItemKind;
    return {
        {u"mnuSysset"_s,
         u"系统设置"_s,
         {windowItem(u"mnuAdduser"_s, u"添加用户"_s), windowItem(u"mnuModifyPWD"_s, u"修改密码"_s)}},
        {u"mnuRecord"_s,
         u"员工信息"_s,
         {windowItem(u"mnuAddRecord"_s, u"员工信息"_s), windowItem(u"mnuQueryRecord"_s, u"查询员工"_s),
          windowItem(u"职务管理"_s, u"职务管理"_s), windowItem(u"mnuDeptManage"_s, u"部门管理"_s)}},
        {u"mnuWorkComment"_s,
         u"工作评价"_s,
         {windowItem(u"mnuAddComment"_s, u"添加员工评价"_s),
          windowItem(u"mnuModifyComment"_s, u"修改员工评价"_s, u"mnuAddComment"_s),
          windowItem(u"mnuDeleteComment"_s, u"删除员工评价"_s, u"mnuAddComment"_s),
          {u"mnuLine5"_s, {}, Kind::Separator},
          windowItem(u"mnuQueryComment"_s, u"查询员工评价"_s)}},
        {u"mnuQueryInfo"_s,
         u"查询信息"_s,
         {windowItem(u"员工星级查询"_s, u"员工星级查询"_s),
          windowItem(u"mnuFindRecord"_s, u"查询员工档案"_s, u"mnuQueryRecord"_s),
          windowItem(u"mnuFindComment"_s, u"查询员工评价"_s, u"mnuQueryComment"_s),
          windowItem(u"mnuAnalysis"_s, u"评价分析"_s)}},
        {u"系统维护"_s,
         u"系统维护"_s,
         {{u"数据库备份"_s, u"数据库备份"_s, Kind::Command},
          windowItem(u"备份管理"_s, u"备份管理"_s),
          windowItem(u"导入数据"_s, u"导入数据"_s)}},
        {exitItemName(), u"退出系统"_s, {}},
    };
}

QAction* addItem(QMenu& menu, const MainMenuItem& item) {
    QAction* action =
        item.kind == MenuItemKind::Separator ? menu.addSeparator() : menu.addAction(item.caption);
    action->setObjectName(item.name);
    return action;
}

} // namespace

const std::vector<MainMenuEntry>& mainMenuLayout() {
    // The main window's trigger handlers hold references to these items, so the vector must
    // outlive them and stay unchanged once built.
    static const std::vector<MainMenuEntry> layout = makeLayout();
    return layout;
}

const MainMenuItem* findMainMenuItem(const QString& name) {
    // Only items inside menus are searched: mnuExit is an entry without items, so its name gives
    // null, as an unknown name does.
    for (const MainMenuEntry& entry : mainMenuLayout())
        for (const MainMenuItem& item : entry.items)
            if (item.name == name)
                return &item;
    return nullptr;
}

QHash<QString, QAction*> buildMainMenu(QMenuBar& bar) {
    QHash<QString, QAction*> actions;
    for (const MainMenuEntry& entry : mainMenuLayout()) {
        // Without items there is no menu to open, so the action sits on the bar itself and is
        // stored under the entry's name.
        if (entry.items.empty()) {
            QAction* action = bar.addAction(entry.caption);
            action->setObjectName(entry.name);
            actions.insert(entry.name, action);
            continue;
        }
        QMenu* menu = bar.addMenu(entry.caption);
        menu->setObjectName(entry.name);
        // An item pressed through its accessible action (a screen reader's) is triggered without the
        // click that closes the menus first; left open, the menu would keep taking the keys. Closed by
        // hand, it hands the keys back to the window by hand too, before the item's command runs.
        QObject::connect(menu, &QMenu::triggered, &bar, [&bar] {
            bar.setActiveAction(nullptr);
            bar.window()->activateWindow();
        });
        for (const MainMenuItem& item : entry.items) {
            QAction* action = addItem(*menu, item);
            // Names must differ across all menus, since a repeated key would replace the earlier
            // action; captions may repeat, as 查询员工评价 does.
            if (item.kind != MenuItemKind::Separator)
                actions.insert(item.name, action);
        }
    }
    return actions;
}

} // namespace quorrin::app
