/*
 * Lets the user ask for the history of an employee or the year of a department, shows the answer
 * as charts and tables, and prints it. A request reads the input widgets on the window's thread,
 * hands plain values to the worker as a job, and comes back through computed, which picks the page
 * to fill by the type of the outcome. The presented result is also kept in employee_ or
 * department_, and printing works from these copies without querying again. One worker serves both
 * pages, so a single computation runs at a time.
 */
#include "analysis/FrmEvaluationAnalysis.h"

#include "analysis/AnalysisCharts.h"
#include "analysis/AnalysisTables.h"
#include "kit/database/Database.h"
#include "kit/services/MessageBox.h"
#include "kit/services/TabOrder.h"
#include "kit/windowkit/TextListModel.h"
#include "kit/windowkit/TypedTextCombo.h"
#include "reports/AnalysisReport.h"
#include "reports/EvaluationForm.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace quorrin::analysis {

namespace {

// Twips are 1440 to the inch, so this is about 7.6 by 4.9 inches.
constexpr QSize kClientSizeTwips(11000, 7000);

// The row number is the link back to the data: printForm uses it as an index into the evaluations.
// Sorting therefore has to stay off, as it is by default in a QTableWidget, and selection is
// limited to one whole row.
QTableWidget* makeTable(const char* objectName, const QString& accessibleName, QWidget* parent) {
    auto* table = new QTableWidget(parent);
    table->setObjectName(QString::fromLatin1(objectName));
    table->setAccessibleName(accessibleName);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->verticalHeader()->hide();
    return table;
}

// The view starts with an empty chart of its own, which the first showChart replaces and deletes.
QChartView* makeChartView(const char* objectName, const QString& accessibleName, QWidget* parent) {
    auto* view = new QChartView(parent);
    view->setObjectName(QString::fromLatin1(objectName));
    view->setAccessibleName(accessibleName);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumSize(300, 200);
    return view;
}

QLabel* makeLabel(const QString& caption, QWidget* buddy, QWidget* parent) {
    auto* label = new QLabel(caption, parent);
    label->setBuddy(buddy);
    return label;
}

// The values of one column of a snapshot, in its order.
data::TextColumn columnValues(const data::Recordset& rows, int column) {
    data::TextColumn values;
    // A negative record count would turn into a huge size when converted, so it is raised to 0
    // first; the loop below then runs zero times and the list stays empty.
    values.reserve(std::size_t(std::max(rows.recordCount(), 0L)));
    for (long row = 0; row < rows.recordCount(); ++row)
        values.append(rows.cellAt(row, column));
    return values;
}

// Replaces the chart that the view shows; the view owns it.
void showChart(QChartView& view, QChart* chart) {
    // The old chart must be fetched before setChart, since afterwards the view returns the new
    // one. setChart hands the old chart back to the caller without deleting it, so leaving out the
    // delete would leak one chart per view shown.
    QChart* previous = view.chart();
    view.setChart(chart);
    delete previous;
}

// Joins a table with its heading and, where there is one, the function that draws its chart.
// Without a third argument the figure stays an empty function.
reports::ReportSection section(const QString& heading, const TextTable& table,
                               std::function<void(QPainter&, const QRectF&)> figure = {}) {
    return {heading, std::move(figure), table.header, table.rows, table.shares};
}

} // namespace

