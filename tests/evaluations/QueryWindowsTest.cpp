/*
 * Drives the two evaluation query windows as a user would, through their named child controls, and
 * compares what their grids, labels, messages and exported workbooks show. Each test starts with
 * its own AppFixture and database and mostly fills the table before it opens the window, because
 * the windows read the database as they open. The star-level window can be checked right after a
 * click, whereas the other one reads all rows on a worker thread, so its tests wait for the
 * KeysetReader first. The main function runs both test classes in one process.
 */
#include "AppFixture.h"
#include "ChildControl.h"
#include "ComboTyping.h"
#include "DatabaseOutOfReach.h"
#include "FileOnly.h"
#include "QueryTestSupport.h"
#include "WindowFrame.h"
#include "data/Postgres.h"
#include "data/Sqlite.h"
#include "evaluations/FrmQueryComment.h"
#include "evaluations/FrmQueryPB.h"
#include "kit/database/Database.h"
#include "kit/services/Twips.h"
#include "kit/windowkit/DataGrid.h"
#include "kit/windowkit/KeysetReader.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

using namespace Qt::StringLiterals;
using quorrin::app::Border;
using quorrin::app::ControlBox;
using quorrin::app::DataGrid;
using quorrin::app::KeysetReader;
using quorrin::app::MessageIcon;
using quorrin::evaluations::FrmQueryComment;
using quorrin::evaluations::FrmQueryPB;
using quorrin::test::AppFixture;
using quorrin::test::checkWindowFrame;
using quorrin::test::child;
using quorrin::test::Leave;
using quorrin::test::sqlQuoted;
using quorrin::test::TestDatabase;
using quorrin::test::WorkbookRecorder;

namespace {

// Holds the columns that the tests vary; addEvaluation gives the others the same values in each
// row.
struct Evaluation {
    QString code;
    QString name;
    QString level;
    int score;
};

void addEvaluation(const TestDatabase& db, const Evaluation& evaluation) {
    // The arg call with three texts fills %1 to %3 in a single pass; the score then takes the
    // lowest marker left, %4.
    db.exec(u"INSERT INTO 员工评价 VALUES (%1, %2, '营业部', '2024-03-01 09:30:00', '满意', '在岗', '良', "
            u"'熟练', "
            u"'', %3, %4)"_s
                .arg(sqlQuoted(evaluation.code), sqlQuoted(evaluation.name), sqlQuoted(evaluation.level))
                .arg(evaluation.score));
}

// Five evaluations of three employees, in this order in the table.
void addEvaluations(const TestDatabase& db) {
    // E1 and E2 come twice, not side by side and with different levels, so a lost duplicate or a
    // changed order shows up. For 三级 the table order is E2 before E1, which sorting by code would
    // turn round.
    for (const Evaluation& evaluation :
         {Evaluation{u"E1"_s, u"张三"_s, u"一级"_s, 4}, Evaluation{u"E2"_s, u"李四"_s, u"三级"_s, 12},
          Evaluation{u"E1"_s, u"张三"_s, u"三级"_s, 11}, Evaluation{u"E3"_s, u"王五"_s, u"二级"_s, 8},
          Evaluation{u"E2"_s, u"李四"_s, u"一级"_s, 5}})
        addEvaluation(db, evaluation);
}

QStringList codesIn(const QWidget& window, const char* grid) {
    return quorrin::test::shownColumn(*child<DataGrid>(&window, grid), u"员工编号"_s);
}

QStringList listOf(const QComboBox& combo) {
    QStringList items;
    for (int i = 0; i < combo.count(); ++i)
        items << combo.itemText(i);
    return items;
}

// Types as an input method does: Chinese text arrives committed, not key by key.
void typeInto(QComboBox& combo, const QString& text) {
    combo.setFocus();
    // The commit inserts at the cursor, so the old text has to go first. With an empty text the
    // box simply ends up empty.
    combo.clearEditText();
    QInputMethodEvent typing;
    typing.setCommitString(text);
    QApplication::sendEvent(combo.lineEdit(), &typing);
}

// Runs the query as the user does after typing into `combo`: Enter (the first, which the suggestions
// must not take for themselves), or a click on 查询.
void queryAfterTyping(QComboBox& combo, Leave how, const QWidget& window) {
    if (how == Leave::ByEnter)
        quorrin::test::pressKey(combo, Qt::Key_Return);
    else
        QTest::mouseClick(child<QPushButton>(&window, "CmdQuery"), Qt::LeftButton);
}

// The query windows hold nothing a user could lose: Escape unloads them from their combo box.
template <class Window> void checkEscapeUnloads() {
    AppFixture app;
    addEvaluations(app.db);
    Window window;
    window.showIn(app.mdiArea());
    app.mdiArea().activateWindow();
    // A key press reaches the focused field reliably only in an active window, so the test waits
    // for the activation before it sets the focus.
    QVERIFY(QTest::qWaitForWindowActive(&app.mdiArea()));
    QWidget* field = window.template findChildren<QComboBox*>().constFirst();
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Escape);
    QVERIFY(!window.isLoaded());
}

} // namespace

