#include "AppFixture.h"
#include "ChildControl.h"
#include "shell/Frmmdimain.h"
#include "kit/services/MessageBox.h"
#include "shell/WindowWiring.h"

#include <QAction>
#include <QMdiSubWindow>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace quorrin;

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

        test::child<QAction>(&main, item.toUtf8().constData())->trigger();

        QMdiSubWindow* shown = main.mdiArea().activeSubWindow();
        QVERIFY2(shown, "no window shown");
        QCOMPARE(shown->widget()->objectName(), window);
        QVERIFY(shown->isVisible());
        QCOMPARE(main.mdiArea().subWindowList().size(), 1);
        QCOMPARE(app.messages.shown(), std::vector<app::Message>{});
    }

    // The same window for items that are duplicates: chosen again, it is brought to the front.
    void duplicateItemsShareOneWindow() {
        test::AppFixture app;
        app::Frmmdimain main;
        app::wireWindows(main);
        main.show();
        test::child<QAction>(&main, "mnuQueryComment")->trigger();
        test::child<QAction>(&main, "员工星级查询")->trigger();
        test::child<QAction>(&main, "mnuFindComment")->trigger();
        QCOMPARE(main.mdiArea().activeSubWindow()->widget()->objectName(), u"FrmQueryComment"_s);
        QCOMPARE(main.mdiArea().subWindowList().size(), 2);
    }

    void backupItemBacksUp() {
        test::AppFixture app;
        app::Frmmdimain main;
        app::wireWindows(main);
        main.show();
        test::child<QAction>(&main, "数据库备份")->trigger();
        QCOMPARE(app.messages.shown().size(), std::size_t(1));
        QVERIFY2(app.messages.last().text.startsWith(u"备份成功!备份的数据库位置为: "_s +
                                                     app.db.applicationFolder()),
                 qPrintable(app.messages.last().text));
        QVERIFY(main.mdiArea().subWindowList().isEmpty());
    }
};

QTEST_MAIN(WindowWiringTest)
#include "WindowWiringTest.moc"
