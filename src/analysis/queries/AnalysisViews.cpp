/*
 * Gathers the figures of the employee page and of the department page, each in one call on the
 * caller's connection. The employee's queries run only once the typed text is resolved to one
 * code.
 */
#include "analysis/queries/AnalysisViews.h"

#include "analysis/queries/DepartmentExtract.h"

namespace quorrin::analysis {

EmployeeHistory computeEmployeeHistory(data::Connection& connection, const QString& typed) {
    EmployeeHistory history;
    history.typed = typed;
    history.match = findEmployee(connection, typed);
    if (history.match.code) {
        history.evaluations = employeeEvaluations(connection, *history.match.code);
        history.frequencies = captionFrequencies(connection, *history.match.code);
    }
    return history;
}

DepartmentView computeDepartmentView(data::Connection& connection, const QString& department, int year,
                                     PeriodStep step) {
    // Must come before the three queries below: they filter by no department themselves and read
    // what the extract left on its connection.
    const DepartmentExtract extract(connection, department, year);
    DepartmentView view;
    view.department = department;
    view.year = year;
    view.step = step;
    view.distribution = starLevelDistribution(extract, step);
    view.averages = employeeAverages(extract);
    view.moves = levelMoves(extract);
    return view;
}

} // namespace quorrin::analysis