// Tests the window that looks up evaluations by star level. It opens with the first level already
// queried, and afterwards searches whatever text stands in its box, whether the list has it or
// not.
class StarLevelQueryTest : public QObject {
    Q_OBJECT

private slots:
    void escapeUnloadsTheWindow() { checkEscapeUnloads<FrmQueryPB>(); }

    void opensPlacedShowingTheFirstLevel() {
        AppFixture app;
        addEvaluations(app.db);
        FrmQueryPB window;
        window.showIn(app.mdiArea());

        // The expected place is worked out from the size passed in: for 1600 by 1000 it is (400,
        // 50).
        checkWindowFrame(window,
                         {u"员工星级查询"_s, {6735, 5430}, Border::Fixed, ControlBox::Shown, [](QSizeF main) {
                              return QPointF(main.width() / 4, main.height() / 20);
                          }});
        const auto* level = child<QComboBox>(&window, "comPb");
        QCOMPARE(listOf(*level), (QStringList{u"一级"_s, u"二级"_s, u"三级"_s, u"四级"_s}));
        QCOMPARE(level->currentText(), u"一级"_s);
        QCOMPARE(child<QLabel>(&window, "Label1")->buddy(), level);
        // Nothing was clicked yet: the opening itself queried 一级, which finds the first and the
        // last of the five rows.
        QCOMPARE(codesIn(window, "DG"), (QStringList{u"E1"_s, u"E2"_s}));
        QCOMPARE(quorrin::test::shownColumn(*child<DataGrid>(&window, "DG"), u"星级"_s),
                 (QStringList{u"一级"_s, u"一级"_s}));
    }

