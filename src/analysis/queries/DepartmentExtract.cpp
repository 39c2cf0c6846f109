#include "analysis/queries/DepartmentExtract.h"

#include "analysis/queries/AnalysisQuery.h"
#include "data/Connection.h"
#include "data/Sqlite.h"

using namespace Qt::StringLiterals;

namespace quorrin::analysis {

DepartmentExtract::DepartmentExtract(data::Connection& connection, const QString& department, int year)
    : connection_(connection), department_(department), year_(year) {
    sqlite3* db = connection.handle();
    data::execute(
        db,
        "CREATE TEMP TABLE IF NOT EXISTS 部门期间评价 (员工编号 TEXT COLLATE NOCASE, 员工姓名 TEXT, "
        "月份 INTEGER, 本期 INTEGER, 星级 TEXT COLLATE NOCASE, 得分 INTEGER)",
        connection.filePath());
    data::execute(db, "DELETE FROM temp.部门期间评价", connection.filePath());
    queryRows(
        connection,
        u"INSERT INTO temp.部门期间评价 SELECT 员工编号, 员工姓名, CAST(substr(评价日期, 6, 2) AS INTEGER), "
        u"评价日期 >= ?2, 星级, 得分 FROM 员工评价 WHERE 所在部门 = ?1 AND 评价日期 >= ?3 AND 评价日期 < ?4"_s,
        {department, firstDayOfYear(year), firstDayOfYear(year - 1), firstDayOfYear(year + 1)});
    data::execute(db,
                  "CREATE TEMP TABLE IF NOT EXISTS 部门员工评价 (员工编号 TEXT COLLATE NOCASE PRIMARY KEY, "
                  "员工姓名 TEXT, 本期得分 REAL, 上期得分 REAL, 本期次数 INTEGER) WITHOUT ROWID; "
                  "DELETE FROM temp.部门员工评价; "
                  "INSERT INTO temp.部门员工评价 SELECT 员工编号, MAX(CASE WHEN 本期 = 1 THEN 员工姓名 END), "
                  "AVG(CASE WHEN 本期 = 1 THEN 得分 END), AVG(CASE WHEN 本期 = 0 THEN 得分 END), "
                  "COUNT(CASE WHEN 本期 = 1 THEN 1 END) FROM temp.部门期间评价 GROUP BY 员工编号",
                  connection.filePath());
}

} // namespace quorrin::analysis