FrmEvaluationAnalysis::FrmEvaluationAnalysis()
    : ChildWindow(u"评价分析"_s, kClientSizeTwips, app::Border::Sizable, app::ControlBox::Shown) {
    setObjectName(u"FrmEvaluationAnalysis"_s);
    // The pages come first because building them creates the buttons that are connected further
    // down. Their order counts as well: index 0 is the employee page and index 1 the department
    // page, and both printReport and the enabling of CmdPrintForm test these numbers.
    pages_ = new QTabWidget(this);
    pages_->setObjectName(u"TabPages"_s);
    pages_->addTab(buildEmployeePage(), u"员工"_s);
    pages_->addTab(buildDepartmentPage(), u"部门"_s);

    CmdPrintForm = new QPushButton(u"打印评价表(&P)"_s, this);
    CmdPrintForm->setObjectName(u"CmdPrintForm"_s);
    CmdPrintReport = new QPushButton(u"打印报告(&R)"_s, this);
    CmdPrintReport->setObjectName(u"CmdPrintReport"_s);
    LblStatus = new QLabel(this);
    LblStatus->setObjectName(u"LblStatus"_s);

    auto* commands = new QHBoxLayout;
    commands->addWidget(LblStatus, 1);
    commands->addWidget(CmdPrintForm);
    commands->addWidget(CmdPrintReport);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_, 1);
    layout->addLayout(commands);

    connect(&worker_, &AnalysisWorker::finished, this, &FrmEvaluationAnalysis::computed);
    connect(CmdShowEmployee, &QPushButton::clicked, this, &FrmEvaluationAnalysis::showEmployee);
    connect(CmdShowDept, &QPushButton::clicked, this, &FrmEvaluationAnalysis::showDepartment);
    connect(CmdPrintForm, &QPushButton::clicked, this, &FrmEvaluationAnalysis::printForm);
    connect(CmdPrintReport, &QPushButton::clicked, this, &FrmEvaluationAnalysis::printReport);
    // Runs after the layouts are complete, as the tab order is taken from them.
    app::setTabOrderFromLayout(*this);
    // 打印评价表 prints a row of the employee's table, which only the employee page has.
    connect(pages_, &QTabWidget::currentChanged, this,
            [this](int page) { CmdPrintForm->setEnabled(page == 0); });
}

// Destroying worker_ abandons a computation that still runs, so a window deleted without
// formUnload does not wait for it either.
FrmEvaluationAnalysis::~FrmEvaluationAnalysis() = default;

QWidget* FrmEvaluationAnalysis::buildEmployeePage() {
    // Created without a parent; addTab in the constructor makes the tab widget its owner.
    auto* page = new QWidget;
    CmbEmployee = new QComboBox(page);
    CmbEmployee->setObjectName(u"CmbEmployee"_s);
    app::makeTypedTextCombo(*CmbEmployee);
    CmbEmployee->setMinimumContentsLength(12);
    CmdShowEmployee = new QPushButton(u"查看(&V)"_s, page);
    CmdShowEmployee->setObjectName(u"CmdShowEmployee"_s);
    // Enter in the box does the same as the button, but it is not switched off while a computation
    // runs. Such a request goes as far as startComputing, which turns it away with a message.
    connect(CmbEmployee->lineEdit(), &QLineEdit::returnPressed, this, &FrmEvaluationAnalysis::showEmployee);

    ChartScore = makeChartView("ChartScore", u"得分随评价日期的变化"_s, page);
    GridEvaluations = makeTable("GridEvaluations", u"员工的评价"_s, page);
    GridCaptions = makeTable("GridCaptions", u"各方面评语的次数"_s, page);

    auto* chooser = new QHBoxLayout;
    chooser->addWidget(makeLabel(u"员工编号或姓名："_s, CmbEmployee, page));
    chooser->addWidget(CmbEmployee, 1);
    chooser->addWidget(CmdShowEmployee);
    auto* split = new QSplitter(Qt::Horizontal, page);
    split->addWidget(ChartScore);
    split->addWidget(GridEvaluations);
    // The splitter divides its width 3 to 2 between chart and table.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(chooser);
    layout->addWidget(split, 3);
    layout->addWidget(GridCaptions, 2);
    return page;
}

