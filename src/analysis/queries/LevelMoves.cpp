#include "analysis/queries/LevelMoves.h"

#include "analysis/queries/AnalysisQuery.h"
#include "analysis/queries/DepartmentExtract.h"
#include "scoring/ScoringModel.h"

using namespace Qt::StringLiterals;

namespace quorrin::analysis {

QString starLevelText(int level) {
    const std::string_view text = evaluations::kStarLevels.at(std::size_t(level - 1));
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

std::vector<LevelMove> levelMoves(const DepartmentExtract& extract) {
    const auto rows = queryRows(
        extract.connection(),
        u"WITH 平均 AS (SELECT 员工编号, MAX(员工姓名) AS 姓名, AVG(CASE WHEN 本期 = 0 THEN 得分 END) AS "
        u"上期, "
        u"AVG(CASE WHEN 本期 = 1 THEN 得分 END) AS 本期 FROM temp.部门期间评价 GROUP BY 员工编号), "
        u"级别 AS (SELECT 员工编号, 姓名, "
        u"CASE WHEN 上期 < 6 THEN 1 WHEN 上期 < 10 THEN 2 WHEN 上期 < 14 THEN 3 ELSE 4 END AS 上级, "
        u"CASE WHEN 本期 < 6 THEN 1 WHEN 本期 < 10 THEN 2 WHEN 本期 < 14 THEN 3 ELSE 4 END AS 本级 "
        u"FROM 平均 WHERE 上期 IS NOT NULL AND 本期 IS NOT NULL) "
        u"SELECT 员工编号, 姓名, 上级, 本级 FROM 级别 WHERE 上级 <> 本级 ORDER BY 员工编号"_s);
    std::vector<LevelMove> moves;
    moves.reserve(rows.size());
    for (const QueryRow& row : rows)
        moves.push_back({row[0].toText(), row[1].toText(), int(row[2].toInteger()), int(row[3].toInteger())});
    return moves;
}

} // namespace quorrin::analysis