    void enterQueriesTheTypedLevelTrimmed_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("codes");
        // 三级 is held by the second and third rows added, so E2 comes before E1. The cases without
        // a match expect an empty grid and no message, and an empty text counts as one of them,
        // not as a request for all rows.
        QTest::newRow("三级") << u"三级"_s << QStringList{u"E2"_s, u"E1"_s};
        QTest::newRow("spaces around 二级") << u"  二级  "_s << QStringList{u"E3"_s};
        QTest::newRow("a level nobody has") << u"四级"_s << QStringList{};
        QTest::newRow("a text that is no level") << u"五级"_s << QStringList{};
        QTest::newRow("nothing") << QString() << QStringList{};
    }
    void enterQueriesTheTypedLevelTrimmed() {
        QFETCH(QString, typed);
        QFETCH(QStringList, codes);
        AppFixture app;
        addEvaluations(app.db);
        FrmQueryPB window;
        window.showIn(app.mdiArea());
        auto* level = child<QComboBox>(&window, "comPb");

        typeInto(*level, typed);
        QTest::keyClick(level, Qt::Key_Return);

        // The trimming applies to the search alone; the box keeps the text with its spaces.
        QCOMPARE(level->currentText(), typed);
        QCOMPARE(codesIn(window, "DG"), codes);
        QVERIFY(app.messages.shown().empty());
    }

    // A typed 三 is not completed to the level 三级 of the list.
    void typedLevelIsSearchedAsTyped_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<Leave>("leave");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("an entry extends it, 查询 clicked") << u"三"_s << Leave::ByMouse << QStringList{};
        QTest::newRow("an entry extends it, Enter") << u"三"_s << Leave::ByEnter << QStringList{};
        QTest::newRow("a whole level, Enter") << u"三级"_s << Leave::ByEnter << QStringList{u"E2"_s, u"E1"_s};
    }
    void typedLevelIsSearchedAsTyped() {
        QFETCH(QString, typed);
        QFETCH(Leave, leave);
        QFETCH(QStringList, codes);
        AppFixture app;
        addEvaluations(app.db);
        FrmQueryPB window;
        window.showIn(app.mdiArea());
        auto* level = child<QComboBox>(&window, "comPb");

        // Typing key by key gives the list's completion its chance to turn 三 into 三级, so the box
        // is compared again after the query.
        quorrin::test::typeKeyByKey(*level, typed);
        queryAfterTyping(*level, leave, window);

        QCOMPARE(level->currentText(), typed);
        QCOMPARE(codesIn(window, "DG"), codes);
    }

    void eachOpeningShowsTheFirstLevelAgain() {
        AppFixture app;
        addEvaluations(app.db);
        FrmQueryPB window;
        window.showIn(app.mdiArea());
        auto* level = child<QComboBox>(&window, "comPb");
        // The window is left on 三级 with that result shown, so any state carried over would be
        // visible at the next opening.
        level->setCurrentIndex(2);
        child<QPushButton>(&window, "CmdQuery")->click();
        child<QPushButton>(&window, "CmdRetrun")->click();
        QVERIFY(!window.isLoaded());

        // The same window object is opened again. A row added in between must appear, which shows
        // that the first level is queried anew and not shown from the earlier result.
        addEvaluation(app.db, {u"E4"_s, u"赵六"_s, u"一级"_s, 3});
        window.showIn(app.mdiArea());

        QCOMPARE(level->currentText(), u"一级"_s);
        QCOMPARE(codesIn(window, "DG"), (QStringList{u"E1"_s, u"E2"_s, u"E4"_s}));
    }

    void printAfterOpeningExportsTheFirstLevel() {
        AppFixture app;
        addEvaluations(app.db);
        WorkbookRecorder workbooks;
        FrmQueryPB window;
        window.showIn(app.mdiArea());

        child<QPushButton>(&window, "cmdExcel")->click();

        QCOMPARE(workbooks.opened().size(), 1);
        const quorrin::test::Sheet sheet = workbooks.lastSheet();
        // Comparing with the grid alone would miss a mistake that grid and export share, so the
        // first row is also compared with literal values. Three rows are the header and the two
        // evaluations with 一级; the empty ninth cell is the empty text that addEvaluation writes.
        QCOMPARE(sheet, quorrin::test::exportedFormOf(*child<DataGrid>(&window, "DG")));
        QCOMPARE(sheet.size(), std::size_t(3));
        QCOMPARE(sheet[1], (QStringList{u"E1"_s, u"张三"_s, u"营业部"_s, u"2024-03-01 09:30:00"_s, u"满意"_s,
                                        u"在岗"_s, u"良"_s, u"熟练"_s, QString(), u"一级"_s, u"4"_s}));
        QVERIFY(app.messages.shown().empty());
    }

    void aQueryThatCannotBeOpenedIsReportedAndKeepsTheLastResult() {
        AppFixture app;
        addEvaluations(app.db);
        FrmQueryPB window;
        window.showIn(app.mdiArea());
        // Taken away after the opening, so the window already shows the rows of 一级 when the next
        // query fails.
        quorrin::test::DatabaseOutOfReach away(app.db);
        child<QComboBox>(&window, "comPb")->setEditText(u"三级"_s);

        child<QPushButton>(&window, "CmdQuery")->click();

        QCOMPARE(app.messages.shown().size(), std::size_t(1));
        QCOMPARE(app.messages.last().title, u"Quorrin"_s);
        QCOMPARE(app.messages.last().icon, MessageIcon::None);
        QVERIFY2(app.messages.last().text.contains(away.name()), qPrintable(app.messages.last().text));
        // The box says 三级 by now, but the grid must still hold the rows of the last query that
        // worked.
        QCOMPARE(codesIn(window, "DG"), (QStringList{u"E1"_s, u"E2"_s}));

        away.back();
        // The box was not touched after the failure, so the same click now finds the rows of 三级.
        child<QPushButton>(&window, "CmdQuery")->click();
        QCOMPARE(codesIn(window, "DG"), (QStringList{u"E2"_s, u"E1"_s}));
    }
};

// Tests the window that shows evaluations by employee code or all of them, depending on the
// ChkCode tick. The static helpers look its controls up by name at each call. Tests that want the
// complete result must go through query or wait in some other way, because the click returns
// before all rows have been read.
class EvaluationQueryTest : public QObject {
    Q_OBJECT

