#pragma once

#include "data/TextColumn.h"
#include "reports/EvaluationRow.h"

#include <QString>
#include <optional>
#include <vector>

namespace quorrin::data {
class Connection;
}

namespace quorrin::analysis {

// The employee that the text typed into the chooser names, trimmed: a code of 员工档案, else the one
// employee of that name; else a code that only evaluations still carry. Empty when none matches or a
// name belongs to several employees (`ambiguous` then says so).
struct EmployeeMatch {
    std::optional<QString> code;
    bool ambiguous = false;
};
EmployeeMatch findEmployee(data::Connection& connection, const QString& typed);

// What the chooser offers: every code of 员工档案 by code, then every name once (names that differ in
// letter case only are one, as the lookup takes them) by name; empty names left out. Two statements
// that read indexes only, into one compact list for thousands of employees.
data::TextColumn employeeChoices(data::Connection& connection);

// Every evaluation of the employee, by 评价日期 and then in the order they were stored. The line of
// 得分 over 评价日期 and the table beside it both show this one result.
std::vector<reports::EvaluationRow> employeeEvaluations(data::Connection& connection, const QString& code);

} // namespace quorrin::analysis
