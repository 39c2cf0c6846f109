#include "shell/Frmmdimain.h"

#include "ChildControl.h"
#include "MenuChoice.h"
#include "ProgramEndRecorder.h"
#include "ScriptedMessageBox.h"
#include "kit/services/ChildWindow.h"
#include "kit/services/SystemColours.h"
#include "kit/services/Twips.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <map>
#include <optional>
#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace quorrin::app;
using quorrin::test::child;
using quorrin::test::ProgramEndRecorder;
using quorrin::test::ScriptedMessageBox;

Q_DECLARE_METATYPE(quorrin::app::ControlBox)

namespace {

// The 15 items that open a child window. everyWindowItemShowsItsWindow looks each one up in its
// own map with at(), which throws on a missing key, so an item added here needs an entry there
// too.
const QStringList kWindowItems{u"mnuAdduser"_s,      u"mnuModifyPWD"_s,     u"mnuAddRecord"_s,
                               u"mnuQueryRecord"_s,  u"职务管理"_s,         u"mnuDeptManage"_s,
                               u"mnuAddComment"_s,   u"mnuModifyComment"_s, u"mnuDeleteComment"_s,
                               u"mnuQueryComment"_s, u"员工星级查询"_s,     u"mnuFindRecord"_s,
                               u"mnuFindComment"_s,  u"mnuAnalysis"_s,      u"导入数据"_s};

// A child window that counts its load and unload steps and has a field whose text is its state.
class DummyWindow : public ChildWindow {
public:
    DummyWindow(const QString& caption, ControlBox controlBox)
        : ChildWindow(caption, {4590, 3150}, Border::Fixed, controlBox) {
        // The caption is the item name the window was wired by, so a test can tell from the object
        // name which window an item brought up.
        setObjectName(caption);
        auto* field = new QLineEdit(this);
        field->setObjectName(u"TxtState"_s);
    }

    int loads = 0;
    int unloads = 0;
    // Taken during the unload step from window(), the top-level widget around this one, which is
    // the main window while the child sits in the MDI area. It shows that the unloading comes
    // before the main window is hidden.
    bool mainWindowVisibleAtUnload = false;

protected:
    void formLoad() override { ++loads; }
    void formUnload() override {
        ++unloads;
        mainWindowVisibleAtUnload = window()->isVisible();
    }
};

// Throws from its load step, so the error leaves through the menu choice that opened the window.
// The text is UTF-8 and has to reach the message box unchanged.
class FailingWindow : public ChildWindow {
public:
    FailingWindow() : ChildWindow(u"员工评价"_s, {7215, 5460}, Border::Fixed, ControlBox::Hidden) {}

protected:
    void formLoad() override { throw std::runtime_error("表“员工评价”不存在"); }
};

} // namespace

// Qt Test calls init() and cleanup() around each test function and each of its data rows, so no
// wiring, queued answer or window carries over from one row to the next.
class FrmmdimainTest : public QObject {
    Q_OBJECT

    std::optional<ScriptedMessageBox> messages_;
    std::optional<ProgramEndRecorder> programEnd_;
    std::unique_ptr<Frmmdimain> main_;
    // These pointers do not own: the factory hands the window over as a unique_ptr and only notes
    // its address here. They must not be used once main_ is gone, so cleanup() clears the map.
    std::map<QString, DummyWindow*> made_; // by the caption, which is the item it was wired to
    // Counts factory runs. A second window for the same item would merely replace its entry in
    // made_, while this count would give it away.
    int windowsMade_ = 0;

    // Looks the action up by object name, not by the text in the menu; two items read 查询员工评价, so
    // the text would be ambiguous. The byte array lives to the end of the expression, which keeps
    // the char pointer valid during the lookup.
    QAction* item(const QString& name) const {
        return child<QAction>(main_.get(), name.toUtf8().constData());
    }
    void choose(const QString& name) const { quorrin::test::chooseMenuItem(*item(name)); }

    // Wires `menuItem` to a DummyWindow captioned with the item's name.
    void wire(const QString& menuItem, ControlBox controlBox = ControlBox::Shown) {
        // The factory runs later, when an item first needs the window, so it captures the name and
        // control box by value; references to wire()'s parameters would dangle by then.
        main_->setChildWindow(menuItem, [this, menuItem, controlBox] {
            auto window = std::make_unique<DummyWindow>(menuItem, controlBox);
            made_[menuItem] = window.get();
            ++windowsMade_;
            return window;
        });
    }