    static QString count(const QWidget& window) { return child<QLabel>(&window, "LblCount")->text(); }
    static QComboBox* codeBox(const QWidget& window) { return child<QComboBox>(&window, "CmbCode"); }
    static QString name(const QWidget& window) { return child<QLineEdit>(&window, "TxtName")->text(); }
    // 查询, and its result shown: the row ids of every evaluation are read on a worker thread.
    static void query(const QWidget& window) {
        child<QPushButton>(&window, "CmdQuery")->click();
        waitForTheRows(window);
    }
    static void waitForTheRows(const QWidget& window) {
        const auto* reader = window.findChild<KeysetReader*>();
        QVERIFY(reader);
        // QTRY_VERIFY keeps the event loop running while it waits, which the worker's results need
        // to reach the window. If no read is under way, it passes at once.
        QTRY_VERIFY(!reader->isReading());
    }
    // Every read that started has ended, and what it handed over has been delivered.
    static void letEveryReadEnd() {
        // The order matters: events handled before the threads are done would miss whatever a
        // thread still running posts afterwards.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
    static void queryCode(const QWidget& window, const QString& code) {
        child<QCheckBox>(&window, "ChkCode")->setChecked(true);
        // The code has to be entered for each query, since a query that succeeds empties the box,
        // while the tick stays.
        codeBox(window)->setEditText(code);
        query(window);
    }

private slots:
    void escapeUnloadsTheWindow() { checkEscapeUnloads<FrmQueryComment>(); }

    void opensPlacedWithTheCodeOfEveryEvaluation() {
        AppFixture app;
        addEvaluations(app.db);
        FrmQueryComment window;
        window.showIn(app.mdiArea());

        checkWindowFrame(window,
                         {u"查询工作评价"_s, {7200, 5625}, Border::Fixed, ControlBox::Shown, [](QSizeF main) {
                              return QPointF(main.width() / 5, 0);
                          }});
        // The list has one entry for each evaluation, not for each employee, so E1 and E2 appear
        // twice and in table order.
        QCOMPARE(listOf(*codeBox(window)), (QStringList{u"E1"_s, u"E2"_s, u"E1"_s, u"E3"_s, u"E2"_s}));
        // Opening fills the list but chooses nothing in it, and no query is run: name, count and
        // grid all start empty.
        QCOMPARE(codeBox(window)->currentText(), QString());
        QCOMPARE(name(window), QString());
        QCOMPARE(count(window), QString());
        QCOMPARE(codesIn(window, "VSDataComment"), QStringList());
        QCOMPARE(codeBox(window)->accessibleName(), u"按员工编号"_s);
        QCOMPARE(child<QLineEdit>(&window, "TxtName")->accessibleName(), u"员工姓名"_s);
    }

    void withoutEvaluationsTheListIsEmptyAndAllRowsCountNone() {
        AppFixture app;
        FrmQueryComment window;
        window.showIn(app.mdiArea());

        QCOMPARE(codeBox(window)->count(), 0);
        QCOMPARE(codeBox(window)->currentText(), QString());
        query(window);

        // A query that finds nothing counts "0", which is not the same as the empty label before
        // any query.
        QCOMPARE(count(window), u"0"_s);
        QCOMPARE(codesIn(window, "VSDataComment"), QStringList());
        QVERIFY(app.messages.shown().empty());
    }

    void nameLookupUsesTheCodeAsItStands_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("a code") << u"E2"_s << u"李四"_s;
        QTest::newRow("letter case as the database compares") << u"e3"_s << u"王五"_s;
        // The lookup takes the spaces as part of the code and finds nothing, whereas the query by
        // code trims them.
        QTest::newRow("spaces are not removed") << u" E1 "_s << QString();
        QTest::newRow("no evaluation has the code") << u"E9"_s << QString();
        QTest::newRow("empty box") << QString() << QString();
    }
    void nameLookupUsesTheCodeAsItStands() {
        QFETCH(QString, code);
        QFETCH(QString, name);
        AppFixture app;
        addEvaluations(app.db);
        FrmQueryComment window;
        window.showIn(app.mdiArea());
        // A name is shown first, so an empty name afterwards proves that the lookup cleared it and
        // not merely that it never ran.
        codeBox(window)->setEditText(u"E1"_s);
        QCOMPARE(EvaluationQueryTest::name(window), u"张三"_s);

        codeBox(window)->setEditText(code);

        QCOMPARE(EvaluationQueryTest::name(window), name);
        QVERIFY(app.messages.shown().empty());
    }

    void queryShowsTheResultAndEmptiesTheBoxes_data() {
        QTest::addColumn<bool>("byCode");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("by code") << true << u"E1"_s << QStringList{u"E1"_s, u"E1"_s};
        QTest::newRow("by code between spaces") << true << u"  E2 "_s << QStringList{u"E2"_s, u"E2"_s};
        // A ticked box with an empty code finds no rows; it does not fall back to all of them.
        QTest::newRow("by an empty code") << true << QString() << QStringList{};
        QTest::newRow("by a code without evaluations") << true << u"E9"_s << QStringList{};
        // Without the tick, the code in the box does not narrow the result: all five rows come
        // back.
        QTest::newRow("all, whatever the box holds")
            << false << u"E3"_s << QStringList{u"E1"_s, u"E2"_s, u"E1"_s, u"E3"_s, u"E2"_s};
    }
    void queryShowsTheResultAndEmptiesTheBoxes() {
        QFETCH(bool, byCode);
        QFETCH(QString, code);
        QFETCH(QStringList, codes);
        AppFixture app;
        addEvaluations(app.db);
        FrmQueryComment window;
        window.showIn(app.mdiArea());
        child<QCheckBox>(&window, "ChkCode")->setChecked(byCode);
        codeBox(window)->setEditText(code);

        query(window);

        QCOMPARE(codesIn(window, "VSDataComment"), codes);
        QCOMPARE(count(window), QString::number(codes.size()));
        // The query empties the code box, and the name goes with it, but the tick is left as the
        // user set it.
        QCOMPARE(codeBox(window)->currentText(), QString());
        QCOMPARE(name(window), QString());
        QCOMPARE(child<QCheckBox>(&window, "ChkCode")->isChecked(), byCode);
    }