QWidget* FrmEvaluationAnalysis::buildDepartmentPage() {
    auto* page = new QWidget;
    CmbDept = new QComboBox(page);
    CmbDept->setObjectName(u"CmbDept"_s);
    app::makeTypedTextCombo(*CmbDept);
    CmbDept->setMinimumContentsLength(10);
    SpinYear = new QSpinBox(page);
    SpinYear->setObjectName(u"SpinYear"_s);
    SpinYear->setRange(1900, 9998);
    SpinYear->setValue(QDate::currentDate().year());
    CmbStep = new QComboBox(page);
    CmbStep->setObjectName(u"CmbStep"_s);
    // showDepartment reads the choice by position, so 按季度 has to stay at index 1.
    CmbStep->addItems({u"按月"_s, u"按季度"_s});
    CmdShowDept = new QPushButton(u"查看(&V)"_s, page);
    CmdShowDept->setObjectName(u"CmdShowDept"_s);

    ChartLevels = makeChartView("ChartLevels", u"星级分布"_s, page);
    ChartAverages = makeChartView("ChartAverages", u"每名员工的平均得分"_s, page);
    GridAverages = makeTable("GridAverages", u"每名员工的平均得分"_s, page);
    GridMoves = makeTable("GridMoves", u"星级升降的员工"_s, page);

    auto* chooser = new QHBoxLayout;
    chooser->addWidget(makeLabel(u"所在部门："_s, CmbDept, page));
    chooser->addWidget(CmbDept, 1);
    chooser->addWidget(makeLabel(u"年份："_s, SpinYear, page));
    chooser->addWidget(SpinYear);
    chooser->addWidget(makeLabel(u"分组："_s, CmbStep, page));
    chooser->addWidget(CmbStep);
    chooser->addWidget(CmdShowDept);
    auto* grid = new QGridLayout;
    grid->addWidget(ChartLevels, 0, 0);
    grid->addWidget(ChartAverages, 0, 1);
    grid->addWidget(GridAverages, 1, 0);
    grid->addWidget(GridMoves, 1, 1);
    grid->setRowStretch(0, 3);
    grid->setRowStretch(1, 2);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(chooser);
    layout->addLayout(grid, 1);
    return page;
}

void FrmEvaluationAnalysis::formLoad() {
    placeInMainWindow(QPointF(0, 0));
    fillChoiceLists();
}

void FrmEvaluationAnalysis::formUnload() {
    // Closing never waits for a computation: it is stopped, and what it ends with reaches no window.
    if (worker_.isRunning()) {
        worker_.abandon();
        // An abandoned computation never emits finished, so computed will not run to enable the
        // buttons again. Without this call they would stay disabled if the window were loaded once
        // more.
        showComputing(false);
    }
}

// The reference lists: the employees' codes and names as one compact list (a file may hold many
// thousands), the departments; the large evaluation table is only read by the worker.
void FrmEvaluationAnalysis::fillChoiceLists() {
    // Lists in a model each, not an item per entry: the employee box offers 200,000 entries on the big
    // database. The typed texts stay as they were.
    try {
        // Both lists are filled in one try block: if reading the departments fails, the employee
        // list that was already filled is emptied too.
        app::setComboList(*CmbEmployee, employeeChoices(*app::DbConn()));
        app::setComboList(
            *CmbDept,
            columnValues(*app::OpenRecordset(u"SELECT 部门名称 FROM 部门管理 ORDER BY 部门名称"_s), 0));
    } catch (const data::DbError& error) {
        app::setComboList(*CmbEmployee, {}); // nothing offered that the file may no longer hold
        app::setComboList(*CmbDept, {});
        app::showMessage(error.description(), app::applicationTitle(), app::MessageIcon::Error);
    }
}

bool FrmEvaluationAnalysis::startComputing(AnalysisWorker::Job job) {
    // A refused job leaves the running one and the status text untouched.
    if (!worker_.start(std::move(job))) {
        app::showMessage(u"正在计算，请稍候。"_s, app::applicationTitle(), app::MessageIcon::Information);
        return false;
    }
    showComputing(true);
    return true;
}