    QMdiSubWindow* current() const { return main_->mdiArea().currentSubWindow(); }
    // Searches the direct children only and compares the accessible name, which is the visible
    // text such as 退出系统 and not the object name. It gives nullptr when nothing matches, so callers
    // check the result before using it.
    static QAccessibleInterface* accessibleChild(QAccessibleInterface& parent, const QString& name) {
        for (int i = 0; i < parent.childCount(); ++i)
            if (QAccessibleInterface* item = parent.child(i); item && item->text(QAccessible::Name) == name)
                return item;
        return nullptr;
    }

private slots:
    void init() {
        // The message box script and the end recorder are in place before the main window exists
        // and are removed after it, so nothing the window does in its lifetime can open a real box
        // or end the test process.
        messages_.emplace();
        programEnd_.emplace();
        main_ = std::make_unique<Frmmdimain>();
        main_->show();
        QVERIFY(QTest::qWaitForWindowExposed(main_.get()));
    }
    void cleanup() {
        // The main window goes first, while the two recorders still stand; the reverse order would
        // leave its destruction without them.
        main_.reset();
        made_.clear();
        windowsMade_ = 0;
        programEnd_.reset();
        messages_.reset();
    }

    void frame() {
        QCOMPARE(main_->windowTitle(), u"Quorrin"_s);
        // The size is given in twips, 1440 to the inch. At 96 dpi, where 15 twips make a pixel,
        // 11685 by 8355 twips is 779 by 557 pixels.
        QCOMPARE(main_->size(), twipsToPixels(QSizeF(11685, 8355)));
        // Centring is measured with the window frame included and within the available area, which
        // leaves out space kept by the desktop such as a taskbar.
        QCOMPARE(main_->frameGeometry().center(), main_->screen()->availableGeometry().center());
        QCOMPARE(main_->mdiArea().background().color(), activeBorderColour());
    }

    void menuBarLayout() {
        // Menu name, menu caption, then each item's name and caption; "-" marks a separator, and an
        // action on the bar itself has no items.
        const QStringList expected{
            u"mnuSysset 系统设置: mnuAdduser 添加用户, mnuModifyPWD 修改密码"_s,
            u"mnuRecord 员工信息: mnuAddRecord 员工信息, mnuQueryRecord 查询员工, 职务管理 职务管理, "
            u"mnuDeptManage 部门管理"_s,
            u"mnuWorkComment 工作评价: mnuAddComment 添加员工评价, mnuModifyComment 修改员工评价, "
            u"mnuDeleteComment 删除员工评价, mnuLine5 -, mnuQueryComment 查询员工评价"_s,
            u"mnuQueryInfo 查询信息: 员工星级查询 员工星级查询, mnuFindRecord 查询员工档案, "
            u"mnuFindComment 查询员工评价, mnuAnalysis 评价分析"_s,
            u"系统维护 系统维护: 数据库备份 数据库备份, 备份管理 备份管理, 导入数据 导入数据"_s,
            u"mnuExit 退出系统"_s,
        };
        // The whole bar is flattened to one string per menu, so a single comparison covers names,
        // captions, order and separators. The exit action, for instance, becomes "mnuExit 退出系统".
        QStringList actual;
        for (QAction* top : main_->menuBar()->actions()) {
            // An action placed on the bar itself has no menu; using the pointer without this check
            // would crash on mnuExit.
            QMenu* menu = top->menu();
            if (!menu) {
                actual << top->objectName() + u' ' + top->text();
                continue;
            }
            QStringList items;
            for (QAction* action : menu->actions())
                items << action->objectName() + u' ' + (action->isSeparator() ? u"-"_s : action->text());
            actual << menu->objectName() + u' ' + top->text() + u": "_s + items.join(u", "_s);
        }
        QCOMPARE(actual, expected);

        // findChildren searches the whole object tree, so this covers the items within the menus
        // as well as the actions on the bar.
        for (QAction* action : main_->findChildren<QAction*>())
            QVERIFY2(action->isEnabled(), qPrintable(action->objectName()));
    }

