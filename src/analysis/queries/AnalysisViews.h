#pragma once

#include "analysis/queries/CaptionFrequencies.h"
#include "analysis/queries/EmployeeAverages.h"
#include "analysis/queries/EmployeeEvaluations.h"
#include "analysis/queries/LevelMoves.h"
#include "analysis/queries/StarLevelDistribution.h"

#include <QString>
#include <vector>

namespace quorrin::data {
class Connection;
}

namespace quorrin::analysis {

// Everything the employee page shows, from the text typed into its chooser.
struct EmployeeHistory {
    QString typed;
    EmployeeMatch match;
    std::vector<reports::EvaluationRow> evaluations;
    std::vector<CaptionCount> frequencies;
};
EmployeeHistory computeEmployeeHistory(data::Connection& connection, const QString& typed);

// Everything the department page shows for a department and a year.
struct DepartmentView {
    QString department;
    int year = 0;
    PeriodStep step = PeriodStep::Month;
    std::vector<StarLevelCount> distribution;
    std::vector<EmployeeAverage> averages;
    std::vector<LevelMove> moves;
};
DepartmentView computeDepartmentView(data::Connection& connection, const QString& department, int year,
                                     PeriodStep step);

} // namespace quorrin::analysis
