#include "AnalysisMeasures.h"

#include "AppSession.h"
#include "BareSqlite.h"
#include "BenchUi.h"
#include "OurPaths.h"
#include "analysis/FrmEvaluationAnalysis.h"
#include "analysis/queries/AnalysisViews.h"
#include "data/Connection.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QThreadPool>
#include <memory>
#include <string>

namespace quorrin::bench {

namespace {

// The department with the most evaluations, so that the view has the most to show.
std::string busiestDepartment(const BenchDatabase& database) {
    const BareFile file(database);
    data::Statement select =
        file.prepare("SELECT 所在部门 FROM 员工评价 GROUP BY 所在部门 ORDER BY COUNT(*) DESC LIMIT 1");
    if (!select.step())
        return {};
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select.handle(), 0));
    return text ? std::string(text) : std::string();
}

Checksum bareAggregate(const BenchDatabase& database, const std::string& department) {
    const BareFile file(database);
    data::Statement select =
        file.prepare("SELECT CAST(substr(评价日期, 6, 2) AS INTEGER), 星级, COUNT(*) FROM 员工评价 "
                     "WHERE 所在部门 = ?1 AND 评价日期 >= ?2 AND 评价日期 < ?3 GROUP BY 1, 2");
    bindText(select, 1, department);
    bindText(select, 2, std::to_string(AnalysedYear) + "-01-01");
    bindText(select, 3, std::to_string(AnalysedYear + 1) + "-01-01");
    Checksum sum = 0;
    while (select.step())
        sum += Checksum(sqlite3_column_int64(select.handle(), 2));
    return sum;
}

// The same three figures as the view, each as one plain aggregate over 员工评价 that a programmer
// would write by hand: what our extract and its queries cost beyond plain SQL.
Checksum bareFigures(const BenchDatabase& database, const std::string& department) {
    const BareFile file(database);
    const std::string previous = std::to_string(AnalysedYear - 1) + "-01-01";
    const std::string first = std::to_string(AnalysedYear) + "-01-01";
    const std::string next = std::to_string(AnalysedYear + 1) + "-01-01";
    const char* const statements[] = {
        "SELECT CAST(substr(评价日期, 6, 2) AS INTEGER), 星级, COUNT(*) FROM 员工评价 WHERE 所在部门 = ?1 "
        "AND 评价日期 >= ?2 AND 评价日期 < ?4 GROUP BY 1, 2",
        "SELECT 员工编号, MAX(员工姓名), AVG(得分), COUNT(*) FROM 员工评价 WHERE 所在部门 = ?1 AND 评价日期 "
        ">= ?2 AND 评价日期 < ?4 GROUP BY 员工编号 ORDER BY 员工编号",
        "SELECT 员工编号, 姓名, 上级, 本级 FROM (SELECT 员工编号, 姓名, "
        "CASE WHEN 上期 < 6 THEN 1 WHEN 上期 < 10 THEN 2 WHEN 上期 < 14 THEN 3 ELSE 4 END AS 上级, "
        "CASE WHEN 本期 < 6 THEN 1 WHEN 本期 < 10 THEN 2 WHEN 本期 < 14 THEN 3 ELSE 4 END AS 本级 "
        "FROM (SELECT 员工编号, MAX(员工姓名) AS 姓名, AVG(CASE WHEN 评价日期 < ?2 THEN 得分 END) AS 上期, "
        "AVG(CASE WHEN 评价日期 >= ?2 THEN 得分 END) AS 本期 FROM 员工评价 "
        "WHERE 所在部门 = ?1 AND 评价日期 >= ?3 AND 评价日期 < ?4 GROUP BY 员工编号) "
        "WHERE 上期 IS NOT NULL AND 本期 IS NOT NULL) WHERE 上级 <> 本级 ORDER BY 员工编号"};
    // As the view's checksum: the evaluations counted by the distribution, then one per other row.
    Checksum sum = 0;
    for (const char* sql : statements) {
        data::Statement select = file.prepare(sql);
        bindText(select, 1, department);
        bindText(select, 2, first);
        bindText(select, 3, previous);
        bindText(select, 4, next);
        const bool distribution = sql == statements[0];
        while (select.step())
            sum += distribution ? Checksum(sqlite3_column_int64(select.handle(), 2)) : 1;
    }
    return sum;
}

// 评价分析 asked for the department's year, then closed and deleted a moment later, while the worker
// reads: the time from the close to the window's end, on the UI thread.
double closeWhileComputing(AppSession& session, const std::string& department) {
    QMdiArea area;
    area.resize(1200, 900);
    area.show();
    auto* window = new analysis::FrmEvaluationAnalysis;
    window->showIn(area);
    control<QTabWidget>(*window, "TabPages").setCurrentIndex(1);
    control<QComboBox>(*window, "CmbDept").setEditText(QString::fromStdString(department));
    control<QSpinBox>(*window, "SpinYear").setValue(AnalysedYear);
    control<QPushButton>(*window, "CmdShowDept").click();
    QThreadPool::globalInstance()->waitForDone(30); // the worker's statement is under way
    QElapsedTimer clock;
    clock.start();
    window->unloadWindow();
    delete window;
    const double held = double(clock.nsecsElapsed()) / 1e6;
    QThreadPool::globalInstance()->waitForDone(); // an abandoned computation ends before the next measure
    session.requireNoMessages();
    return held;
}

} // namespace

void addAnalysisWindowMeasures(Registry& registry, const BenchDatabase& database, AppSession& session) {
    auto department = std::make_shared<std::string>(busiestDepartment(database));
    registry.add(MillisecondFigure{"ui_stall_close_analysis_ms", [&session, department] {
                                       return closeWhileComputing(session, *department);
                                   }});
}

void addAnalysisMeasures(Registry& registry, const BenchDatabase& database) {
    auto department = std::make_shared<std::string>(busiestDepartment(database));
    registry.add(TimedComparison{
        "analysis_department_year",
        [&database, department] { return departmentView(database.connectionString(), *department); },
        [&database, department] { return bareAggregate(database, *department); }});
    registry.add(TimedComparison{
        "analysis_department_year_figures",
        [&database, department] { return departmentView(database.connectionString(), *department); },
        [&database, department] { return bareFigures(database, *department); }});
}

} // namespace quorrin::bench