    void restrictGuestMenus() {
        QStringList disabledInOrder;
        // Listening to the changed signal captures the order in which items are greyed, which
        // their final state could not show. The signal also fires for other changes, hence the
        // test for a disabled action.
        for (QAction* action : main_->findChildren<QAction*>())
            connect(action, &QAction::changed, this, [action, &disabledInOrder] {
                if (!action->isEnabled())
                    disabledInOrder << action->objectName();
            });

        main_->RestrictGuestMenus();

        // These 7 items and the 11 checked below make up all 18 items of the menus, separator
        // aside, so an item greyed or spared by mistake shows up in one of the two lists.
        QCOMPARE(disabledInOrder,
                 (QStringList{u"mnuAdduser"_s, u"mnuDeptManage"_s, u"mnuAddRecord"_s, u"mnuAddComment"_s,
                              u"mnuModifyComment"_s, u"mnuDeleteComment"_s, u"导入数据"_s}));
        for (const QString& stillEnabled :
             {u"mnuModifyPWD"_s, u"mnuQueryRecord"_s, u"职务管理"_s, u"mnuQueryComment"_s, u"员工星级查询"_s,
              u"mnuFindRecord"_s, u"mnuFindComment"_s, u"mnuAnalysis"_s, u"数据库备份"_s, u"备份管理"_s,
              u"mnuExit"_s})
            QVERIFY2(item(stillEnabled)->isEnabled(), qPrintable(stillEnabled));

        // A greyed item opens nothing even when triggered.
        wire(u"mnuAddComment"_s);
        // mnuModifyComment shows the window wired through mnuAddComment, so a window is there to
        // be opened, and the empty list shows that the greying stopped it.
        choose(u"mnuModifyComment"_s);
        QVERIFY(main_->mdiArea().subWindowList().isEmpty());
    }

    void everyWindowItemShowsItsWindow() {
        // The item each window is wired by at start-up, and the items that show the same window.
        const std::map<QString, QString> windowOf{
            {u"mnuAdduser"_s, u"mnuAdduser"_s},
            {u"mnuModifyPWD"_s, u"mnuModifyPWD"_s},
            {u"mnuAddRecord"_s, u"mnuAddRecord"_s},
            {u"mnuQueryRecord"_s, u"mnuQueryRecord"_s},
            {u"mnuFindRecord"_s, u"mnuQueryRecord"_s},
            {u"职务管理"_s, u"职务管理"_s},
            {u"mnuDeptManage"_s, u"mnuDeptManage"_s},
            {u"mnuAddComment"_s, u"mnuAddComment"_s},
            {u"mnuModifyComment"_s, u"mnuAddComment"_s},
            {u"mnuDeleteComment"_s, u"mnuAddComment"_s},
            {u"mnuQueryComment"_s, u"mnuQueryComment"_s},
            {u"mnuFindComment"_s, u"mnuQueryComment"_s},
            {u"员工星级查询"_s, u"员工星级查询"_s},
            {u"mnuAnalysis"_s, u"mnuAnalysis"_s},
            {u"导入数据"_s, u"导入数据"_s},
        };
        // Only items that are their own window's key get wired. The other four, such as
        // mnuFindRecord, stay unwired and must reach their window through the item they share it
        // with.
        for (const auto& [item, window] : windowOf)
            if (item == window)
                wire(item);

        for (const QString& name : kWindowItems) {
            choose(name);
            QVERIFY2(current(), qPrintable(name));
            QCOMPARE(current()->widget()->objectName(), windowOf.at(name));
        }
        // 15 choices make 11 windows: mnuFindRecord, mnuModifyComment, mnuDeleteComment and
        // mnuFindComment each find a window already made by an earlier choice.
        QCOMPARE(windowsMade_, 11);
        QCOMPARE(main_->mdiArea().subWindowList().size(), 11);
    }

