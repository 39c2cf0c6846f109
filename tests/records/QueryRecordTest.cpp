/*
 * Opens the employee query window against a test database, works its named child widgets as a user
 * would, and checks what the grid, the count label, the recorded messages and the recorded
 * workbooks then hold. A test first makes an AppFixture, adds its employees, and only then shows a
 * window in the fixture's MDI area. Filling fields changes nothing in the grid; a click on
 * CmdQuery or the Enter key runs the query. The same five employees serve nearly all tests, so
 * changing one of them shifts expected codes and counts in many places.
 */
#include "AppFixture.h"
#include "ChildControl.h"
#include "DatabaseOutOfReach.h"
#include "QueryTestSupport.h"
#include "WindowFrame.h"
#include "kit/windowkit/DataGrid.h"
#include "records/FrmQueryRecord.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>

using namespace Qt::StringLiterals;
using quorrin::app::Border;
using quorrin::app::ControlBox;
using quorrin::app::DataGrid;
using quorrin::app::MessageIcon;
using quorrin::records::FrmQueryRecord;
using quorrin::test::AppFixture;
using quorrin::test::checkWindowFrame;
using quorrin::test::child;
using quorrin::test::sqlQuoted;
using quorrin::test::TestDatabase;
using quorrin::test::WorkbookRecorder;

namespace {

// The three values pass through sqlQuoted because one of the names contains an apostrophe, which
// would otherwise end its SQL literal. The three-string form of arg() fills the markers in a
// single pass, so a value that itself contained %2 would not be filled again.
void addEmployee(const TestDatabase& db, const QString& code, const QString& name, const QString& joined) {
    db.exec(
        u"INSERT INTO 员工档案 (员工编号, 员工姓名, 性别, 婚姻状况, 所在部门, 职称, 进入公司时间, 原身份) "
        u"VALUES (%1, %2, '男', '未婚', '营业部', '柜员', %3, '干部')"_s.arg(sqlQuoted(code), sqlQuoted(name),
                                                                             sqlQuoted(joined)));
}

// Five employees; one joined at a time of day other than midnight, one in the last second of a day.
void addEmployees(const TestDatabase& db) {
    // A001 and A003 share a name on different days, so a query by name finds two rows and adding a
    // date has to narrow them to one.
    addEmployee(db, u"A001"_s, u"张三"_s, u"2004-12-05 00:00:00"_s);
    // Same day as A001 but in the afternoon: a day filter that compared only with midnight would
    // lose this row.
    addEmployee(db, u"A002"_s, u"李四"_s, u"2004-12-05 17:45:00"_s);
    addEmployee(db, u"A003"_s, u"张三"_s, u"2004-12-06 00:00:00"_s);
    // One second before A001, so the two rows lie on either side of a day boundary. The name
    // carries the apostrophe that the quoting tests need.
    addEmployee(db, u"A004"_s, u"O'Brien"_s, u"2004-12-04 23:59:59"_s);
    // Lies outside the date ranges used below, so it turns up only through its code or when no
    // condition is ticked.
    addEmployee(db, u"A005"_s, u"王五"_s, u"2005-01-10 00:00:00"_s);
}

// The three neighbouring days that the employees A001 to A004 fall on. Dec5 is also the date both
// pickers are expected to show when the window opens.
const QDate Dec4(2004, 12, 4);
const QDate Dec5(2004, 12, 5);
const QDate Dec6(2004, 12, 6);

} // namespace

// The static helpers find a widget by its object name on each call, so no pointer is kept across a
// close and reopen of the window. Qt Test runs each private slot as a test, except those ending in
// _data, which supply the rows for the slot of the same name.
class EmployeeQueryTest : public QObject {
    Q_OBJECT

