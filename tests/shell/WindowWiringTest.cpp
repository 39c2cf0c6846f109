#include "shell/WindowWiring.h"

#include "AppFixture.h"
#include "ChildControl.h"
#include "FileOnly.h"
#include "GridClicks.h"
#include "MenuChoice.h"
#include "kit/database/Database.h"
#include "kit/services/MessageBox.h"
#include "kit/services/StatusNote.h"
#include "kit/services/TabOrder.h"
#include "passwords/PasswordHash.h"
#include "shell/Frmmdimain.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace quorrin;

namespace {

// Restores the newest backup from 备份管理 as the administrator admin (password secret1) does it, and
// returns that window.
app::ChildWindow* restoreTheNewestBackup(app::Frmmdimain& main, test::AppFixture& app) {
    test::chooseMenuItem(*test::child<QAction>(&main, "备份管理"));
    auto* manager = qobject_cast<app::ChildWindow*>(main.mdiArea().activeSubWindow()->widget());
    QTimer::singleShot(0, qApp, [] {
        auto* dialog = QApplication::activeModalWidget();
        QVERIFY(dialog);
        QTest::keyClicks(test::child<QLineEdit>(dialog, "TxtUserName"), u"admin"_s);
        QTest::keyClicks(test::child<QLineEdit>(dialog, "TxtPassword"), u"secret1"_s);
        QTest::keyClick(test::child<QLineEdit>(dialog, "TxtPassword"), Qt::Key_Return);
    });
    app.messages.queueAnswer(app::MessageAnswer::Yes);
    test::child<QPushButton>(manager, "CmdRestore")->click();
    return manager;
}

} // namespace