    void twoCodesChosenInTurn() {
        AppFixture app;
        addEvaluations(app.db);
        FrmQueryComment window;
        window.showIn(app.mdiArea());
        child<QCheckBox>(&window, "ChkCode")->setChecked(true);

        codeBox(window)->setCurrentIndex(0);
        QCOMPARE(name(window), u"张三"_s);
        query(window);
        QCOMPARE(codesIn(window, "VSDataComment"), (QStringList{u"E1"_s, u"E1"_s}));
        QCOMPARE(count(window), u"2"_s);

        // Index 3 is E3 in the list E1, E2, E1, E3, E2. The first query emptied the text of the
        // box, so this also shows that the entries themselves survived.
        codeBox(window)->setCurrentIndex(3);
        QCOMPARE(codeBox(window)->currentText(), u"E3"_s);
        QCOMPARE(name(window), u"王五"_s);
        query(window);
        QCOMPARE(codesIn(window, "VSDataComment"), QStringList{u"E3"_s});
        QCOMPARE(count(window), u"1"_s);
    }

    // The list is read again at an opening only when a commit has changed the database since it was read:
    // by another program, by the program's own shared connection, or not at all.
    void codeListIsReadAgainOnlyAfterACommit_data() {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("codes");
        const QStringList unchanged{u"E1"_s, u"E2"_s, u"E1"_s, u"E3"_s, u"E2"_s};
        QTest::newRow("nothing committed") << u"none"_s << QString() << unchanged;
        QTest::newRow("added elsewhere") << u"other"_s << u"INSERT INTO 员工评价 (员工编号) VALUES ('E7')"_s
                                         << (unchanged + QStringList{u"E7"_s});
        // Both evaluations of E2 go, so three of the five entries remain.
        QTest::newRow("deleted elsewhere") << u"other"_s << u"DELETE FROM 员工评价 WHERE 员工编号 = 'E2'"_s
                                           << QStringList{u"E1"_s, u"E1"_s, u"E3"_s};
        QTest::newRow("added on the shared connection")
            << u"shared"_s << u"INSERT INTO 员工评价 (员工编号) VALUES ('E8')"_s
            << (unchanged + QStringList{u"E8"_s});
    }
    void codeListIsReadAgainOnlyAfterACommit() {
        QFETCH(QString, writer);
        QFETCH(QString, sql);
        QFETCH(QStringList, codes);
        AppFixture app;
        addEvaluations(app.db);
        FrmQueryComment window;
        window.showIn(app.mdiArea());
        window.unloadWindow();
        // An unchanged list looks the same whether it was read again or kept, so the model's
        // resets are counted. The spy is attached after the first opening, so that opening's own
        // reading does not count.
        QSignalSpy readings(codeBox(window)->model(), &QAbstractItemModel::modelReset);

        // The variable declared in the second condition stays in scope for the branch after it, so
        // both can use the shared connection: on a server through its own execute, otherwise
        // through the SQLite handle. With "none", no branch writes anything.
        if (writer == u"other"_s)
            app.db.exec(sql);
        else if (const auto& shared = quorrin::app::DbConn(); writer == u"shared"_s && shared->isServer())
            shared->server().execute(sql);
        else if (writer == u"shared"_s)
            quorrin::data::execute(shared->handle(), sql.toUtf8().constData(), shared->filePath());
        window.showIn(app.mdiArea());

        QCOMPARE(listOf(*codeBox(window)), codes);
        // One reset for each case with a commit, however many rows it touched, and none when
        // nothing was committed.
        QCOMPARE(readings.count(), writer == u"none"_s ? 0 : 1);
        QCOMPARE(codeBox(window)->currentText(), QString());
    }

    void enterRunsTheQuery() {
        AppFixture app;
        addEvaluations(app.db);
        FrmQueryComment window;
        window.showIn(app.mdiArea());
        child<QCheckBox>(&window, "ChkCode")->setChecked(true);

        typeInto(*codeBox(window), u"E3"_s);
        QCOMPARE(name(window), u"王五"_s);
        QTest::keyClick(codeBox(window), Qt::Key_Return);

        // There is no wait here, because this query is by code and the worker thread reads the
        // rows when all are asked for.
        QCOMPARE(codesIn(window, "VSDataComment"), QStringList{u"E3"_s});
        QCOMPARE(codeBox(window)->count(), 5); // a typed code is not added to the list
    }