    void openWindowComesToTheFrontUnchanged_data() {
        QTest::addColumn<QString>("wiredBy");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("添加 then 修改员工评价")
            << u"mnuAddComment"_s << u"mnuAddComment"_s << u"mnuModifyComment"_s;
        QTest::newRow("修改 then 删除员工评价")
            << u"mnuAddComment"_s << u"mnuModifyComment"_s << u"mnuDeleteComment"_s;
        // Any item of a group may do the wiring: here mnuDeleteComment wires the window and
        // mnuAddComment must still find it. The made_ key is then mnuDeleteComment, which is why
        // the test looks the window up by wiredBy.
        QTest::newRow("wired by a duplicate")
            << u"mnuDeleteComment"_s << u"mnuDeleteComment"_s << u"mnuAddComment"_s;
        QTest::newRow("查询员工 then 查询员工档案")
            << u"mnuQueryRecord"_s << u"mnuQueryRecord"_s << u"mnuFindRecord"_s;
        QTest::newRow("查询员工档案 then 查询员工")
            << u"mnuQueryRecord"_s << u"mnuFindRecord"_s << u"mnuQueryRecord"_s;
        QTest::newRow("the two 查询员工评价")
            << u"mnuQueryComment"_s << u"mnuFindComment"_s << u"mnuQueryComment"_s;
        QTest::newRow("same item twice") << u"mnuAdduser"_s << u"mnuAdduser"_s << u"mnuAdduser"_s;
    }
    void openWindowComesToTheFrontUnchanged() {
        QFETCH(QString, wiredBy);
        QFETCH(QString, first);
        QFETCH(QString, second);
        wire(wiredBy);
        wire(u"职务管理"_s);

        choose(first);
        DummyWindow* window = made_.at(wiredBy);
        // Typed text and a moved position are state that a reload, a new window or a fresh
        // placement could disturb; both are compared after the second choice.
        QTest::keyClicks(child<QLineEdit>(window, "TxtState"), "typed");
        window->subWindow()->move(30, 40);
        // Another window is brought to the front first. Otherwise the tested window would already
        // be current, and the second choice could pass by doing nothing.
        choose(u"职务管理"_s);
        QCOMPARE(current(), made_.at(u"职务管理"_s)->subWindow());

        choose(second);

        // One window for the tested item and one for 职务管理; a third would mean that the second
        // choice made a new one.
        QCOMPARE(windowsMade_, 2);
        QCOMPARE(current(), window->subWindow());
        // In stacking order the list runs from the bottom to the top, so the last entry is the
        // frontmost window.
        QCOMPARE(main_->mdiArea().subWindowList(QMdiArea::StackingOrder).constLast(), window->subWindow());
        QCOMPARE(window->loads, 1);
        QCOMPARE(child<QLineEdit>(window, "TxtState")->text(), u"typed"_s);
        QCOMPARE(window->subWindow()->pos(), QPoint(30, 40));
    }

    void unloadedWindowLoadsAgainAsTheSameObject() {
        wire(u"mnuQueryComment"_s);
        choose(u"mnuQueryComment"_s);
        DummyWindow* window = made_.at(u"mnuQueryComment"_s);
        QTest::keyClicks(child<QLineEdit>(window, "TxtState"), "kept");
        // Unloading hides the window but keeps the object, so the next choice runs the load step a
        // second time on the same instance, and the text typed before is still in its field.
        window->unloadWindow();

        choose(u"mnuFindComment"_s);

        QCOMPARE(windowsMade_, 1);
        QCOMPARE(window->loads, 2);
        QVERIFY(window->subWindow()->isVisible());
        QCOMPARE(child<QLineEdit>(window, "TxtState")->text(), u"kept"_s);
    }

