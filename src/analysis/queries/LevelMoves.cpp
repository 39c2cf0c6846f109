/*
 * Finds the employees of a DepartmentExtract whose level changed between its two years, and gives
 * level numbers their text. Levels are worked out and compared in SQL, so only the moves come
 * back.
 */
#include "analysis/queries/LevelMoves.h"

#include "analysis/queries/AnalysisQuery.h"
#include "analysis/queries/DepartmentExtract.h"
#include "scoring/ScoringModel.h"

using namespace Qt::StringLiterals;

namespace quorrin::analysis {

QString starLevelText(int level) {
    // Level 1 reads index 0. Level 0 wraps to a huge index, which at() answers with an exception.
    const std::string_view text = evaluations::kStarLevels.at(std::size_t(level - 1));
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

std::vector<LevelMove> levelMoves(const DepartmentExtract& extract) {
    // The first CASE branch that holds decides: a mean of 9.5 gives 2 and one of 10 gives 3.
    // Employees without a mean in either year are left out first, since a null would fall through
    // to ELSE and count as level 4.
    const auto rows = data::rowsOf(
        extract.connection(),
        u"SELECT 员工编号, 员工姓名, 上级, 本级 FROM (SELECT 员工编号, 员工姓名, CASE WHEN 上期得分 < 6 "
        u"THEN 1 WHEN 上期得分 < 10 THEN 2 WHEN 上期得分 < 14 THEN 3 ELSE 4 END AS 上级, CASE WHEN "
        u"本期得分 < 6 THEN 1 WHEN 本期得分 < 10 THEN 2 WHEN 本期得分 < 14 THEN 3 ELSE 4 END AS 本级 "
        u"FROM 部门员工评价 WHERE 上期得分 IS NOT NULL AND 本期得分 IS NOT NULL) AS 级别 "
        u"WHERE 上级 <> 本级 ORDER BY 员工编号"_s);
    std::vector<LevelMove> moves;
    moves.reserve(rows.size());
    for (const QueryRow& row : rows)
        moves.push_back({row[0].toText(), row[1].toText(), int(row[2].toInteger()), int(row[3].toInteger())});
    return moves;
}

} // namespace quorrin::analysis