// Each menu item, through the wiring the program itself uses, shows its window.
class WindowWiringTest : public QObject {
    Q_OBJECT

private slots:
    void eachItemShowsItsWindow_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("window");
        const std::pair<const char*, const char*> rows[] = {
            {"mnuAdduser", "FrmAddUsers"},
            {"mnuModifyPWD", "FrmModifyPassWord"},
            {"mnuAddRecord", "FrmRecord"},
            {"mnuQueryRecord", "FrmQueryRecord"},
            {"职务管理", "frm员工职务"},
            {"mnuDeptManage", "frm部门管理"},
            {"mnuAddComment", "FrmWorkComment"},
            {"mnuModifyComment", "FrmWorkComment"},
            {"mnuDeleteComment", "FrmWorkComment"},
            {"mnuQueryComment", "FrmQueryComment"},
            {"员工星级查询", "FrmQueryPB"},
            {"mnuFindRecord", "FrmQueryRecord"},
            {"mnuFindComment", "FrmQueryComment"},
            {"备份管理", "FrmBackupManager"},
            {"导入数据", "FrmImport"},
            {"mnuAnalysis", "FrmEvaluationAnalysis"},
        };
        for (const auto& [item, window] : rows)
            QTest::newRow(item) << QString::fromUtf8(item) << QString::fromUtf8(window);
    }
    void eachItemShowsItsWindow() {
        QFETCH(QString, item);
        QFETCH(QString, window);
        test::AppFixture app;
        app::Frmmdimain main;
        app::wireWindows(main);
        main.show();

        test::chooseMenuItem(*test::child<QAction>(&main, item.toUtf8().constData()));

        QMdiSubWindow* shown = main.mdiArea().activeSubWindow();
        QVERIFY2(shown, "no window shown");
        QCOMPARE(shown->widget()->objectName(), window);
        QVERIFY(shown->isVisible());
        QCOMPARE(main.mdiArea().subWindowList().size(), 1);
        QCOMPARE(app.messages.shown(), std::vector<app::Message>{});
    }

    // Every captioned button of every window has an Alt key, shown as "打印(P)"; no two buttons shown at
    // the same time share one. The record navigation's picture buttons have no caption to mark, and
    // the record window's Refresh is never shown: its click is the binding of the grid.
    void everyButtonHasAnAccessKeyOfItsOwn_data() { eachItemShowsItsWindow_data(); }
    void everyButtonHasAnAccessKeyOfItsOwn() {
        QFETCH(QString, item);
        test::AppFixture app;
        app::Frmmdimain main;
        app::wireWindows(main);
        main.show();
        test::chooseMenuItem(*test::child<QAction>(&main, item.toUtf8().constData()));
        QWidget* window = main.mdiArea().activeSubWindow()->widget();

        QMap<QKeySequence, QString> shownKeys;
        const QList<QPushButton*> buttons = window->findChildren<QPushButton*>();
        QVERIFY(!buttons.isEmpty());
        for (QPushButton* button : buttons) {
            if (button->text().isEmpty() || button->objectName() == u"CmdRefresh"_s)
                continue;
            const QKeySequence key = QKeySequence::mnemonic(button->text());
            QVERIFY2(!key.isEmpty(), qPrintable(button->objectName() + u" "_s + button->text()));
            if (!button->isVisible())
                continue;
            QVERIFY2(!shownKeys.contains(key),
                     qPrintable(button->text() + u" and "_s + shownKeys.value(key)));
            shownKeys.insert(key, button->text());
        }
    }

    // In every window laid out in code, Tab walks the controls that take it in the order the layout
    // reads. The evaluation window keeps its own order, field by field, with the options after the
    // buttons; the windows placed in twips have no layout to read.
    void tabFollowsTheLayoutOfEveryWindow_data() { eachItemShowsItsWindow_data(); }
    void tabFollowsTheLayoutOfEveryWindow() {
        QFETCH(QString, item);
        QFETCH(QString, window);
        if (window == u"FrmWorkComment"_s)
            QSKIP("the evaluation window has an order of its own");
        test::AppFixture app;
        app::Frmmdimain main;
        app::wireWindows(main);
        main.show();
        main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        test::chooseMenuItem(*test::child<QAction>(&main, item.toUtf8().constData()));
        QWidget* shown = main.mdiArea().activeSubWindow()->widget();

        const app::GridReading reading =
            window == u"FrmImport"_s ? app::GridReading::ByRows : app::GridReading::ByColumns;
        QList<QWidget*> expected;
        for (QWidget* control : app::tabOrderOf(*shown, reading))
            if (control->isVisible() && control->isEnabled())
                expected << control;
        if (expected.size() < 2)
            QSKIP("placed in twips, without a layout");
        expected.front()->setFocus();
        QCOMPARE(QApplication::focusWidget(), expected.front());
        for (qsizetype step = 1; step < expected.size(); ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* focus = QApplication::focusWidget();
            while (focus && !expected.contains(focus)) // a combo or date box hands it to its text
                focus = focus->parentWidget();
            QVERIFY2(focus == expected.at(step),
                     qPrintable(u"step %1: %2 instead of %3"_s.arg(step).arg(
                         focus ? focus->objectName() : u"nothing"_s, expected.at(step)->objectName())));
        }
    }

    // A window opens with the keyboard on its first field, where the user starts; a grid of results
    // comes last.
    void windowOpensOnItsFirstField_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::newRow("查询员工") << u"mnuQueryRecord"_s << u"ChkCode"_s << u"VSDataRecord"_s;
        QTest::newRow("查询员工评价") << u"mnuQueryComment"_s << u"ChkCode"_s << u"VSDataComment"_s;
        QTest::newRow("员工星级查询") << u"员工星级查询"_s << u"comPb"_s << u"DG"_s;
    }
    void windowOpensOnItsFirstField() {
        QFETCH(QString, item);
        QFETCH(QString, first);
        QFETCH(QString, last);
        test::AppFixture app;
        app::Frmmdimain main;
        app::wireWindows(main);
        main.show();
        main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        test::chooseMenuItem(*test::child<QAction>(&main, item.toUtf8().constData()));
        QWidget* shown = main.mdiArea().activeSubWindow()->widget();

        QWidget* focus = QApplication::focusWidget();
        while (focus && focus->parentWidget() != shown && focus->objectName() != first)
            focus = focus->parentWidget(); // a combo box hands the focus to its text
        QVERIFY(focus);
        QCOMPARE(focus->objectName(), first);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget()->objectName(), last);
    }

    // The same window for items that are duplicates: chosen again, it is brought to the front.
    void duplicateItemsShareOneWindow() {
        test::AppFixture app;
        app::Frmmdimain main;
        app::wireWindows(main);
        main.show();
        test::chooseMenuItem(*test::child<QAction>(&main, "mnuQueryComment"));
        test::chooseMenuItem(*test::child<QAction>(&main, "员工星级查询"));
        test::chooseMenuItem(*test::child<QAction>(&main, "mnuFindComment"));
        QCOMPARE(main.mdiArea().activeSubWindow()->widget()->objectName(), u"FrmQueryComment"_s);
        QCOMPARE(main.mdiArea().subWindowList().size(), 2);
    }

    void backupItemBacksUp() {
        test::AppFixture app;
        app::Frmmdimain main;
        app::wireWindows(main);
        main.show();
        test::chooseMenuItem(*test::child<QAction>(&main, "数据库备份"));
        QCOMPARE(app.messages.shown().size(), std::size_t(1));
        QVERIFY2(app.messages.last().text.startsWith(u"备份成功!备份的数据库位置为: "_s +
                                                     app.db.applicationFolder()),
                 qPrintable(app.messages.last().text));
        QVERIFY(main.mdiArea().subWindowList().isEmpty());
    }

    // A restore from 备份管理 closes every window, the main one too, and shows the main window again
    // with the rows of the backup.
    void restoreClosesTheWindowsAndShowsTheMainWindowAgain() {
        QUORRIN_QSKIP_UNLESS_FILE("a restore of the file from its backup");
        test::AppFixture app;
        app.db.exec(
            u"INSERT INTO 管理用户 VALUES ('admin', '%1', 'Administrators'); "
            "INSERT INTO 部门管理 VALUES ('营业部')"_s.arg(accounts::PasswordHash::hash(u"secret1"_s)));
        app::Frmmdimain main;
        app::wireWindows(main);
        main.show();
        test::chooseMenuItem(*test::child<QAction>(&main, "数据库备份"));
        app.db.exec(u"INSERT INTO 部门管理 VALUES ('信贷部')"_s);
        test::chooseMenuItem(*test::child<QAction>(&main, "员工星级查询"));
        auto* query = qobject_cast<app::ChildWindow*>(main.mdiArea().activeSubWindow()->widget());
        app::ChildWindow* manager = restoreTheNewestBackup(main, app);

        QVERIFY2(app.messages.last().text.startsWith(u"已用 "_s), qPrintable(app.messages.last().text));
        QCOMPARE(app.db.scalar(u"SELECT count(*) FROM 部门管理"_s), u"1"_s);
        QVERIFY(!query->isLoaded());
        QVERIFY(!manager->isLoaded());
        QVERIFY(main.mdiArea().subWindowList().isEmpty());
        QVERIFY(main.isVisible());
        QVERIFY(app::DbConn()->isOpen());
        test::chooseMenuItem(
            *test::child<QAction>(&main, "员工星级查询")); // the windows open again on the restored file
        auto* reopened = qobject_cast<app::ChildWindow*>(main.mdiArea().activeSubWindow()->widget());
        QVERIFY(reopened);
        QCOMPARE(reopened->objectName(), u"FrmQueryPB"_s);
        QVERIFY(reopened->isLoaded());
        QCOMPARE(app.messages.shown().size(), std::size_t(3));
    }

    // What a window shows belongs to the file it read. 评价分析 keeps what it computed from one opening
    // to the next, and its reading on a worker thread may still be under way when the restore begins:
    // after the restore it opens on the restored file as newly made, with nothing of the file that is
    // gone.
    void afterARestoreNoWindowShowsTheFileThatIsGone() {
        QUORRIN_QSKIP_UNLESS_FILE("a restore of the file from its backup");
        test::AppFixture app;
        app.db.exec(u"INSERT INTO 管理用户 VALUES ('admin', '%1', 'Administrators'); "
                    "INSERT INTO 部门管理 VALUES ('营业部'); "
                    "INSERT INTO 员工档案 (员工编号, 员工姓名, 性别, 婚姻状况, 所在部门, 职称) "
                    "VALUES ('E001', '张三', '男', '已婚', '营业部', '柜员')"_s.arg(
                        accounts::PasswordHash::hash(u"secret1"_s)));
        app::Frmmdimain main;
        app::wireWindows(main);
        main.show();
        test::chooseMenuItem(*test::child<QAction>(&main, "数据库备份"));
        app.db.exec(
            u"INSERT INTO 员工评价 VALUES "
            "('E001', '张三', '营业部', '2008-01-02', '满意', '在岗', '良', '熟练', '', '四级', 16)"_s);
        test::chooseMenuItem(*test::child<QAction>(&main, "mnuAnalysis"));
        QWidget* analysis = main.mdiArea().activeSubWindow()->widget();
        QTest::keyClicks(test::child<QComboBox>(analysis, "CmbEmployee"), u"E001"_s);
        test::child<QPushButton>(analysis, "CmdShowEmployee")->click();
        QTRY_COMPARE(test::child<QTableWidget>(analysis, "GridEvaluations")->rowCount(), 1);
        test::child<QPushButton>(analysis, "CmdShowEmployee")->click(); // still reading as the restore begins

        restoreTheNewestBackup(main, app);
        QVERIFY2(app.messages.last().text.startsWith(u"已用 "_s), qPrintable(app.messages.last().text));
        QTest::qWait(50); // what was under way has ended and reported

        test::chooseMenuItem(*test::child<QAction>(&main, "mnuAnalysis"));
        QWidget* reopened = main.mdiArea().activeSubWindow()->widget();
        QCOMPARE(reopened->objectName(), u"FrmEvaluationAnalysis"_s);
        QCOMPARE(test::child<QTableWidget>(reopened, "GridEvaluations")->rowCount(), 0);
        QCOMPARE(test::child<QComboBox>(reopened, "CmbEmployee")->currentText(), QString());
        QCOMPARE(main.mdiArea().subWindowList().size(), 1);
    }

    // A record chosen in a query's result shows in its record window, opened as its menu item opens
    // it: an employee on 基本信息 of 员工档案, an evaluation in 员工评价. A guest, who may not use those
    // windows, is told so, and nothing opens.
    void aChosenResultShowsItsRecord_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("grid");
        QTest::addColumn<QString>("recordWindow");
        QTest::addColumn<bool>("guest");
        QTest::addColumn<QString>("refusedWindow");
        QTest::newRow("employee query")
            << u"mnuQueryRecord"_s << u"VSDataRecord"_s << u"FrmRecord"_s << false << QString();
        QTest::newRow("evaluation query")
            << u"mnuQueryComment"_s << u"VSDataComment"_s << u"FrmWorkComment"_s << false << QString();
        QTest::newRow("star-level query")
            << u"员工星级查询"_s << u"DG"_s << u"FrmWorkComment"_s << false << QString();
        QTest::newRow("employee query, guest")
            << u"mnuQueryRecord"_s << u"VSDataRecord"_s << QString() << true << u"员工档案"_s;
        QTest::newRow("evaluation query, guest")
            << u"mnuQueryComment"_s << u"VSDataComment"_s << QString() << true << u"员工评价"_s;
    }
    void aChosenResultShowsItsRecord() {
        QFETCH(QString, query);
        QFETCH(QString, grid);
        QFETCH(QString, recordWindow);
        QFETCH(bool, guest);
        QFETCH(QString, refusedWindow);
        test::AppFixture app;
        app.db.exec(
            u"INSERT INTO 员工档案 (员工编号, 员工姓名, 性别, 婚姻状况, 所在部门, 职称) VALUES "
            u"('E1', '张三', '男', '已婚', '营业部', '柜员'), ('E2', '李四', '女', '未婚', '营业部', '柜员');"
            u"INSERT INTO 员工评价 (员工编号, 员工姓名, 所在部门, 星级, 得分) VALUES "
            u"('E1', '张三', '营业部', '一级', 60), ('E2', '李四', '营业部', '一级', 65)"_s);
        app::Frmmdimain main;
        app::wireWindows(main);
        if (guest)
            main.RestrictGuestMenus();
        main.show();
        test::chooseMenuItem(*test::child<QAction>(&main, query.toUtf8().constData()));
        QWidget* queryWindow = main.mdiArea().activeSubWindow()->widget();
        if (auto* run = queryWindow->findChild<QPushButton*>(u"CmdQuery"_s);
            run && query != u"员工星级查询"_s)
            run->click();
        auto* results = test::child<QTableView>(queryWindow, grid.toUtf8().constData());
        // A query of every row shows its result once its row ids have been read behind the window.
        QTRY_COMPARE(results->model()->rowCount(), 2);

        test::chooseRow(*results, 1, test::ChooseBy::DoubleClick);

        if (guest) {
            QCOMPARE(main.mdiArea().subWindowList().size(), 1);
            QCOMPARE(app.messages.shown().size(), std::size_t(1));
            QCOMPARE(app.messages.last(),
                     (app::Message{u"只有管理员可以打开“%1”窗口查看记录。"_s.arg(refusedWindow), u"Quorrin"_s,
                                   app::MessageIcon::Information, app::MessageButtons::Ok}));
            return;
        }
        QWidget* shown = main.mdiArea().activeSubWindow()->widget();
        QCOMPARE(shown->objectName(), recordWindow);
        QCOMPARE(test::child<QLineEdit>(shown, "TxtName")->text(), u"李四"_s);
        if (auto* pages = shown->findChild<QTabWidget*>(u"SSTRecord"_s))
            QCOMPARE(pages->currentIndex(), 0);
        QCOMPARE(app.messages.shown(), std::vector<app::Message>{});
    }

    // Where an export was written stays in the status bar until the next menu command.
    void statusNoteStaysUntilTheNextCommand() {
        test::AppFixture app;
        app::Frmmdimain main;
        app::wireWindows(main);
        main.show();
        auto* note = test::child<QLabel>(main.statusBar(), "StatusNote");

        app::showStatusNote(u"已导出到 /tmp/quorrin-export-1/quorrin-20261222-120000-0a1b2c3d.xlsx"_s);
        QCOMPARE(note->text(), u"已导出到 /tmp/quorrin-export-1/quorrin-20261222-120000-0a1b2c3d.xlsx"_s);
        QVERIFY(note->isVisible());
        test::chooseMenuItem(*test::child<QAction>(&main, "mnuQueryRecord"));
        QCOMPARE(note->text(), QString());
    }
};

QTEST_MAIN(WindowWiringTest)
#include "WindowWiringTest.moc"