    void shownWindowTakesTheKeyboard() {
        main_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main_.get()));
        wire(u"mnuModifyPWD"_s);
        choose(u"mnuModifyPWD"_s);
        // Focus changes arrive through the event loop, so this waits for them instead of comparing
        // at once.
        QTRY_COMPARE(QApplication::focusWidget(), child<QLineEdit>(made_.at(u"mnuModifyPWD"_s), "TxtState"));
    }

    void itemsWithoutWindowOrCommandDoNothing() {
        // Nothing is wired in this test, so these are 15 items without a window and one without a
        // command. Choosing them must be silent, with no message box either.
        for (const QString& name : kWindowItems + QStringList{u"数据库备份"_s})
            choose(name);
        QVERIFY(main_->mdiArea().subWindowList().isEmpty());
        QVERIFY(messages_->shown().empty());
    }

    void backupRunsItsCommand() {
        int runs = 0;
        main_->setCommand(u"数据库备份"_s, [&runs] { ++runs; });
        choose(u"数据库备份"_s);
        QCOMPARE(runs, 1);
    }

    void wiringAnItemOfTheWrongKindIsRefused() {
        // The expected warning is announced before the call that raises it. Qt Test also fails the
        // test if an announced message never comes, so this checks the warning as well as hiding
        // it.
        QTest::ignoreMessage(QtWarningMsg, "Frmmdimain::setCommand: no command item named mnuAdduser");
        main_->setCommand(u"mnuAdduser"_s, [] { QFAIL("a window item ran a command"); });
        QTest::ignoreMessage(QtWarningMsg, "Frmmdimain::setChildWindow: no window item named 数据库备份");
        wire(u"数据库备份"_s);
        // Both refused wirings must leave no trace: the command would fail the test by running,
        // and the window would raise windowsMade_ above 0.
        choose(u"mnuAdduser"_s);
        choose(u"数据库备份"_s);
        QCOMPARE(windowsMade_, 0);
    }

    // These rows also serve accessiblePressReturnsBeforeTheExitQuestion, so a change here alters
    // both tests.
    void exit_data() {
        QTest::addColumn<MessageAnswer>("answer");
        QTest::addColumn<bool>("ends");
        QTest::newRow("No: nothing changes") << MessageAnswer::No << false;
        QTest::newRow("Yes: ends at once") << MessageAnswer::Yes << true;
    }
    void exit() {
        QFETCH(MessageAnswer, answer);
        QFETCH(bool, ends);
        wire(u"mnuAddComment"_s, ControlBox::Hidden);
        choose(u"mnuAddComment"_s);
        DummyWindow* window = made_.at(u"mnuAddComment"_s);
        messages_->queueAnswer(answer);

        choose(u"mnuExit"_s);

        QCOMPARE(messages_->shown(),
                 (std::vector<Message>{{u"确定要退出系统吗？"_s, u"退出系统"_s, MessageIcon::Information,
                                        MessageButtons::YesNo}}));
        // "Yes" records exactly one end with code 0 and "No" records none. The code 0 sets this
        // apart from the end after a load error, which has code 1.
        QCOMPARE(programEnd_->exitCodes(), ends ? std::vector<int>{0} : std::vector<int>{});
        QCOMPARE(window->unloads, 0); // ending at once runs no unload step
        QVERIFY(window->isLoaded());
        QVERIFY(main_->isVisible());
    }

    // The step of a normal end (the automatic backup) runs before "退出系统" ends the program, and after
    // the close box has unloaded the windows; never when the user answers No.
    void normalEndStepRunsOnANormalEnd_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("runs");
        QTest::newRow("退出系统, Yes") << u"yes"_s << 1;
        QTest::newRow("退出系统, No") << u"no"_s << 0;
        QTest::newRow("close box") << u"close"_s << 1;
    }
    void normalEndStepRunsOnANormalEnd() {
        QFETCH(QString, how);
        QFETCH(int, runs);
        wire(u"mnuAdduser"_s);
        choose(u"mnuAdduser"_s);
        int ran = 0;
        // The starting values of -1 and true are ones a correct run cannot leave behind, so a step
        // that never recorded anything cannot pass for a good result.
        int unloadsBefore = -1;
        bool endedBefore = true;
        main_->setNormalEnd([&, this] {
            ++ran;
            endedBefore = programEnd_->ended();
            unloadsBefore = made_.at(u"mnuAdduser"_s)->unloads;
        });
        if (how == u"close"_s) {
            QVERIFY(main_->close());
        } else {
            messages_->queueAnswer(how == u"yes"_s ? MessageAnswer::Yes : MessageAnswer::No);
            choose(u"mnuExit"_s);
        }
        QCOMPARE(ran, runs);
        if (runs > 0) {
            QVERIFY(!endedBefore);
            // The close box unloads first, so the step already sees 1 unload; 退出系统 with "Yes"
            // skips unloading, so it sees 0.
            QCOMPARE(unloadsBefore, how == u"close"_s ? 1 : 0); // "退出系统" unloads nothing
        }
    }

    void closeBoxUnloadsTheChildWindowsFirst() {
        wire(u"mnuAdduser"_s);
        wire(u"mnuAddRecord"_s, ControlBox::Hidden); // cannot be closed by itself, yet unloads here
        wire(u"mnuModifyPWD"_s);
        choose(u"mnuAdduser"_s);
        choose(u"mnuAddRecord"_s);
        choose(u"mnuModifyPWD"_s);
        // This is the first unload of mnuModifyPWD. The count is still 1 after the main window
        // closes, which shows that the closing passes over windows that are not loaded.
        made_.at(u"mnuModifyPWD"_s)->unloadWindow(); // closed before: not unloaded again

        QVERIFY(main_->close());

        for (const QString& name : {u"mnuAdduser"_s, u"mnuAddRecord"_s}) {
            QCOMPARE(made_.at(name)->unloads, 1);
            QVERIFY(made_.at(name)->mainWindowVisibleAtUnload);
        }
        QCOMPARE(made_.at(u"mnuModifyPWD"_s)->unloads, 1);
        QVERIFY(!main_->isVisible());
        QVERIFY(messages_->shown().empty());
        // Closing the window is a separate way out: it asks no question and records no end, unlike
        // 退出系统.
        QVERIFY(!programEnd_->ended());
    }

    void untrappedLoadErrorIsShownAndEndsTheProgram() {
        // The factory itself succeeds; the exception comes from the load step that follows. The
        // main window must catch it, show its text under the title Quorrin, and then end the
        // program with code 1.
        main_->setChildWindow(u"mnuAddComment"_s, [] { return std::make_unique<FailingWindow>(); });
        choose(u"mnuAddComment"_s);
        QCOMPARE(messages_->shown(), (std::vector<Message>{{u"表“员工评价”不存在"_s, u"Quorrin"_s,
                                                            MessageIcon::Error, MessageButtons::Ok}}));
        QCOMPARE(programEnd_->exitCodes(), std::vector<int>{1});
    }

    // A field of a child window has the focus, as when a clerk works in a window.
    void focusAFieldOfAChildWindow(QLineEdit*& field) {
        wire(u"mnuQueryRecord"_s);
        choose(u"mnuQueryRecord"_s);
        main_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main_.get()));
        field = child<QLineEdit>(made_.at(u"mnuQueryRecord"_s), "TxtState");
        field->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), field);
    }

    void f10PutsTheFocusOnTheMenuBar() {
        QLineEdit* field = nullptr;
        focusAFieldOfAChildWindow(field);
        if (QTest::currentTestFailed())
            return;
        // keyClick delivers to the widget it is given, whatever has the focus, so the focus is
        // compared separately after each step.
        QTest::keyClick(field, Qt::Key_F10);
        QCOMPARE(QApplication::focusWidget(), main_->menuBar());
        QVERIFY(!QApplication::activePopupWidget()); // marked, not opened
        QCOMPARE(main_->menuBar()->activeAction()->text(), u"系统设置"_s);

        QTest::keyClick(main_->menuBar(), Qt::Key_Escape);
        QCOMPARE(QApplication::focusWidget(), field);
        QTest::keyClicks(field, u"abc"_s);
        QCOMPARE(field->text(), u"abc"_s);
    }

    // From the keyboard alone: F10 marks the first menu, Left goes round to 退出系统 at the end of the
    // bar, Enter runs it.
    void f10LeftEnterRunsTheExitItem() {
        QLineEdit* field = nullptr;
        focusAFieldOfAChildWindow(field);
        if (QTest::currentTestFailed())
            return;
        QTest::keyClick(field, Qt::Key_F10);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        QCOMPARE(main_->menuBar()->activeAction()->text(), u"退出系统"_s);
        QVERIFY(!QApplication::activePopupWidget());
        // Queued before Enter is pressed, because the question is answered from the queue as soon
        // as it appears.
        messages_->queueAnswer(MessageAnswer::No);
        QCOMPARE(QApplication::focusWidget(), main_->menuBar()); // the bar takes the keys now
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(messages_->shown().size(), std::size_t(1));
        QCOMPARE(messages_->last().text, u"确定要退出系统吗？"_s);
        QVERIFY(field->text().isEmpty()); // the Enter went to the bar alone
    }

    void arrowsAndEnterOpenAMenuAndRunItsItem_data() {
        QTest::addColumn<QList<int>>("keys"); // after F10
        QTest::addColumn<QString>("shown");   // the item whose window opens
        QTest::newRow("Enter, Enter") << QList<int>{Qt::Key_Return, Qt::Key_Return} << u"mnuAdduser"_s;
        // The first Down opens 系统设置 with its first item marked, the second moves on to
        // mnuModifyPWD, and Enter runs it.
        QTest::newRow("Down, Down, Enter")
            << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Return} << u"mnuModifyPWD"_s;
        QTest::newRow("Right, Enter, Enter")
            << QList<int>{Qt::Key_Right, Qt::Key_Return, Qt::Key_Return} << u"mnuAddRecord"_s;
        // From 系统设置 the first Left goes round to 退出系统 and the second reaches 系统维护. Enter opens it
        // with 数据库备份 marked, Down moves to 备份管理, and Enter runs that.
        QTest::newRow("Left, Left, Enter, Down, Enter")
            << QList<int>{Qt::Key_Left, Qt::Key_Left, Qt::Key_Return, Qt::Key_Down, Qt::Key_Return}
            << u"备份管理"_s;
        // Right, pressed while 系统设置 is open, moves to 员工信息 and opens it with its first item
        // mnuAddRecord marked.
        QTest::newRow("Enter, Right, Enter")
            << QList<int>{Qt::Key_Return, Qt::Key_Right, Qt::Key_Return} << u"mnuAddRecord"_s;
    }
    void arrowsAndEnterOpenAMenuAndRunItsItem() {
        QFETCH(QList<int>, keys);
        QFETCH(QString, shown);
        // These are the items a row may land on. All are wired in each row, so a wrong landing
        // shows another window instead of passing unnoticed.
        for (const QString& name : {u"mnuAdduser"_s, u"mnuModifyPWD"_s, u"mnuAddRecord"_s, u"备份管理"_s})
            wire(name);
        QLineEdit* field = nullptr;
        focusAFieldOfAChildWindow(field);
        if (QTest::currentTestFailed())
            return;
        QTest::keyClick(field, Qt::Key_F10);
        for (int key : keys) {
            // On a desktop an open popup receives the keys ahead of the focus widget. keyClick
            // does not redirect them, so the target is chosen anew for each key.
            QWidget* target = QApplication::activePopupWidget() ? QApplication::activePopupWidget()
                                                                : QApplication::focusWidget();
            QTest::keyClick(target, Qt::Key(key));
        }
        // Waits for the window to be made before the next line uses at(), which would throw while
        // the entry is missing.
        QTRY_VERIFY(made_.count(shown) == 1);
        QTRY_COMPARE(current()->widget(), made_.at(shown));
        QVERIFY(!QApplication::activePopupWidget());
    }

    // Assistive technology opens a menu and presses one of its items through their actions, as a
    // screen reader does; the menu closes as after a click, and the window it opens takes the keys.
    void itemPressedByAssistiveTechnologyClosesItsMenu() {
        wire(u"mnuModifyPWD"_s);
        main_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main_.get()));
        QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(main_->menuBar());
        QAccessibleInterface* settings = accessibleChild(*bar, u"系统设置"_s);
        QVERIFY(settings && settings->actionInterface());
        settings->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
        auto* menu = child<QMenu>(main_.get(), "mnuSysset");
        // The menu's items are looked up only once it is showing, since the action that opens it
        // may take effect later through the event loop.
        QTRY_VERIFY(menu->isVisible());

        QAccessibleInterface* changePassword =
            accessibleChild(*QAccessible::queryAccessibleInterface(menu), u"修改密码"_s);
        QVERIFY(changePassword && changePassword->actionInterface());
        changePassword->actionInterface()->doAction(QAccessibleActionInterface::pressAction());

        QTRY_VERIFY(made_.count(u"mnuModifyPWD"_s) == 1);
        QTRY_VERIFY(!menu->isVisible());
        QVERIFY(!QApplication::activePopupWidget());
        auto* field = child<QLineEdit>(made_.at(u"mnuModifyPWD"_s), "TxtState");
        QTRY_COMPARE(QApplication::focusWidget(), field);
        QTest::keyClicks(QApplication::focusWidget(), u"abc"_s);
        QCOMPARE(field->text(), u"abc"_s);
    }

    // A screen reader presses 退出系统 through its accessible action. Its call returns before the
    // question is asked, since the reader cannot wait until the box is answered; then the box comes and
    // its answer is obeyed.
    void accessiblePressReturnsBeforeTheExitQuestion_data() { exit_data(); }
    void accessiblePressReturnsBeforeTheExitQuestion() {
        QFETCH(MessageAnswer, answer);
        QFETCH(bool, ends);
        QAccessibleInterface* exitItem =
            accessibleChild(*QAccessible::queryAccessibleInterface(main_->menuBar()), u"退出系统"_s);
        QVERIFY(exitItem && exitItem->actionInterface());
        messages_->queueAnswer(answer);

        exitItem->actionInterface()->doAction(QAccessibleActionInterface::pressAction());

        // Compared at once and without a QTRY macro: turning the event loop here would let the
        // question appear and hide whether the press really returned first.
        QVERIFY(messages_->shown().empty());
        QVERIFY(!programEnd_->ended());
        QTRY_COMPARE(messages_->shown(),
                     (std::vector<Message>{{u"确定要退出系统吗？"_s, u"退出系统"_s, MessageIcon::Information,
                                            MessageButtons::YesNo}}));
        QCOMPARE(programEnd_->exitCodes(), ends ? std::vector<int>{0} : std::vector<int>{});
    }

    // While a command runs with the event loop turning inside it (as under its modal dialog), an item
    // pressed meanwhile (a screen reader can still press one) runs neither inside it nor after it.
    void itemTriggeredWhileACommandRunsIsDropped() {
        int runs = 0;
        main_->setCommand(u"数据库备份"_s, [&runs, this] {
            // The second run must do nothing, or the last choice of the test would trigger the
            // items again from inside the command.
            if (++runs > 1)
                return;
            item(u"数据库备份"_s)->trigger();
            item(u"mnuExit"_s)->trigger();
            QCoreApplication::processEvents();
        });

        choose(u"数据库备份"_s);
        // A further turn of the event loop catches an item that was put off until the command
        // finished instead of being dropped.
        QCoreApplication::processEvents();
        QCOMPARE(runs, 1);
        QVERIFY(messages_->shown().empty());

        choose(u"数据库备份"_s); // once it is done, the item runs again
        QCOMPARE(runs, 2);
    }

    // A modal dialog of a window (a restore's, a progress dialog) keeps the keys and the mouse from the
    // menus; an item pressed through its accessible action meanwhile is dropped too, and runs again
    // once the dialog has gone.
    void itemPressedWhileAModalDialogIsUpIsDropped() {
        int runs = 0;
        main_->setCommand(u"数据库备份"_s, [&runs] { ++runs; });
        QAccessibleInterface* exitItem =
            accessibleChild(*QAccessible::queryAccessibleInterface(main_->menuBar()), u"退出系统"_s);
        QVERIFY(exitItem && exitItem->actionInterface());
        auto* dialog = new QDialog(main_.get());
        dialog->setWindowModality(Qt::WindowModal);
        dialog->show();
        // The dialog has to be the active modal widget before anything is pressed, or the items
        // would run as usual.
        QTRY_COMPARE(QApplication::activeModalWidget(), dialog);

        exitItem->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        choose(u"数据库备份"_s);
        QCoreApplication::processEvents();
        QCOMPARE(runs, 0);
        QVERIFY(messages_->shown().empty());

        // Deleting the dialog ends its modality at once, so the very next choice must run the
        // command and bring the count to 1.
        delete dialog;
        choose(u"数据库备份"_s);
        QCOMPARE(runs, 1);
    }

    void mainWindowIsOneAndDeletesItselfWhenClosed() {
        // This is the program's shared main window and not main_. A QPointer turns null when its
        // object is destroyed, so the deletion can be observed without touching freed memory; it
        // happens through the event loop, hence the wait.
        QPointer<Frmmdimain> first = &mainWindow();
        QCOMPARE(&mainWindow(), first.data());
        QVERIFY(!first->isVisible()); // made hidden
        first->close();
        QTRY_VERIFY(first.isNull());
    }
};

// The test class with Q_OBJECT is defined in a .cpp, so the moc output has to be included after it
// for its slots to be found and linked.
QTEST_MAIN(FrmmdimainTest)
#include "FrmmdimainTest.moc"