// Both buttons change together, because a computation for one page also blocks the other.
void FrmEvaluationAnalysis::showComputing(bool computing) {
    LblStatus->setText(computing ? u"正在计算……"_s : QString());
    CmdShowEmployee->setEnabled(!computing);
    CmdShowDept->setEnabled(!computing);
}

void FrmEvaluationAnalysis::showEmployee() {
    const QString typed = CmbEmployee->currentText();
    if (typed.trimmed().isEmpty()) {
        app::showMessage(u"请输入员工编号或姓名。"_s, app::applicationTitle(), app::MessageIcon::Warning);
        CmbEmployee->setFocus();
        return;
    }
    // The lambda holds a copy of the text because it runs on the worker's thread, where widgets
    // must not be touched. The text goes on as typed; trimming above only serves to refuse input
    // made of blanks.
    startComputing([typed](data::Connection& connection) -> AnalysisWorker::Outcome {
        return computeEmployeeHistory(connection, typed);
    });
}

void FrmEvaluationAnalysis::showDepartment() {
    const QString department = CmbDept->currentText().trimmed();
    if (department.isEmpty()) {
        app::showMessage(u"请输入所在部门。"_s, app::applicationTitle(), app::MessageIcon::Warning);
        CmbDept->setFocus();
        return;
    }
    // Year and grouping are read here, before the job starts, so changing the boxes during the
    // computation does not affect it. An index other than 1, including -1 for no choice, means
    // months.
    const int year = SpinYear->value();
    const PeriodStep step = CmbStep->currentIndex() == 1 ? PeriodStep::Quarter : PeriodStep::Month;
    startComputing([department, year, step](data::Connection& connection) -> AnalysisWorker::Outcome {
        return computeDepartmentView(connection, department, year, step);
    });
}

void FrmEvaluationAnalysis::computed(const AnalysisWorker::Outcome& outcome) {
    // Comes before anything is presented, so the buttons work again after a failure too. The
    // worker has already marked itself as idle when it emits, and a new start is accepted from
    // here on.
    showComputing(false);
    // The type of the outcome decides, not the tab in front: the user may have changed pages
    // meanwhile, and the result still goes to the page it was asked for. What remains after the
    // two views is the database error.
    if (const auto* history = std::get_if<EmployeeHistory>(&outcome))
        presentEmployee(*history);
    else if (const auto* view = std::get_if<DepartmentView>(&outcome))
        presentDepartment(*view);
    else
        app::showMessage(std::get<data::DbError>(outcome).description(), app::applicationTitle(),
                         app::MessageIcon::Error);
}

void FrmEvaluationAnalysis::presentEmployee(const EmployeeHistory& history) {
    // Without a code there is no single employee to show, either because several share the name or
    // because none matches. Returning before employee_ is replaced keeps the earlier result both
    // on screen and available for printing, so the two still agree.
    if (!history.match.code) {
        app::showMessage(history.match.ambiguous
                             ? u"有多名员工名叫“%1”，请输入员工编号。"_s.arg(history.typed.trimmed())
                             : u"找不到员工“%1”。"_s.arg(history.typed.trimmed()),
                         app::applicationTitle(), app::MessageIcon::Warning);
        return;
    }
    employee_ = history;
    showChart(*ChartScore, makeScoreHistoryChart(history.evaluations));
    showTable(*GridEvaluations, evaluationTable(history.evaluations));
    showTable(*GridCaptions, captionTable(history.frequencies));
    // Selects the last row, which is the latest evaluation, so that 打印评价表 has a row to print at
    // once: with 5 evaluations that is row 4. An empty history has no row to select.
    if (!history.evaluations.empty())
        GridEvaluations->selectRow(int(history.evaluations.size()) - 1);
}

