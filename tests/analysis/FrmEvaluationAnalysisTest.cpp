// 评价分析 on real widgets against a real database file: the choosers, the charts and tables it shows,
// the computation off the user-interface thread, and the two printouts read back with poppler.

#include "analysis/FrmEvaluationAnalysis.h"

#include "AnalysisData.h"
#include "AppFixture.h"
#include "ChildControl.h"
#include "ComboTyping.h"
#include "PdfText.h"
#include "RecordedDocuments.h"

#include <QApplication>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedBarSeries>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QThreadPool>

using namespace Qt::StringLiterals;
using quorrin::analysis::FrmEvaluationAnalysis;
using quorrin::app::MessageIcon;
using quorrin::test::AppFixture;
using quorrin::test::child;

namespace {

// Runs of spaces and tabs become one space while line breaks stay. The cells of a printed table
// row can then be searched for as one string, whatever gaps the PDF text has between them.
QString squeezed(QString text) {
    return text.replace(QRegularExpression(u"[ \\t]+"_s), u" "_s);
}

// The chart also holds the series of the level bands, so the line is picked by its type and its
// name. The result is null when there is none, which callers have to check.
QLineSeries* scoreLine(const FrmEvaluationAnalysis& window) {
    for (QAbstractSeries* series : child<QChartView>(&window, "ChartScore")->chart()->series())
        if (auto* line = qobject_cast<QLineSeries*>(series); line && line->name() == u"得分"_s)
            return line;
    return nullptr;
}

} // namespace

