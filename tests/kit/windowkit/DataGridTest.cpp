#include "kit/windowkit/DataGrid.h"

#include "AppFixture.h"
#include "GridClicks.h"
#include "data/Recordset.h"
#include "data/Source.h"
#include "data/Value.h"
#include "kit/database/Database.h"
#include "kit/windowkit/GridRowCount.h"
#include "kit/windowkit/SortedRowsModel.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

using namespace Qt::StringLiterals;
using quorrin::app::DataGrid;
using quorrin::app::GridRowCount;
using quorrin::app::OpenRecordset;
using quorrin::data::Recordset;
using quorrin::test::AppFixture;
using quorrin::test::ChooseBy;

namespace {

using quorrin::test::ColumnType;

// A table with a column of each kind the grid sorts by, typed as each engine types it.
void createSample(const AppFixture& app) {
    app.db.createTable(u"样例"_s, {{u"姓名"_s, ColumnType::Text},
                                   {u"入职时间"_s, ColumnType::DateTime},
                                   {u"年龄"_s, ColumnType::Integer},
                                   {u"工资"_s, ColumnType::Real},
                                   {u"部门"_s, ColumnType::Text},
                                   {u"编号"_s, ColumnType::Text}});
}

// Five rows in an order that no column sorts them in; one with every value empty.
const QString kSampleRows = u"INSERT INTO 样例 (姓名, 入职时间, 年龄, 工资, 部门, 编号) VALUES "
                            u"('王五', '1990-05-17 00:00:00', 30, 2500.5, '营业部', 'E10'), "
                            u"('李四', '1985-01-02 00:00:00', 9, 3000, '综合管理部', 'E9'), "
                            u"(NULL, NULL, NULL, NULL, NULL, NULL), "
                            u"('张三', '2001-11-30 08:30:00', 100, 2500.25, '营业部', 'E100'), "
                            u"('Adams', '1990-05-16 23:59:59', -4, 10, 'IT', 'E2')"_s;

// A window with the grid and its count, shown, as the windows hold them.
struct GridWindow {
    GridWindow() : grid(new DataGrid(u"测试结果"_s, &window)), count(new GridRowCount(*grid, &window)) {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(count);
        layout->addWidget(grid);
        window.resize(900, 400);
        window.show();
    }
    ~GridWindow() { grid->bind(nullptr); }

    QStringList column(int column) const {
        QStringList cells;
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            cells << grid->model()->index(row, column).data().toString();
        return cells;
    }
    void clickHeader(int column) const { quorrin::test::clickHeader(*grid, column); }

    QWidget window;
    DataGrid* grid;
    GridRowCount* count;
};

// Adds `rows` rows to 样例 (an even number) whose 年龄 are 0 to rows - 1, shuffled: the first row holds
// rows / 2.
void addShuffledRows(const AppFixture& app, int rows) {
    app.db.exec(
        u"WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1 - 1) "
        u"INSERT INTO 样例 (姓名, 年龄) SELECT '员工' || i, (i * 7919 + %1 / 2) % %1 FROM n"_s.arg(rows));
}

} // namespace

Q_DECLARE_METATYPE(ChooseBy)