    static QCheckBox* box(const QWidget& window, const char* name) { return child<QCheckBox>(&window, name); }
    static QLineEdit* text(const QWidget& window, const char* name) {
        return child<QLineEdit>(&window, name);
    }
    static QDateEdit* date(const QWidget& window, const char* name) {
        return child<QDateEdit>(&window, name);
    }
    // Returned as text because an empty label (no query has run yet) and "0" (a query found
    // nothing) are different results here.
    static QString count(const QWidget& window) { return child<QLabel>(&window, "LblCount")->text(); }
    static void click(const QWidget& window, const char* name) { child<QPushButton>(&window, name)->click(); }
    // Finds the column by its heading, not by its position, and keeps the order in which the grid
    // shows the rows.
    static QStringList codes(const QWidget& window) {
        return quorrin::test::shownColumn(*child<DataGrid>(&window, "VSDataRecord"), u"员工编号"_s);
    }
    // Sorting makes a comparison independent of the grid's row order; expected lists must
    // therefore be written in ascending code order.
    static QStringList sortedCodes(const QWidget& window) {
        QStringList found = codes(window);
        found.sort();
        return found;
    }
    // After a successful query the code box is empty while ChkCode stays ticked, so a second plain
    // click searches for something else. Call this again to repeat a search.
    static void queryCode(const QWidget& window, const QString& code) {
        box(window, "ChkCode")->setChecked(true);
        text(window, "TxtCode")->setText(code);
        click(window, "CmdQuery");
    }

private slots:
    void escapeUnloadsTheWindow() {
        AppFixture app;
        FrmQueryRecord window;
        window.showIn(app.mdiArea());
        app.mdiArea().activateWindow();
        // Keyboard focus takes effect only in an active window, so the test waits for activation
        // before it sets the focus.
        QVERIFY(QTest::qWaitForWindowActive(&app.mdiArea()));
        // The key goes to a line edit and not to the window itself, which checks that Escape still
        // closes the window when a field has the focus. constFirst() needs at least one line edit
        // to exist.
        QWidget* field = window.findChildren<QLineEdit*>().constFirst();
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Escape);
        QVERIFY(!window.isLoaded());
    }

    // The employees are in the database before the window opens, so the empty grid at the end
    // shows that opening alone runs no query.
    void opensPlacedAndEmpty() {
        AppFixture app;
        addEmployees(app.db);
        FrmQueryRecord window;
        window.showIn(app.mdiArea());

        // The lambda gives the expected position from the size of the main area: a quarter of its
        // width and a twentieth of its height. An area of 800 by 600 would give (200, 30).
        checkWindowFrame(window,
                         {u"查询员工信息"_s, {6255, 4920}, Border::Fixed, ControlBox::Shown, [](QSizeF main) {
                              return QPointF(main.width() / 4, main.height() / 20);
                          }});
        for (const char* name : {"DTPFromDate", "DTPToDate"}) {
            QCOMPARE(date(window, name)->date(), Dec5);
            QVERIFY(date(window, name)->calendarPopup());
        }
        for (const char* name : {"TxtCode", "TxtName"})
            QCOMPARE(text(window, name)->maxLength(), 10);
        QCOMPARE(text(window, "TxtCode")->accessibleName(), u"按编号查询"_s);
        QCOMPARE(date(window, "DTPFromDate")->accessibleName(), u"进公司日期"_s);
        // The label starts empty and not at "0", which would claim that a query had found nothing.
        QCOMPARE(count(window), QString());
        QCOMPARE(codes(window), QStringList());
    }

    // Leaves ticks, a date, a typed code, a count and grid rows behind, closes the window, and
    // expects none of them at the next opening.
    void eachOpeningStartsAsTheFirst() {
        AppFixture app;
        addEmployees(app.db);
        FrmQueryRecord window;
        window.showIn(app.mdiArea());
        box(window, "ChKDate")->setChecked(true);
        date(window, "DTPToDate")->setDate(Dec6);
        box(window, "ChkName")->setChecked(true);
        text(window, "TxtName")->setText(u"张三"_s);
        click(window, "CmdQuery");
        // Typed after the query on purpose: a query with a ticked condition empties both text
        // boxes, so text entered earlier would already be gone and the check after reopening would
        // prove nothing.
        text(window, "TxtCode")->setText(u"A001"_s);
        click(window, "CmdRetrun");
        QVERIFY(!window.isLoaded());

        // The same window object is shown again, so a clean start may not depend on constructing a
        // new FrmQueryRecord.
        window.showIn(app.mdiArea());

        for (const char* name : {"ChkCode", "ChkName", "ChKDate"})
            QVERIFY(!box(window, name)->isChecked());
        QCOMPARE(text(window, "TxtCode")->text(), QString());
        QCOMPARE(date(window, "DTPToDate")->date(), Dec5);
        QCOMPARE(count(window), QString());
        QCOMPARE(codes(window), QStringList());
    }

    // Values are streamed in the order of the columns declared here. The last one lists the
    // expected codes in ascending order, because the test sorts what it finds.
    void findsTheRowsThatMeetEveryTickedCondition_data() {
        QTest::addColumn<bool>("byCode");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("byName");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("byDate");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QStringList>("found");
        const QStringList everyone{u"A001"_s, u"A002"_s, u"A003"_s, u"A004"_s, u"A005"_s};
        // The typed code, the name and the reversed dates would each restrict the result if they
        // counted; unticked conditions must be ignored.
        QTest::newRow("none ticked, whatever is typed")
            << false << u"A001"_s << false << u"张三"_s << false << Dec6 << Dec4 << everyone;
        // The text has seven characters, under the limit of ten, so it reaches the query with its
        // spaces and the match has to disregard them.
        QTest::newRow("code between spaces")
            << true << u"  A002 "_s << false << QString() << false << Dec5 << Dec5 << QStringList{u"A002"_s};
        QTest::newRow("code in other letter case")
            << true << u"a003"_s << false << QString() << false << Dec5 << Dec5 << QStringList{u"A003"_s};
        QTest::newRow("name of two employees") << false << QString() << true << u"张三"_s << false << Dec5
                                               << Dec5 << QStringList{u"A001"_s, u"A003"_s};
        QTest::newRow("code and name of one employee")
            << true << u"A001"_s << true << u"张三"_s << false << Dec5 << Dec5 << QStringList{u"A001"_s};
        // A003 is 张三 and 李四 is A002. Joining the conditions with OR would return both rows; AND
        // returns none.
        QTest::newRow("code and name of different employees")
            << true << u"A003"_s << true << u"李四"_s << false << Dec5 << Dec5 << QStringList{};
        // From and to are the same day, and the range has to cover all of it: A001 at 00:00:00 and
        // A002 at 17:45:00 are in, A004 one second before the day and A003 at the next midnight
        // are out.
        QTest::newRow("one day, any time of it") << false << QString() << false << QString() << true << Dec5
                                                 << Dec5 << QStringList{u"A001"_s, u"A002"_s};
        // The upper end must reach 23:59:59 to include A004, yet stop short of A001 one second
        // later.
        QTest::newRow("one day up to its last second")
            << false << QString() << false << QString() << true << Dec4 << Dec4 << QStringList{u"A004"_s};
        // From the 6th to the 5th is taken as from the 5th to the 6th, so the rows of both days
        // are found and not an empty set.
        QTest::newRow("range with its ends swapped")
            << false << QString() << false << QString() << true << Dec6 << Dec5
            << QStringList{u"A001"_s, u"A002"_s, u"A003"_s};
        // The name alone would give A001 and A003; the 6th leaves only A003. The leading space
        // checks that names are trimmed as well as codes.
        QTest::newRow("name and date")
            << false << QString() << true << u" 张三"_s << true << Dec6 << Dec6 << QStringList{u"A003"_s};
        QTest::newRow("name with an apostrophe")
            << false << QString() << true << u"O'Brien"_s << false << Dec5 << Dec5 << QStringList{u"A004"_s};
        // The box keeps the first ten characters: "x' OR '1'=".
        QTest::newRow("name that is SQL")
            << false << QString() << true << u"x' OR '1'='1"_s << false << Dec5 << Dec5 << QStringList{};
        // Exactly ten characters, so the box keeps the whole text. Spliced unquoted into a
        // condition it would match each row; treated as a plain value it matches none.
        QTest::newRow("code that is SQL")
            << true << u"' OR 1=1--"_s << false << QString() << false << Dec5 << Dec5 << QStringList{};
        QTest::newRow("nothing found")
            << true << u"Z999"_s << false << QString() << false << Dec5 << Dec5 << QStringList{};
    }
    // Fills the window from one data row, runs a single query, then checks the result as well as
    // what the query leaves in the fields.
    void findsTheRowsThatMeetEveryTickedCondition() {
        QFETCH(bool, byCode);
        QFETCH(QString, code);
        QFETCH(bool, byName);
        QFETCH(QString, name);
        QFETCH(bool, byDate);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QStringList, found);
        AppFixture app;
        addEmployees(app.db);
        FrmQueryRecord window;
        window.showIn(app.mdiArea());
        box(window, "ChkCode")->setChecked(byCode);
        text(window, "TxtCode")->setText(code);
        box(window, "ChkName")->setChecked(byName);
        text(window, "TxtName")->setText(name);
        box(window, "ChKDate")->setChecked(byDate);
        date(window, "DTPFromDate")->setDate(from);
        date(window, "DTPToDate")->setDate(to);
        // Read back from the boxes because maxLength may have shortened the text; this is what has
        // to remain if the query leaves the boxes alone.
        const QString codeTyped = text(window, "TxtCode")->text();
        const QString nameTyped = text(window, "TxtName")->text();

        click(window, "CmdQuery");

        QCOMPARE(sortedCodes(window), found);
        // An empty result has to read "0", unlike the empty label before the first query.
        QCOMPARE(count(window), QString::number(found.size()));
        const bool ticked = byCode || byName || byDate;
        // One ticked condition is enough to empty both text boxes, including the one whose own
        // condition is not ticked. With nothing ticked, both keep their text.
        QCOMPARE(text(window, "TxtCode")->text(), ticked ? QString() : codeTyped);
        QCOMPARE(text(window, "TxtName")->text(), ticked ? QString() : nameTyped);
        // Dates and ticks survive the query. In the swapped row the picker still shows the 6th, so
        // the ends are put in order for the search only and not in the window.
        QCOMPARE(date(window, "DTPFromDate")->date(), from);
        QCOMPARE(box(window, "ChkCode")->isChecked(), byCode);
        // Finding nothing is an ordinary result and raises no message.
        QVERIFY(app.messages.shown().empty());
    }

    // The first query empties the code box but leaves its tick, so the second click searches for
    // an empty code. The extra employee without a code makes that visible: the result is this one
    // row, neither A001 again nor the full list.
    void repeatingATickedQueryLooksForTheEmptyCode() {
        AppFixture app;
        addEmployees(app.db);
        addEmployee(app.db, QString(), u"无编号"_s, u"2006-01-01 00:00:00"_s);
        FrmQueryRecord window;
        window.showIn(app.mdiArea());
        queryCode(window, u"A001"_s);
        QCOMPARE(codes(window), QStringList{u"A001"_s});

        click(window, "CmdQuery");

        // Compares names because the row found has an empty code, which would say little about
        // which employee it is.
        QCOMPARE(quorrin::test::shownColumn(*child<DataGrid>(&window, "VSDataRecord"), u"员工姓名"_s),
                 QStringList{u"无编号"_s});
        QCOMPARE(count(window), u"1"_s);
    }

    // Covers three kinds of widget, since a line edit, a check box and a date picker each handle
    // keys in their own way.
    void enterRunsTheQueryFromAnyField_data() {
        QTest::addColumn<QByteArray>("focused");
        QTest::newRow("code box") << QByteArray("TxtCode");
        QTest::newRow("check box") << QByteArray("ChkCode");
        QTest::newRow("date picker") << QByteArray("DTPFromDate");
    }
    void enterRunsTheQueryFromAnyField() {
        QFETCH(QByteArray, focused);
        AppFixture app;
        addEmployees(app.db);
        FrmQueryRecord window;
        window.showIn(app.mdiArea());
        box(window, "ChkCode")->setChecked(true);
        text(window, "TxtCode")->setText(u"A005"_s);
        // Looked up as a plain QWidget because the focused field has a different type in each row.
        // The condition stays on A005 throughout, so only the place of the key press varies.
        auto* field = child<QWidget>(&window, focused.constData());
        field->setFocus();

        QTest::keyClick(field, Qt::Key_Return);

        QCOMPARE(codes(window), QStringList{u"A005"_s});
    }

    void printBeforeTheFirstQueryDoesNothing() {
        AppFixture app;
        addEmployees(app.db);
        // The recorder has to exist before cmdExcel is clicked in order to see a workbook being
        // opened.
        WorkbookRecorder workbooks;
        FrmQueryRecord window;
        window.showIn(app.mdiArea());

        click(window, "cmdExcel");

        QVERIFY(workbooks.opened().isEmpty());
        QVERIFY(app.messages.shown().empty());
    }

    // Exports a filtered result, so a version that wrote the whole table in place of the visible
    // rows would fail on the row count.
    void printExportsExactlyTheShownRowsAndColumns() {
        AppFixture app;
        addEmployees(app.db);
        WorkbookRecorder workbooks;
        FrmQueryRecord window;
        window.showIn(app.mdiArea());
        box(window, "ChkName")->setChecked(true);
        text(window, "TxtName")->setText(u"张三"_s);
        click(window, "CmdQuery");

        click(window, "cmdExcel");

        // Checked first because lastSheet() is only meaningful once a workbook has been opened.
        QCOMPARE(workbooks.opened().size(), 1);
        const quorrin::test::Sheet sheet = workbooks.lastSheet();
        QCOMPARE(sheet, quorrin::test::exportedFormOf(*child<DataGrid>(&window, "VSDataRecord")));
        // One heading row plus the two employees named 张三, A001 and A003.
        QCOMPARE(sheet.size(), std::size_t(3));
        QCOMPARE(sheet[0].size(), 27);
        // Index 14 is the fifteenth column, counted from zero. The row below expects the time to
        // be written out even at midnight.
        QCOMPARE(sheet[0][14], u"进入公司时间"_s);
        QCOMPARE(sheet[1][14], u"2004-12-05 00:00:00"_s);
        QVERIFY(app.messages.shown().empty());
    }

    void aResultThatCannotBeOpenedIsReportedAndNothingTypedIsLost() {
        AppFixture app;
        addEmployees(app.db);
        FrmQueryRecord window;
        window.showIn(app.mdiArea());
        // Nothing is ticked, so this fills the grid with all five employees. Those rows are needed
        // later to tell an untouched grid from an emptied one.
        click(window, "CmdQuery");
        // Created only now, after the first query has succeeded, so that just the next query meets
        // the unreachable database.
        quorrin::test::DatabaseOutOfReach away(app.db);

        queryCode(window, u"A001"_s);

        QCOMPARE(app.messages.shown().size(), std::size_t(1));
        QCOMPARE(app.messages.last().title, u"Quorrin"_s);
        QCOMPARE(app.messages.last().icon, MessageIcon::None);
        // The message has to contain the name given by away.name(); on failure the test prints the
        // text that was really shown.
        QVERIFY2(app.messages.last().text.contains(away.name()), qPrintable(app.messages.last().text));
        // Success would empty this box. A failed query keeps the typed code, and the count and the
        // five rows of the earlier result stay as well.
        QCOMPARE(text(window, "TxtCode")->text(), u"A001"_s);
        QCOMPARE(count(window), u"5"_s);
        QCOMPARE(codes(window).size(), 5);

        // The click after the database returns succeeds without retyping, because both the tick
        // and the code outlived the failure.
        away.back();
        click(window, "CmdQuery");
        QCOMPARE(codes(window), QStringList{u"A001"_s});
    }
};

// Supplies main(). The .moc file is included after the class because a Q_OBJECT class defined in a
// .cpp file needs its generated code in the same translation unit.
QTEST_MAIN(EmployeeQueryTest)

#include "QueryRecordTest.moc"