// Each test drives a freshly shown window through its named child controls and compares what it
// displays with SQL run on the same database. Results of a computation arrive through the event
// loop, so they are awaited with QTRY macros, while checks placed right after a click see the
// state before they arrive.
class FrmEvaluationAnalysisTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        app_ = std::make_unique<AppFixture>();
        // The data has to be there before the window is shown, since the choosers are filled from
        // it.
        quorrin::test::fillAnalysisData(app_->db);
        window_ = std::make_unique<FrmEvaluationAnalysis>();
        window_->showIn(app_->mdiArea());
    }
    void cleanup() {
        // The window goes first, while the application fixture and the database it works on still
        // exist.
        window_.reset();
        app_.reset();
    }

    // The employee box offers every code, then each name once; the department box every department.
    // A reopened window reads them again and keeps what was typed.
    void theChoiceListsOfferCodesNamesAndDepartments() {
        const auto column = [](const std::vector<QStringList>& rows) {
            QStringList texts;
            for (const auto& row : rows)
                texts << row.at(0);
            return texts;
        };
        const auto entries = [](const QComboBox& combo) {
            QStringList texts;
            for (int row = 0; row < combo.count(); ++row)
                texts << combo.itemText(row);
            return texts;
        };
        auto* employees = child<QComboBox>(window_.get(), "CmbEmployee");
        auto* departments = child<QComboBox>(window_.get(), "CmbDept");
        // Typed before the window is unloaded, to see that reopening refills the list but leaves
        // this text alone.
        quorrin::test::typeKeyByKey(*employees, u"李"_s);
        // Added after the first showing, so these entries can appear only if the lists are read
        // again. E901 has no name and must add a code but no blank entry.
        app_->db.exec(
            u"INSERT INTO 员工档案 (员工编号, 员工姓名, 性别, 婚姻状况, 所在部门, 职称) VALUES "
            u"('E900', '新人', '男', '未婚', '营业部', '柜员'), ('E901', '', '女', '未婚', '营业部', '柜员')"_s);
        app_->db.exec(u"INSERT INTO 部门管理 (部门名称) VALUES ('新部门')"_s);
        // The same window object is unloaded and shown again; the pointers to its controls remain
        // valid.
        window_->unloadWindow();
        window_->showIn(app_->mdiArea());

        const QStringList codes = column(app_->db.rows(u"SELECT 员工编号 FROM 员工档案 ORDER BY 员工编号"_s));
        const QStringList names = column(app_->db.rows(
            u"SELECT DISTINCT 员工姓名 FROM 员工档案 WHERE 员工姓名 <> '' ORDER BY 员工姓名"_s));
        QVERIFY(codes.contains(u"E900"_s));
        // Eight codes stand against six names here, and 6 < 7 holds. Were the names as many as the
        // codes, the list would not test that duplicates and blanks are left out.
        QVERIFY(names.size() < codes.size() - 1); // two employees share a name, one has none
        QCOMPARE(entries(*employees), codes + names);
        QCOMPARE(entries(*departments),
                 column(app_->db.rows(u"SELECT 部门名称 FROM 部门管理 ORDER BY 部门名称"_s)));
        QVERIFY(entries(*departments).contains(u"新部门"_s));
        QCOMPARE(employees->currentText(), u"李"_s);
    }

    void oneEmployeeByCodeOrName_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("code");
        QTest::newRow("code") << u"E002"_s << u"E002"_s;
        QTest::newRow("code in other letter case") << u"e005"_s << u"E005"_s;
        QTest::newRow("name") << u"李四"_s << u"E002"_s;
    }
    // Shows one employee and checks that the grid, the score line and the caption counts all
    // describe the same evaluations as the database.
    void oneEmployeeByCodeOrName() {
        QFETCH(QString, typed);
        QFETCH(QString, code);
        auto* combo = child<QComboBox>(window_.get(), "CmbEmployee");
        quorrin::test::typeKeyByKey(*combo, typed);
        // The box is left by way of the show button, so the entry is taken and the employee shown
        // in one go, with no further click.
        quorrin::test::leaveCombo(*combo, quorrin::test::Leave::ByMouse,
                                  *child<QPushButton>(window_.get(), "CmdShowEmployee"));
        // Typing e005 must find E005 without the box rewriting what the user entered.
        QCOMPARE(combo->currentText(), typed); // nothing completed the typed text

        auto* grid = child<QTableWidget>(window_.get(), "GridEvaluations");
        // The first ten characters are the date, whether or not the stored value has a time of
        // day.
        const auto expected = app_->db.rows(
            u"SELECT substr(CAST(评价日期 AS TEXT), 1, 10), 得分, 星级 FROM 员工评价 WHERE 员工编号 = '%1' "
            u"ORDER BY 评价日期, rowid"_s.arg(code));
        QTRY_COMPARE(grid->rowCount(), int(expected.size()));
        // An empty expectation would already match the grid as it was before anything was shown.
        QVERIFY(!expected.empty());
        QLineSeries* line = scoreLine(*window_);
        QVERIFY(line);
        QCOMPARE(line->count(), int(expected.size()));
        // Row and point share one index: the grid and the line both follow the order by date, with
        // the score as the y value.
        for (int row = 0; row < grid->rowCount(); ++row) {
            QCOMPARE(grid->item(row, 0)->text(), expected[std::size_t(row)][0]);
            QCOMPARE(grid->item(row, 5)->text(), expected[std::size_t(row)][1]);
            QCOMPARE(grid->item(row, 6)->text(), expected[std::size_t(row)][2]);
            QCOMPARE(line->at(row).y(), expected[std::size_t(row)][1].toDouble());
        }
        // The four bands lie behind the line, and the captions table counts every evaluation per aspect.
        QCOMPARE(child<QChartView>(window_.get(), "ChartScore")->chart()->series().size(), 5);
        auto* captions = child<QTableWidget>(window_.get(), "GridCaptions");
        // Each evaluation has one caption per aspect, an empty one included, so the counts of each
        // aspect must add up to the number of evaluations. Captions shown with 0 add nothing.
        std::array<int, 4> perAspect{};
        const QStringList aspects{u"顾客评语"_s, u"出勤"_s, u"工作业绩"_s, u"业务技能"_s};
        for (int row = 0; row < captions->rowCount(); ++row)
            perAspect[std::size_t(aspects.indexOf(captions->item(row, 0)->text()))] +=
                captions->item(row, 2)->text().toInt();
        for (int total : perAspect)
            QCOMPARE(total, int(expected.size()));
    }

    void theChooserOffersCodesThenNames() {
        const auto* combo = child<QComboBox>(window_.get(), "CmbEmployee");
        QStringList offered;
        for (int row = 0; row < combo->count(); ++row)
            offered << combo->itemText(row);
        // Codes come first, then the names; 张三 stands once for E001 and E004.
        QCOMPARE(offered, (QStringList{u"E001"_s, u"E002"_s, u"E003"_s, u"E004"_s, u"E005"_s, u"E006"_s,
                                       u"孙七"_s, u"张三"_s, u"李四"_s, u"王五"_s, u"赵六"_s}));
        QVERIFY(combo->currentText().isEmpty()); // offered, not chosen
    }

    // E0 begins every code in the list, yet must be reported as unknown and not completed to E001.
    // 张三 belongs to two employees, and a lone space counts as nothing typed.
    void anUnknownOrAmbiguousEmployeeIsSaid_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown") << u"E0"_s << u"找不到员工“E0”。"_s;
        QTest::newRow("two of that name") << u"张三"_s << u"有多名员工名叫“张三”，请输入员工编号。"_s;
        QTest::newRow("blank") << u" "_s << u"请输入员工编号或姓名。"_s;
    }
    // Each case must give exactly one warning and leave the grid empty, so no employee is guessed.
    void anUnknownOrAmbiguousEmployeeIsSaid() {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        auto* combo = child<QComboBox>(window_.get(), "CmbEmployee");
        quorrin::test::typeKeyByKey(*combo, typed);
        quorrin::test::pressKey(*combo, Qt::Key_Return); // Enter in the box shows the employee
        QTRY_COMPARE(app_->messages.shown().size(), std::size_t(1));
        QCOMPARE(app_->messages.last().text, message);
        QCOMPARE(app_->messages.last().icon, MessageIcon::Warning);
        QCOMPARE(child<QTableWidget>(window_.get(), "GridEvaluations")->rowCount(), 0);
    }

    // Follows one department view from the click to the finished tables and chart, including the
    // state in between.
    void aDepartmentAndAYear() {
        child<QTabWidget>(window_.get(), "TabPages")->setCurrentIndex(1);
        auto* department = child<QComboBox>(window_.get(), "CmbDept");
        quorrin::test::typeKeyByKey(*department, u"营业部"_s);
        auto* year = child<QSpinBox>(window_.get(), "SpinYear");
        // Selecting the old value first makes the typed digits replace it instead of being added
        // to it.
        year->selectAll();
        QTest::keyClicks(year, "2024");
        // The second entry groups by quarter, which the check of the bars below relies on.
        child<QComboBox>(window_.get(), "CmbStep")->setCurrentIndex(1);
        auto* show = child<QPushButton>(window_.get(), "CmdShowDept");
        QTest::mouseClick(show, Qt::LeftButton);

        // The click returns before the figures are there: they are computed on a worker thread.
        auto* averages = child<QTableWidget>(window_.get(), "GridAverages");
        // These three checks must come before anything that runs the event loop, because that is
        // what lets the result in and ends the waiting state.
        QCOMPARE(averages->rowCount(), 0);
        QCOMPARE(child<QLabel>(window_.get(), "LblStatus")->text(), u"正在计算……"_s);
        QVERIFY(!show->isEnabled());

        const auto expected = app_->db.rows(
            u"SELECT 员工编号, COUNT(*) FROM 员工评价 WHERE 所在部门 = '营业部' AND "
            u"substr(CAST(评价日期 AS TEXT), 1, 4) = '2024' GROUP BY 员工编号 ORDER BY 员工编号"_s);
        // Waiting here runs the event loop until the worker's result has filled the table; the
        // button and the status are then back to normal.
        QTRY_COMPARE(averages->rowCount(), int(expected.size()));
        QVERIFY(show->isEnabled());
        QVERIFY(child<QLabel>(window_.get(), "LblStatus")->text().isEmpty());
        for (int row = 0; row < averages->rowCount(); ++row) {
            QCOMPARE(averages->item(row, 0)->text(), expected[std::size_t(row)][0]);
            QCOMPARE(averages->item(row, 2)->text(), expected[std::size_t(row)][1]);
        }
        // Four stacked sets, one per level, whose bars add up to the quarter's evaluations.
        auto* bars = qobject_cast<QStackedBarSeries*>(
            child<QChartView>(window_.get(), "ChartLevels")->chart()->series().value(0));
        QVERIFY(bars);
        QCOMPARE(bars->count(), 4);
        // Bar position 0 is the first quarter. In the SQL the month is characters 6 and 7 of the
        // date, and August gives (8 + 2) / 3 = 3 in whole numbers.
        for (int quarter = 1; quarter <= 4; ++quarter) {
            double sum = 0;
            for (QBarSet* set : bars->barSets())
                sum += set->at(quarter - 1);
            QCOMPARE(
                QString::number(sum),
                app_->db.scalar(
                    u"SELECT COUNT(*) FROM 员工评价 WHERE 所在部门 = '营业部' AND "
                    u"substr(CAST(评价日期 AS TEXT), 1, 4) = '2024' AND "
                    u"(CAST(substr(CAST(评价日期 AS TEXT), 6, 2) AS INTEGER) + 2) / 3 = %1"_s.arg(quarter)));
        }
        auto* moves = child<QTableWidget>(window_.get(), "GridMoves");
        const auto risen = moves->findItems(u"E003"_s, Qt::MatchExactly);
        // E003 is listed once: its mean of 4 in 2023 is 一级 and its mean of 15 in 2024 is 四级.
        QCOMPARE(risen.size(), 1);
        QCOMPARE(moves->item(risen.front()->row(), 2)->text(), u"一级"_s);
        QCOMPARE(moves->item(risen.front()->row(), 3)->text(), u"四级"_s);
        QCOMPARE(moves->item(risen.front()->row(), 4)->text(), u"升级"_s);
    }

    // Closing the window, or its going, while a view is computed: nothing waits for the computation, and
    // what it ends with reaches neither the window nor the user. A window closed so computes again when
    // it is opened again.
    void closingWhileComputingLeavesNothingBehind_data() {
        QTest::addColumn<bool>("destroyed");
        QTest::newRow("closed") << false;
        QTest::newRow("destroyed") << true;
    }
    // Both ways of letting go of the window are tried while its button is still disabled, that is,
    // before the result has been taken in.
    void closingWhileComputingLeavesNothingBehind() {
        QFETCH(bool, destroyed);
        child<QTabWidget>(window_.get(), "TabPages")->setCurrentIndex(1);
        quorrin::test::typeKeyByKey(*child<QComboBox>(window_.get(), "CmbDept"), u"营业部"_s);
        child<QSpinBox>(window_.get(), "SpinYear")->setValue(2024);
        auto* show = child<QPushButton>(window_.get(), "CmdShowDept");
        QTest::mouseClick(show, Qt::LeftButton);
        // Shows that the computation has been started and its result not yet received; otherwise
        // the closing below would test nothing.
        QVERIFY(!show->isEnabled());

        if (destroyed)
            window_.reset();
        else
            window_->unloadWindow();
        // The job may still be running after the window has let go of it, so the test waits for
        // the pool before it looks for leftovers.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(20'000));
        QTest::qWait(50); // what the worker would have sent has come

        QCOMPARE(app_->messages.shown().size(), std::size_t(0));
        // The controls went with the window, so show must not be used beyond this point in that
        // case.
        if (destroyed)
            return;
        auto* averages = child<QTableWidget>(window_.get(), "GridAverages");
        // The result of the abandoned computation must not have reached the table, and the window
        // must be ready for another.
        QCOMPARE(averages->rowCount(), 0);
        QVERIFY(show->isEnabled());
        QVERIFY(child<QLabel>(window_.get(), "LblStatus")->text().isEmpty());
        window_->showIn(app_->mdiArea());
        // Department and year are not typed again: they outlast the closing, and the click alone
        // gives a full view.
        QTest::mouseClick(show, Qt::LeftButton);
        QTRY_VERIFY(averages->rowCount() > 0);
    }

    // Prints the department view and looks for its heading, one line of each table and the date in
    // the text of the PDF.
    void printReportOfTheDepartment() {
        // Made before the print button is clicked, so that the document opened for the user is
        // recorded here.
        quorrin::test::RecordedDocuments documents;
        child<QTabWidget>(window_.get(), "TabPages")->setCurrentIndex(1);
        quorrin::test::typeKeyByKey(*child<QComboBox>(window_.get(), "CmbDept"), u"营业部"_s);
        child<QSpinBox>(window_.get(), "SpinYear")->setValue(2024);
        QTest::mouseClick(child<QPushButton>(window_.get(), "CmdShowDept"), Qt::LeftButton);
        // The report prints the view on display, so the figures must have arrived before the print
        // button is clicked.
        QTRY_VERIFY(child<QTableWidget>(window_.get(), "GridAverages")->rowCount() > 0);

        QTest::mouseClick(child<QPushButton>(window_.get(), "CmdPrintReport"), Qt::LeftButton);
        QCOMPARE(documents.opened().size(), 1);
        const QString text = squeezed(quorrin::test::pdfText(documents.opened().front()));
        // Dates as text, so that the same SQL reads a file and a server.
        const QStringList e003Figures =
            app_->db
                .rows(u"SELECT COUNT(*), AVG(得分) FROM 员工评价 WHERE 员工编号 = 'E003' AND "
                      u"CAST(评价日期 AS TEXT) LIKE '2024%'"_s)
                .at(0);
        // The scores of E003 in 2024 are all 15, so the mean reads 15.00. No department is needed
        // in the query, since E003 has evaluations in 营业部 alone.
        const QString e003 = u"E003 王五 %1 %2"_s.arg(e003Figures.at(0),
                                                      QString::number(e003Figures.at(1).toDouble(), 'f', 2));
        QStringList januaryCounts;
        // The small inline table supplies all four levels in rank order, so a level without
        // evaluations in January still gives a 0, and the row always has four numbers after 1月.
        for (const QStringList& row : app_->db.rows(
                 u"SELECT (SELECT COUNT(*) FROM 员工评价 WHERE 所在部门 = '营业部' AND CAST(评价日期 AS "
                 u"TEXT) LIKE '2024-01%' AND 星级 = l) AS n FROM (SELECT 1 AS o, '一级' AS l UNION ALL "
                 u"SELECT 2, '二级' UNION ALL SELECT 3, '三级' UNION ALL SELECT 4, '四级') AS levels "
                 u"ORDER BY o"_s))
            januaryCounts << row.at(0);
        const QString january = u"1月 "_s + januaryCounts.join(u' ');
        for (const QString& expected :
             {u"部门评价分析：营业部"_s, u"期间：2024年（按月）"_s,
              u"打印日期：%1"_s.arg(QDate::currentDate().toString(u"yyyy-MM-dd"_s)), u"星级分布"_s, january,
              u"每名员工的平均得分"_s, e003, u"星级升降（与上年相比）"_s, u"E003 王五 一级 四级 升级"_s})
            QVERIFY2(text.contains(expected), qPrintable(expected + u"\n"_s + text));
        QFile::remove(documents.opened().front());
    }

    // Prints the form for a chosen evaluation whose captions are irregular: one has spaces around
    // it and one is empty.
    void printFormOfTheRowChosen() {
        quorrin::test::RecordedDocuments documents;
        quorrin::test::typeKeyByKey(*child<QComboBox>(window_.get(), "CmbEmployee"), u"E002"_s);
        QTest::mouseClick(child<QPushButton>(window_.get(), "CmdShowEmployee"), Qt::LeftButton);
        auto* grid = child<QTableWidget>(window_.get(), "GridEvaluations");
        QTRY_VERIFY(grid->rowCount() > 1);
        // The grid is ordered by date, and the random dates end at the 28th of a month, so the row
        // of 2024-12-31 is the last one.
        grid->selectRow(grid->rowCount() - 1); // the last: 2024-12-31 with " 满意 " and no attendance

        QTest::mouseClick(child<QPushButton>(window_.get(), "CmdPrintForm"), Qt::LeftButton);
        QCOMPARE(documents.opened().size(), 1);
        const QString text = squeezed(quorrin::test::pdfText(documents.opened().front()));
        // The spaced caption still ticks 满意, and the empty attendance leaves 在岗 unticked. By the
        // points of the test data the captions come to 3 + 0 + 4 + 3 = 10, so the printed 11 is
        // the stored score and not a sum made from them.
        for (const QString& expected :
             {u"员工评价表"_s, u"员工编号：E002"_s, u"评价日期：2024-12-31"_s, u"■ 满意（3分）"_s,
              u"□ 在岗（4分）"_s, u"■ 优（4分）"_s, u"得分：11"_s, u"星级：三级"_s})
            QVERIFY2(text.contains(expected), qPrintable(expected + u"\n"_s + text));
        QFile::remove(documents.opened().front());
    }

    // With no row selected and no view computed, each button gives its own message, in the order
    // of the clicks, and no document is opened.
    void nothingToPrintIsSaid() {
        quorrin::test::RecordedDocuments documents;
        QTest::mouseClick(child<QPushButton>(window_.get(), "CmdPrintForm"), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(window_.get(), "CmdPrintReport"), Qt::LeftButton);
        QCOMPARE(app_->messages.shown().size(), std::size_t(2));
        QCOMPARE(app_->messages.shown()[0].text, u"请先在表格中选择一条评价。"_s);
        QCOMPARE(app_->messages.shown()[1].text, u"没有可打印的分析，请先查看。"_s);
        QVERIFY(documents.opened().isEmpty());
    }

private:
    // Declared before window_, so that the window is destroyed first even without cleanup.
    std::unique_ptr<AppFixture> app_;
    std::unique_ptr<FrmEvaluationAnalysis> window_;
};

// The application object must exist before any widget is made, and it outlives the test object
// declared after it.
int main(int argc, char** argv) {
    QApplication application(argc, argv);
    FrmEvaluationAnalysisTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "FrmEvaluationAnalysisTest.moc"