    // With E10 first in the list, a typed E1 looks up and searches E1.
    void typedCodeIsSearchedAsTyped_data() {
        QTest::addColumn<Leave>("leave");
        QTest::newRow("查询 clicked") << Leave::ByMouse;
        QTest::newRow("Enter") << Leave::ByEnter;
    }
    void typedCodeIsSearchedAsTyped() {
        QFETCH(Leave, leave);
        AppFixture app;
        // Added before the others so that E10 stands first in the list, where completing a typed
        // E1 would reach it.
        addEvaluation(app.db, {u"E10"_s, u"赵六"_s, u"二级"_s, 7});
        addEvaluations(app.db);
        FrmQueryComment window;
        window.showIn(app.mdiArea());
        child<QCheckBox>(&window, "ChkCode")->setChecked(true);

        quorrin::test::typeKeyByKey(*codeBox(window), u"E1"_s);
        QCOMPARE(name(window), u"张三"_s);
        queryAfterTyping(*codeBox(window), leave, window);

        // Just the two rows of E1 are found: the row of E10, which also starts with the typed
        // text, is not among them.
        QCOMPARE(codesIn(window, "VSDataComment"), (QStringList{u"E1"_s, u"E1"_s}));
        QCOMPARE(count(window), u"2"_s);
    }

    void nameBoxHasNoEffect_data() {
        QTest::addColumn<bool>("byCode");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("with all rows") << false << QStringList{u"E1"_s, u"E2"_s, u"E1"_s, u"E3"_s, u"E2"_s};
        QTest::newRow("with a code") << true << QStringList{u"E3"_s};
    }
    void nameBoxHasNoEffect() {
        QFETCH(bool, byCode);
        QFETCH(QStringList, codes);
        AppFixture app;
        addEvaluations(app.db);
        FrmQueryComment window;
        window.showIn(app.mdiArea());
        child<QCheckBox>(&window, "ChkCode")->setChecked(byCode);
        // Both states of ChkName must give the same rows. If the name 王五 filtered anything, the
        // case with all rows would shrink from five to one. The code is entered again in each pass
        // because the query empties the box.
        for (const bool ticked : {true, false}) {
            child<QCheckBox>(&window, "ChkName")->setChecked(ticked);
            codeBox(window)->setEditText(u"E3"_s);
            QCOMPARE(name(window), u"王五"_s);
            query(window);
            QCOMPARE(codesIn(window, "VSDataComment"), codes);
        }
    }

    void printBeforeAnyQueryDoesNothing() {
        AppFixture app;
        addEvaluations(app.db);
        WorkbookRecorder workbooks;
        FrmQueryComment window;
        window.showIn(app.mdiArea());
        // No result has been asked for yet, so the click must neither write a workbook nor report
        // anything.
        child<QPushButton>(&window, "cmdExcel")->click();
        QVERIFY(workbooks.opened().isEmpty());

        // A new opening starts without a result, though the last one is still open.
        query(window);
        // Unloaded with five rows shown, so a result kept for the next opening would be seen in
        // the grid, in the count or in an export.
        window.unloadWindow();
        window.showIn(app.mdiArea());
        QCOMPARE(codesIn(window, "VSDataComment"), QStringList());
        QCOMPARE(count(window), QString());
        child<QPushButton>(&window, "cmdExcel")->click();

        QVERIFY(workbooks.opened().isEmpty());
        QVERIFY(app.messages.shown().empty());
    }

    void printExportsTheShownResult() {
        AppFixture app;
        addEvaluations(app.db);
        WorkbookRecorder workbooks;
        FrmQueryComment window;
        window.showIn(app.mdiArea());
        queryCode(window, u"E2"_s);

        child<QPushButton>(&window, "cmdExcel")->click();

        QCOMPARE(workbooks.opened().size(), 1);
        const quorrin::test::Sheet sheet = workbooks.lastSheet();
        QCOMPARE(sheet, quorrin::test::exportedFormOf(*child<DataGrid>(&window, "VSDataComment")));
        QCOMPARE(sheet.size(), std::size_t(3));
        // Row 2 is the second evaluation of E2, after the header and the first one; column 9,
        // counted from 0, is its level. The first one has 三级, so this also checks the order of the
        // rows.
        QCOMPARE(sheet[2][9], u"一级"_s);
        // Exporting must leave the grid as it was.
        QCOMPARE(codesIn(window, "VSDataComment"), (QStringList{u"E2"_s, u"E2"_s}));
        QVERIFY(app.messages.shown().empty());
    }