class DataGridTest : public QObject {
    Q_OBJECT

private slots:
    // A click on a header sorts by that column, a second the other way, a third gives back the
    // table's order; empty values come first, numbers sort as numbers, dates as dates, Chinese texts
    // by their pinyin and the digits in a text as a number.
    void headerClicksSort_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<QStringList>("ascending");
        const QString none;
        // Chinese order puts the Chinese texts before the Latin ones.
        QTest::newRow("text") << 0 << QStringList{none, u"李四"_s, u"王五"_s, u"张三"_s, u"Adams"_s};
        QTest::newRow("codes") << 5 << QStringList{none, u"E2"_s, u"E9"_s, u"E10"_s, u"E100"_s};
        QTest::newRow("dates") << 1
                               << QStringList{none, u"1985-01-02"_s, u"1990-05-16 23:59:59"_s,
                                              u"1990-05-17"_s, u"2001-11-30 08:30:00"_s};
        QTest::newRow("integers") << 2 << QStringList{none, u"-4"_s, u"9"_s, u"30"_s, u"100"_s};
        QTest::newRow("reals and integers")
            << 3 << QStringList{none, u"10"_s, u"2500.25"_s, u"2500.5"_s, u"3000"_s};
    }
    void headerClicksSort() {
        QFETCH(int, column);
        QFETCH(QStringList, ascending);
        AppFixture app;
        createSample(app);
        app.db.exec(kSampleRows);
        const std::unique_ptr<Recordset> result = OpenRecordset(u"样例"_s);
        GridWindow shown;
        QAbstractItemModelTester tester(shown.grid->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        shown.grid->bind(result.get());
        const QStringList tableOrder = shown.column(column);

        shown.clickHeader(column);
        QCOMPARE(shown.column(column), ascending);
        shown.clickHeader(column);
        QStringList descending = ascending;
        std::reverse(descending.begin(), descending.end());
        QCOMPARE(shown.column(column), descending);
        shown.clickHeader(column);
        QCOMPARE(shown.column(column), tableOrder);
    }

    // Rows of equal value keep the table's order, in either direction.
    void equalValuesKeepTheirOrder() {
        AppFixture app;
        createSample(app);
        app.db.exec(kSampleRows);
        const std::unique_ptr<Recordset> result = OpenRecordset(u"样例"_s);
        GridWindow shown;
        shown.grid->bind(result.get());

        shown.clickHeader(4);
        QCOMPARE(shown.column(0), (QStringList{QString(), u"王五"_s, u"张三"_s, u"李四"_s, u"Adams"_s}));
        shown.clickHeader(4);
        QCOMPARE(shown.column(0), (QStringList{u"Adams"_s, u"李四"_s, u"王五"_s, u"张三"_s, QString()}));
    }

    // A new result and a requery are sorted by the same column; the current row stays on its record.
    void newResultsKeepTheSort() {
        AppFixture app;
        createSample(app);
        app.db.exec(kSampleRows);
        std::unique_ptr<Recordset> result = OpenRecordset(u"样例"_s);
        GridWindow shown;
        shown.grid->bind(result.get());
        shown.clickHeader(2);
        shown.grid->setCurrentIndex(shown.grid->model()->index(4, 0)); // 张三, 100
        result->requery();
        QCOMPARE(shown.column(2), (QStringList{QString(), u"-4"_s, u"9"_s, u"30"_s, u"100"_s}));

        app.db.exec(u"INSERT INTO 样例 (姓名, 年龄) VALUES ('赵六', 50)"_s);
        std::unique_ptr<Recordset> next = OpenRecordset(u"样例"_s);
        shown.grid->bind(next.get());
        result = std::move(next);
        QCOMPARE(shown.column(2), (QStringList{QString(), u"-4"_s, u"9"_s, u"30"_s, u"50"_s, u"100"_s}));
        QCOMPARE(shown.count->text(), u"共 6 条记录"_s);
    }

    // Rows the recordset adds or deletes itself take their place in the sorted order.
    void rowsAddedOrDeletedAreSortedIn() {
        AppFixture app;
        createSample(app);
        app.db.exec(kSampleRows);
        const std::unique_ptr<Recordset> result = OpenRecordset(u"样例"_s);
        GridWindow shown;
        QAbstractItemModelTester tester(shown.grid->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        shown.grid->bind(result.get());
        shown.clickHeader(2);

        result->addNew();
        result->setValue(2, quorrin::data::Value(std::int64_t(20)));
        result->update();
        QCOMPARE(shown.column(2), (QStringList{QString(), u"-4"_s, u"9"_s, u"20"_s, u"30"_s, u"100"_s}));
        QCOMPARE(shown.count->text(), u"共 6 条记录"_s);
        result->moveFirst(); // 王五, 30
        result->deleteCurrent();
        QCOMPARE(shown.column(2), (QStringList{QString(), u"-4"_s, u"9"_s, u"20"_s, u"100"_s}));
        QCOMPARE(shown.count->text(), u"共 5 条记录"_s);
    }

    // A large result is sorted away from the window's thread: the grid answers meanwhile and then
    // shows the new order; another result bound during the sort stops it safely.
    void largeResultsSortInTheBackground() {
        AppFixture app;
        createSample(app);
        constexpr int Rows = 30'000;
        addShuffledRows(app, Rows);
        const std::unique_ptr<Recordset> result = OpenRecordset(u"样例"_s);
        const std::unique_ptr<Recordset> other = OpenRecordset(u"样例"_s);
        GridWindow shown;
        shown.grid->bind(result.get());
        QCOMPARE(shown.grid->model()->index(0, 2).data().toString(), QString::number(Rows / 2));
        QSignalSpy sorting(&shown.grid->rows(), &quorrin::app::SortedRowsModel::sortingChanged);

        shown.clickHeader(2);
        QTRY_COMPARE(shown.grid->model()->index(0, 2).data().toString(), u"0"_s);
        QCOMPARE(shown.grid->model()->index(Rows - 1, 2).data().toString(), QString::number(Rows - 1));
        QCOMPARE(sorting.count(), 2); // began and ended
        QVERIFY(!shown.grid->rows().isSorting());

        shown.clickHeader(2); // descending: begins, and is overtaken by another result
        QVERIFY(shown.grid->rows().isSorting());
        shown.grid->bind(other.get());
        QTRY_COMPARE(shown.grid->model()->index(0, 2).data().toString(), QString::number(Rows - 1));
        QCOMPARE(shown.count->text(), u"共 30000 条记录"_s);
    }

    // A result read again and shown in a sorted grid appears in the grid's order only, never in the
    // table's: the previous rows stay in their order until the new ones are sorted. The current row
    // stays on its record, and the previous result goes as soon as the new one is shown.
    void nextResultsAppearOnlyInOrder_data() {
        QTest::addColumn<int>("rows");
        QTest::newRow("sorted at once") << 100;
        QTest::newRow("sorted in the background") << 30'000;
    }
    void nextResultsAppearOnlyInOrder() {
        QFETCH(int, rows);
        AppFixture app;
        createSample(app);
        addShuffledRows(app, rows);
        GridWindow shown;
        QAbstractItemModelTester tester(shown.grid->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        shown.grid->showNext(OpenRecordset(u"样例"_s));
        shown.clickHeader(2); // by 年龄, 0 first
        QTRY_VERIFY(!shown.grid->rows().isSorting());
        shown.grid->setCurrentIndex(shown.grid->model()->index(10, 3)); // 年龄 10
        const std::weak_ptr<Recordset> previous = shown.grid->heldRecordset();
        QStringList outOfOrder; // what the grid showed, each time its rows changed, out of its order
        const auto checkOrder = [&] {
            const QStringList ages = shown.column(2);
            for (int row = 1; row < ages.size(); ++row)
                if (ages[row - 1].toInt() > ages[row].toInt()) {
                    outOfOrder << ages[row - 1] + u" > "_s + ages[row];
                    return;
                }
        };
        const QObject watching; // goes first: the grid's last reset checks nothing
        connect(shown.grid->model(), &QAbstractItemModel::modelReset, &watching, checkOrder);
        connect(shown.grid->model(), &QAbstractItemModel::layoutChanged, &watching, checkOrder);
        QSignalSpy shownSignal(shown.grid, &DataGrid::recordsetShown);

        app.db.exec(u"INSERT INTO 样例 (姓名, 年龄) VALUES ('新人', -1)"_s);
        shown.grid->showNext(OpenRecordset(u"样例"_s));
        if (rows > 10'000) { // until sorted, the previous rows
            QVERIFY(shown.grid->heldRecordset() == previous.lock());
            QCOMPARE(shown.grid->model()->rowCount(), rows);
        }
        QTRY_COMPARE(shownSignal.count(), 1);

        QVERIFY(previous.expired());
        QCOMPARE(outOfOrder, QStringList());
        QCOMPARE(shown.grid->model()->rowCount(), rows + 1);
        QCOMPARE(shown.grid->model()->index(0, 2).data().toString(), u"-1"_s);
        QCOMPARE(shown.grid->currentIndex().row(), 11);
        QCOMPARE(shown.grid->currentIndex().column(), 3);
        QCOMPARE(shown.grid->model()->index(shown.grid->currentIndex().row(), 2).data().toString(), u"10"_s);
        QCOMPARE(shown.grid->selectionModel()->selectedRows().size(), 1);
        QCOMPARE(shown.grid->selectionModel()->selectedRows().front().row(), 11);
    }

    // The grid emptied while it sorts the rows it holds: the sort ends before those rows go.
    void emptiedDuringTheSortOfItsRows() {
        AppFixture app;
        createSample(app);
        addShuffledRows(app, 30'000);
        GridWindow shown;
        shown.grid->showNext(OpenRecordset(u"样例"_s));
        const std::weak_ptr<Recordset> held = shown.grid->heldRecordset();
        shown.clickHeader(2);
        QVERIFY(shown.grid->rows().isSorting());

        shown.grid->bind(nullptr);
        QVERIFY(!shown.grid->rows().isSorting());
        QVERIFY(held.expired());
        QCOMPARE(shown.grid->model()->rowCount(), 0);
    }

    // Results read again one after another, faster than a large one sorts: the result overtaken
    // goes once its sort has stopped, and the last one is shown in order.
    void resultsOvertakenDuringTheirSort() {
        AppFixture app;
        createSample(app);
        constexpr int Rows = 30'000;
        addShuffledRows(app, Rows);
        GridWindow shown;
        shown.grid->showNext(OpenRecordset(u"样例"_s));
        shown.clickHeader(2);
        QTRY_VERIFY(!shown.grid->rows().isSorting());
        QSignalSpy shownSignal(shown.grid, &DataGrid::recordsetShown);
        const std::shared_ptr<Recordset> first = shown.grid->heldRecordset();

        std::shared_ptr<Recordset> overtaken = OpenRecordset(u"样例"_s);
        const std::weak_ptr<Recordset> overtakenLeft = overtaken;
        app.db.exec(u"INSERT INTO 样例 (姓名, 年龄) VALUES ('新人', -1)"_s);
        std::shared_ptr<Recordset> last = OpenRecordset(u"样例"_s);
        shown.grid->showNext(std::move(overtaken));
        QVERIFY(shown.grid->heldRecordset() == first); // its rows are being sorted
        shown.grid->showNext(std::move(last));
        QVERIFY(overtakenLeft.expired());

        QTRY_COMPARE(shownSignal.count(), 1);
        QVERIFY(!shown.grid->rows().isSorting());
        QCOMPARE(shown.grid->model()->rowCount(), Rows + 1);
        const QStringList ages = shown.column(2);
        QCOMPARE(ages.front(), u"-1"_s);
        for (int row = 1; row < ages.size(); ++row)
            QVERIFY2(ages[row - 1].toInt() <= ages[row].toInt(),
                     qPrintable(ages[row - 1] + u" > "_s + ages[row]));
    }

    // A result whose rows cannot be read for their sort is shown all the same, in its own order, and
    // what failed is said once.
    void aResultThatCannotBeSortedIsShownUnsorted() {
        AppFixture app;
        if (app.db.engine() == quorrin::test::Engine::Server)
            QSKIP("the sort's own connection is kept from the file");
        createSample(app);
        app.db.exec(kSampleRows);
        GridWindow shown;
        shown.grid->showNext(OpenRecordset(u"样例"_s));
        shown.clickHeader(2);
        QCOMPARE(shown.column(2), (QStringList{QString(), u"-4"_s, u"9"_s, u"30"_s, u"100"_s}));
        app.db.exec(u"INSERT INTO 样例 (姓名, 年龄) VALUES ('新人', 20)"_s);
        auto cursor = std::make_shared<Recordset>();
        quorrin::app::openOnDbConn(*cursor, quorrin::data::Source::table(u"样例"_s),
                                   quorrin::data::LockType::Optimistic);
        QSignalSpy shownSignal(shown.grid, &DataGrid::recordsetShown);

        // The open connection reads on; a connection opened for the sort finds no file.
        const QString moved = app.db.filePath() + u".moved"_s;
        QVERIFY(QFile::rename(app.db.filePath(), moved));
        shown.grid->showNext(cursor);
        QTRY_COMPARE(shownSignal.count(), 1);
        QVERIFY(shown.grid->heldRecordset() == cursor);
        QCOMPARE(shown.column(2), (QStringList{u"30"_s, u"9"_s, QString(), u"100"_s, u"-4"_s, u"20"_s}));
        QCOMPARE(app.messages.shown().size(), std::size_t(1));
        QVERIFY(QFile::rename(moved, app.db.filePath()));
        shown.grid->bind(nullptr);
    }

    // A header clicked while a result waits for its order: that result is shown and sorted the new way.
    void aClickDuringTheSortOfTheNextResult() {
        AppFixture app;
        createSample(app);
        constexpr int Rows = 30'000;
        addShuffledRows(app, Rows);
        GridWindow shown;
        shown.grid->showNext(OpenRecordset(u"样例"_s));
        shown.clickHeader(2);
        QTRY_VERIFY(!shown.grid->rows().isSorting());
        app.db.exec(u"INSERT INTO 样例 (姓名, 年龄) VALUES ('新人', -1)"_s);

        shown.grid->showNext(OpenRecordset(u"样例"_s));
        shown.clickHeader(2); // descending
        QCOMPARE(shown.grid->model()->rowCount(), Rows + 1);
        QTRY_VERIFY(!shown.grid->rows().isSorting());
        QCOMPARE(shown.grid->model()->index(0, 2).data().toString(), QString::number(Rows - 1));
        QCOMPARE(shown.grid->model()->index(Rows, 2).data().toString(), u"-1"_s);
    }

    // A cursor on the shared connection (as 查询工作评价 keeps its results) sorts as a snapshot does,
    // small or large, its rows read on a connection of the sort's own.
    void cursorResultsSort_data() {
        QTest::addColumn<int>("rows");
        QTest::newRow("at once") << 100;
        QTest::newRow("in the background") << 30'000;
    }
    void cursorResultsSort() {
        QFETCH(int, rows);
        AppFixture app;
        createSample(app);
        addShuffledRows(app, rows);
        Recordset cursor;
        quorrin::app::openOnDbConn(cursor, quorrin::data::Source::table(u"样例"_s),
                                   quorrin::data::LockType::Optimistic);
        GridWindow shown;
        shown.grid->bind(&cursor);
        QCOMPARE(shown.grid->model()->index(0, 2).data().toString(), QString::number(rows / 2));

        shown.clickHeader(2);
        shown.clickHeader(2);
        QTRY_COMPARE(shown.grid->model()->index(0, 2).data().toString(), QString::number(rows - 1));
        QCOMPARE(shown.grid->model()->index(rows - 1, 2).data().toString(), u"0"_s);
        shown.grid->bind(nullptr);
    }

    // Each new result sizes the columns again from the header and the first rows: a first empty
    // result leaves no value cut. A column sized by hand keeps its width.
    void columnsFitEachNewResult() {
        AppFixture app;
        createSample(app);
        const std::unique_ptr<Recordset> empty = OpenRecordset(u"样例"_s);
        GridWindow shown;
        shown.grid->bind(empty.get());
        QCOMPARE(shown.count->text(), u"共 0 条记录"_s);

        app.db.exec(kSampleRows);
        const std::unique_ptr<Recordset> filled = OpenRecordset(u"样例"_s);
        shown.grid->bind(filled.get());
        const QFontMetrics metrics = shown.grid->fontMetrics();
        QVERIFY(shown.grid->columnWidth(4) > metrics.horizontalAdvance(u"综合管理部"_s));
        QVERIFY(shown.grid->columnWidth(1) > metrics.horizontalAdvance(u"2001-11-30 08:30:00"_s));
        QCOMPARE(shown.count->text(), u"共 5 条记录"_s);

        shown.grid->horizontalHeader()->resizeSection(0, 222);
        const std::unique_ptr<Recordset> again = OpenRecordset(u"样例"_s);
        shown.grid->bind(again.get());
        QCOMPARE(shown.grid->columnWidth(0), 222);
        shown.grid->bind(nullptr);
        QCOMPARE(shown.count->text(), QString());
    }

    // A screen reader reads the count itself, as it stands, and what it counts beside it.
    void countIsReadByAssistiveTechnology() {
        AppFixture app;
        createSample(app);
        app.db.exec(kSampleRows);
        const std::unique_ptr<Recordset> result = OpenRecordset(u"样例"_s);
        GridWindow shown;
        shown.grid->bind(result.get());
        QAccessibleInterface* count = QAccessible::queryAccessibleInterface(shown.count);
        QVERIFY(count);
        QCOMPARE(count->text(QAccessible::Name), u"共 5 条记录"_s);
        QCOMPARE(count->text(QAccessible::Description), u"列表记录条数"_s);

        result->addNew();
        result->setValue(2, quorrin::data::Value(std::int64_t(20)));
        result->update();
        QCOMPARE(count->text(QAccessible::Name), u"共 6 条记录"_s);
    }

    // Double-click or Enter on a row chooses the record it shows, in the shown order; Enter goes no
    // further (it would press the window's default button).
    void aRowChoosesItsRecord_data() {
        QTest::addColumn<ChooseBy>("how");
        QTest::newRow("double-click") << ChooseBy::DoubleClick;
        QTest::newRow("Enter") << ChooseBy::Enter;
    }
    void aRowChoosesItsRecord() {
        QFETCH(ChooseBy, how);
        AppFixture app;
        createSample(app);
        app.db.exec(kSampleRows);
        const std::unique_ptr<Recordset> result = OpenRecordset(u"样例"_s);
        GridWindow shown;
        shown.grid->bind(result.get());
        shown.clickHeader(2); // 年龄: 张三 (the fourth row, rowid 4) is shown last
        QSignalSpy chosen(shown.grid, &DataGrid::recordChosen);
        int keysPastTheGrid = 0;
        struct KeyCounter : QObject {
            int& count;
            explicit KeyCounter(int& count) : count(count) {}
            bool eventFilter(QObject*, QEvent* event) override {
                if (event->type() == QEvent::KeyPress)
                    ++count;
                return false;
            }
        } counter(keysPastTheGrid);
        shown.window.installEventFilter(&counter);

        quorrin::test::chooseRow(*shown.grid, 4, how);

        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.at(0).at(0).value<std::int64_t>(), std::int64_t(4));
        QCOMPARE(keysPastTheGrid, 0);
    }
};

QTEST_MAIN(DataGridTest)
#include "DataGridTest.moc"
