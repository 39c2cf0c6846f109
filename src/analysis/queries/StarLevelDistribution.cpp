/*
 * Counts the year's evaluations by period and star level from the rows of a DepartmentExtract. A
 * level with no evaluations in a period has no entry, rather than one with 0.
 */
#include "analysis/queries/StarLevelDistribution.h"

#include "analysis/queries/AnalysisQuery.h"
#include "analysis/queries/DepartmentExtract.h"

using namespace Qt::StringLiterals;

namespace quorrin::analysis {

std::vector<StarLevelCount> starLevelDistribution(const DepartmentExtract& extract, PeriodStep step) {
    // Integer division gives the quarter: month 3 gives 5 / 3 = 1, month 4 gives 6 / 3 = 2 and
    // month 12 gives 14 / 3 = 4.
    const QString period = step == PeriodStep::Month ? u"月份"_s : u"(月份 + 2) / 3"_s;
    const auto rows = data::rowsOf(
        extract.connection(), u"SELECT %1, 星级, COUNT(*) FROM 部门期间评价 WHERE 本期 = 1 GROUP BY 1, 2 "
                              u"ORDER BY 1, 2"_s.arg(period));
    std::vector<StarLevelCount> counts;
    counts.reserve(rows.size());
    for (const QueryRow& row : rows)
        counts.push_back({int(row[0].toInteger()), row[1].toText(), row[2].toInteger()});
    return counts;
}

} // namespace quorrin::analysis