void FrmEvaluationAnalysis::presentDepartment(const DepartmentView& view) {
    // Stored together with what is shown. The step inside the view is the one it was computed
    // with, so the report keeps its grouping even if CmbStep is changed later.
    department_ = view;
    showChart(*ChartLevels, makeStarLevelChart(view.distribution, view.step));
    showChart(*ChartAverages, makeAverageScoreChart(view.averages));
    showTable(*GridAverages, averageTable(view.averages));
    showTable(*GridMoves, moveTable(view.moves));
}

void FrmEvaluationAnalysis::printForm() {
    // currentRow() is -1 when there is no current cell. The upper bound keeps the index within the
    // stored evaluations, from which the form is printed in full rather than from the texts of the
    // table.
    const int row = GridEvaluations->currentRow();
    if (!employee_ || row < 0 || row >= int(employee_->evaluations.size())) {
        app::showMessage(u"请先在表格中选择一条评价。"_s, app::applicationTitle(),
                         app::MessageIcon::Information);
        return;
    }
    reports::printEvaluationForm(employee_->evaluations[std::size_t(row)], this);
}

void FrmEvaluationAnalysis::printReport() {
    reports::AnalysisReportContent content;
    content.printed = QDate::currentDate();
    // The page in front chooses the report, and it must already have a result. An employee shown
    // on the other page does not help when the department page is in front and still empty; that
    // ends in the message below.
    if (pages_->currentIndex() == 0 && employee_) {
        const EmployeeHistory history = *employee_;
        // Evaluations run from oldest to newest, so the last one supplies the name and the end of
        // the period. With no evaluations the pointer is null, the title shows the code without a
        // name, and the period reads （无评价）.
        const reports::EvaluationRow* latest =
            history.evaluations.empty() ? nullptr : &history.evaluations.back();
        // The code can be read without a test because presentEmployee stores only histories that
        // have one.
        content.title = u"员工评价分析：%1 %2"_s.arg(*history.match.code, latest ? latest->name : QString());
        content.period =
            history.evaluations.empty()
                ? u"（无评价）"_s
                : u"%1 至 %2"_s.arg(history.evaluations.front().date.date().toString(u"yyyy-MM-dd"_s),
                                    latest->date.date().toString(u"yyyy-MM-dd"_s));
        // The chart function keeps its own copy of the evaluations. It is called from the report,
        // after this block has ended and its local history is gone, so capturing by reference
        // would leave it dangling.
        content.sections.push_back(section(
            u"得分"_s, evaluationTable(history.evaluations),
            chartFigure([evaluations = history.evaluations] { return makeScoreHistoryChart(evaluations); })));
        content.sections.push_back(section(u"各方面评语的次数"_s, captionTable(history.frequencies)));
    } else if (pages_->currentIndex() == 1 && department_) {
        const DepartmentView view = *department_;
        content.title = u"部门评价分析：%1"_s.arg(view.department);
        content.period =
            u"%1年（%2）"_s.arg(view.year).arg(view.step == PeriodStep::Month ? u"按月"_s : u"按季度"_s);
        // Table and chart are given the same distribution and step, so their periods match: 12 by
        // month or 4 by quarter.
        content.sections.push_back(section(u"星级分布"_s, distributionTable(view.distribution, view.step),
                                           chartFigure([distribution = view.distribution, step = view.step] {
                                               return makeStarLevelChart(distribution, step);
                                           })));
        content.sections.push_back(
            section(u"每名员工的平均得分"_s, averageTable(view.averages),
                    chartFigure([averages = view.averages] { return makeAverageScoreChart(averages); })));
        // The moves have no chart, so this section consists of its table alone.
        content.sections.push_back(section(u"星级升降（与上年相比）"_s, moveTable(view.moves)));
    } else {
        app::showMessage(u"没有可打印的分析，请先查看。"_s, app::applicationTitle(),
                         app::MessageIcon::Information);
        return;
    }
    reports::printAnalysisReport(content, this);
}

} // namespace quorrin::analysis
