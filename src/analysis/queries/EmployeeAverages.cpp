#include "analysis/queries/EmployeeAverages.h"

#include "analysis/queries/AnalysisQuery.h"
#include "analysis/queries/DepartmentExtract.h"

using namespace Qt::StringLiterals;

namespace quorrin::analysis {

std::vector<EmployeeAverage> employeeAverages(const DepartmentExtract& extract) {
    const auto rows = queryRows(extract.connection(),
                                u"SELECT 员工编号, MAX(员工姓名), AVG(得分), COUNT(*) FROM temp.部门期间评价 "
                                u"WHERE 本期 = 1 GROUP BY 员工编号 ORDER BY 员工编号"_s);
    std::vector<EmployeeAverage> averages;
    averages.reserve(rows.size());
    for (const QueryRow& row : rows)
        averages.push_back({row[0].toText(), row[1].toText(), row[2].toDouble(), row[3].toInteger()});
    return averages;
}

} // namespace quorrin::analysis
