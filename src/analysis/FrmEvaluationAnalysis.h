#pragma once

#include "analysis/AnalysisWorker.h"
#include "analysis/queries/AnalysisViews.h"
#include "kit/services/ChildWindow.h"

#include <optional>

class QChartView;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;

namespace quorrin::analysis {

// 评价分析: how one employee and one department develop. The employee page shows 得分 over 评价日期
// with the star-level bands, the employee's evaluations and how often each caption was chosen; the
// department page the star levels of a year per month or quarter, the average score per employee and
// who moved up or down a level since the year before. Every view is computed on a worker thread; the
// window stays usable meanwhile. 打印评价表 prints the evaluation selected in the table, 打印报告 the
// page shown.
class FrmEvaluationAnalysis final : public app::ChildWindow {
    Q_OBJECT

public:
    FrmEvaluationAnalysis();
    ~FrmEvaluationAnalysis() override;

protected:
    void formLoad() override;
    void formUnload() override;

private:
    QWidget* buildEmployeePage();
    QWidget* buildDepartmentPage();
    void fillChoiceLists();

    void showEmployee();
    void showDepartment();
    bool startComputing(AnalysisWorker::Job job);
    void showComputing(bool computing);
    void computed(const AnalysisWorker::Outcome& outcome);
    void presentEmployee(const EmployeeHistory& history);
    void presentDepartment(const DepartmentView& view);

    void printForm();
    void printReport();

    AnalysisWorker worker_;
    std::optional<EmployeeHistory> employee_;
    std::optional<DepartmentView> department_;

    QTabWidget* pages_ = nullptr;
    QComboBox* CmbEmployee = nullptr;
    QPushButton* CmdShowEmployee = nullptr;
    QChartView* ChartScore = nullptr;
    QTableWidget* GridEvaluations = nullptr;
    QTableWidget* GridCaptions = nullptr;
    QComboBox* CmbDept = nullptr;
    QSpinBox* SpinYear = nullptr;
    QComboBox* CmbStep = nullptr;
    QPushButton* CmdShowDept = nullptr;
    QChartView* ChartLevels = nullptr;
    QChartView* ChartAverages = nullptr;
    QTableWidget* GridAverages = nullptr;
    QTableWidget* GridMoves = nullptr;
    QPushButton* CmdPrintForm = nullptr;
    QPushButton* CmdPrintReport = nullptr;
    QLabel* LblStatus = nullptr;
};

} // namespace quorrin::analysis
