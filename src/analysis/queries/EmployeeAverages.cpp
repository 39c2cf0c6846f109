/*
 * Reads the year's mean score and number of evaluations per employee from the totals of a
 * DepartmentExtract.
 */
#include "analysis/queries/EmployeeAverages.h"

#include "analysis/queries/AnalysisQuery.h"
#include "analysis/queries/DepartmentExtract.h"

using namespace Qt::StringLiterals;

namespace quorrin::analysis {

std::vector<EmployeeAverage> employeeAverages(const DepartmentExtract& extract) {
    // An employee evaluated only in the year before has a row here too, with null name and mean;
    // the condition on 本期次数 leaves it out.
    const auto rows =
        data::rowsOf(extract.connection(), u"SELECT 员工编号, 员工姓名, 本期得分, 本期次数 FROM 部门员工评价 "
                                           u"WHERE 本期次数 > 0 ORDER BY 员工编号"_s);
    std::vector<EmployeeAverage> averages;
    averages.reserve(rows.size());
    for (const QueryRow& row : rows)
        averages.push_back({row[0].toText(), row[1].toText(), row[2].toDouble(), row[3].toInteger()});
    return averages;
}

} // namespace quorrin::analysis