    void aBackupClosingDbConnEmptiesTheResultAndQueriesWorkAgain() {
        AppFixture app;
        addEvaluations(app.db);
        WorkbookRecorder workbooks;
        FrmQueryComment window;
        window.showIn(app.mdiArea());
        queryCode(window, u"E1"_s);
        QCOMPARE(count(window), u"2"_s);

        // Closing the shared connection under an open window must empty both the grid and the
        // count, after which the print button finds nothing to export and stays silent.
        quorrin::app::DbConn()->close();
        QCOMPARE(codesIn(window, "VSDataComment"), QStringList());
        QCOMPARE(count(window), QString());
        child<QPushButton>(&window, "cmdExcel")->click();
        QVERIFY(workbooks.opened().isEmpty());
        QVERIFY(app.messages.shown().empty());

        quorrin::app::DbConn()->open();
        // The window was not opened again: with the connection back, the name lookup and the query
        // both work as before, and the tick for the code is still set.
        codeBox(window)->setEditText(u"E2"_s);
        QCOMPARE(name(window), u"李四"_s);
        query(window);
        QCOMPARE(codesIn(window, "VSDataComment"), (QStringList{u"E2"_s, u"E2"_s}));
        QCOMPARE(count(window), u"2"_s);
        QVERIFY(app.messages.shown().empty());
    }

    void aQueryWhileDbConnIsClosedIsReported() {
        AppFixture app;
        addEvaluations(app.db);
        FrmQueryComment window;
        window.showIn(app.mdiArea());
        quorrin::app::DbConn()->close();

        codeBox(window)->setEditText(u"E1"_s);
        QCOMPARE(name(window), QString());
        QVERIFY(app.messages.shown().empty()); // the lookup runs at every key: it does not report
        // Unlike the lookup, the query was asked for by the user, so its failure is reported, with
        // exactly one message.
        queryCode(window, u"E1"_s);

        QCOMPARE(app.messages.shown().size(), std::size_t(1));
        QCOMPARE(app.messages.last().title, u"Quorrin"_s);
        QCOMPARE(app.messages.last().icon, MessageIcon::None);
        QCOMPARE(codeBox(window)->currentText(), u"E1"_s); // kept, to be queried again
        QCOMPARE(codesIn(window, "VSDataComment"), QStringList());
        quorrin::app::DbConn()->open();
        // Neither the code nor the tick is entered again, so this works only because the failed
        // query left both in place.
        query(window);
        QCOMPARE(codesIn(window, "VSDataComment"), (QStringList{u"E1"_s, u"E1"_s}));
    }

    void eachOpeningListsTheEvaluationsOfThatMoment() {
        AppFixture app;
        addEvaluations(app.db);
        FrmQueryComment window;
        window.showIn(app.mdiArea());
        child<QPushButton>(&window, "CmdClose")->click();
        QVERIFY(!window.isLoaded());

        // Committed while the window is closed, so the new code must be at the end of the list
        // when it opens again.
        addEvaluation(app.db, {u"E4"_s, u"赵六"_s, u"二级"_s, 7});
        window.showIn(app.mdiArea());

        QCOMPARE(listOf(*codeBox(window)),
                 (QStringList{u"E1"_s, u"E2"_s, u"E1"_s, u"E3"_s, u"E2"_s, u"E4"_s}));
    }

    // While every evaluation is read, the window takes the next query; the last one asked for is shown.
    void aQueryByCodeWhileEveryRowIsReadIsTheOneShown() {
        AppFixture app;
        addEvaluations(app.db);
        FrmQueryComment window;
        window.showIn(app.mdiArea());

        // Clicked directly, because the query helper would wait for the rows, and the next query
        // has to be asked for before that.
        child<QPushButton>(&window, "CmdQuery")->click();
        queryCode(window, u"E3"_s);
        // Lets the first read run to its end too, so that rows arriving late have had their chance
        // to replace those of E3.
        letEveryReadEnd();

        QCOMPARE(codesIn(window, "VSDataComment"), QStringList{u"E3"_s});
        QCOMPARE(count(window), u"1"_s);
    }

    // Rows read for a window that was closed meanwhile do not appear when it opens again.
    void rowsReadForAClosedWindowAreNotShown() {
        AppFixture app;
        addEvaluations(app.db);
        FrmQueryComment window;
        window.showIn(app.mdiArea());

        child<QPushButton>(&window, "CmdQuery")->click();
        // Closing comes straight after the click, without a wait, so the read may still be running
        // when the window goes and when it opens again.
        child<QPushButton>(&window, "CmdClose")->click();
        window.showIn(app.mdiArea());
        // Checking earlier would prove little: the rows of the first opening might still be on
        // their way.
        letEveryReadEnd();

        QCOMPARE(codesIn(window, "VSDataComment"), QStringList());
        QCOMPARE(count(window), QString());
    }

    // Opened again after the server restarted under the program: the watch and the shared connection sat
    // idle through the restart, and the list is read again at the first attempt, without a message.
    void opensAfterARestartWithTheCodeList() {
        QUORRIN_QSKIP_UNLESS_SERVER("a server restarted between two openings");
        AppFixture app;
        addEvaluations(app.db);
        FrmQueryComment window;
        window.showIn(app.mdiArea());
        window.unloadWindow();
        // The temporary takes the database away and back() returns it within one statement, all
        // while the window is unloaded.
        quorrin::test::DatabaseOutOfReach(app.db).back();
        // The list kept from the first opening does not have E7, so finding it proves that the
        // list was read again after the restart.
        app.db.exec(u"INSERT INTO 员工评价 (员工编号) VALUES ('E7')"_s);

        window.showIn(app.mdiArea());
        QCOMPARE(listOf(*codeBox(window)),
                 (QStringList{u"E1"_s, u"E2"_s, u"E1"_s, u"E3"_s, u"E2"_s, u"E7"_s}));
        QCOMPARE(app.messages.shown().size(), std::size_t(0));
    }

    void aReadThatFailsIsReportedAndKeepsTheLastResult() {
        AppFixture app;
        addEvaluations(app.db);
        FrmQueryComment window;
        window.showIn(app.mdiArea());
        queryCode(window, u"E2"_s);
        // Without the tick the next query asks for all rows, so the failure is met by the read on
        // the worker thread and not by a query by code.
        child<QCheckBox>(&window, "ChkCode")->setChecked(false);
        quorrin::test::DatabaseOutOfReach away(app.db);

        query(window);

        QCOMPARE(app.messages.shown().size(), std::size_t(1));
        QCOMPARE(app.messages.last().title, u"Quorrin"_s);
        QVERIFY2(app.messages.last().text.contains(away.name()), qPrintable(app.messages.last().text));
        // The two rows of E2 from the query before the failure must still be shown.
        QCOMPARE(codesIn(window, "VSDataComment"), (QStringList{u"E2"_s, u"E2"_s}));
        // On a server the shared connection that the result's rows are read on sat idle through the
        // restart: the first query after it connects again and shows its rows, with no further message.
        away.back();
        query(window);
        QCOMPARE(codesIn(window, "VSDataComment"),
                 (QStringList{u"E1"_s, u"E2"_s, u"E1"_s, u"E3"_s, u"E2"_s}));
        // Still the one message from the failed query: the successful one added none.
        QCOMPARE(app.messages.shown().size(), std::size_t(1));
    }

    void aLongCountPushesItsUnitAside() {
        AppFixture app;
        // The recursive query makes 12345 rows in one statement, enough for a count of five
        // digits. Columns not named here are left to the table.
        app.db.exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 12345) "
                    u"INSERT INTO 员工评价 (员工编号, 星级, 得分) SELECT 'E' || i, '一级', 0 FROM n"_s);
        FrmQueryComment window;
        window.showIn(app.mdiArea());
        const auto* unit = child<QLabel>(&window, "LblLable(2)");
        // Taken before the query, while the count is still empty, as the place to compare with
        // afterwards.
        const int unitLeft = unit->x();

        query(window);

        const auto* countLabel = child<QLabel>(&window, "LblCount");
        QCOMPARE(countLabel->text(), u"12345"_s);
        // geometry().right() is the last pixel column of the count label, so the unit has to start
        // beyond it. The comparison with unitLeft then shows that the unit really moved and had
        // not simply been far enough away from the start.
        QVERIFY(unit->x() > countLabel->geometry().right());
        QVERIFY(unit->x() > unitLeft);
    }
};

int main(int argc, char** argv) {
    // Has to exist before any widget is made, and so before the tests run.
    QApplication application(argc, argv);
    StarLevelQueryTest starLevels;
    EvaluationQueryTest evaluations;
    int status = 0;
    // Both classes run even if the first one fails. qExec returns 0 when all its tests pass, and
    // the results are joined with a bitwise or, so the status is nonzero after any failure but is
    // no count of them: 1 and 2 give 3, and so do 1 and 3.
    for (QObject* test : std::initializer_list<QObject*>{&starLevels, &evaluations})
        status |= QTest::qExec(test, argc, argv);
    return status;
}

#include "QueryWindowsTest.moc"
