/*
 * Fills two temporary tables in the constructor: first the rows of the department, then their
 * totals per employee, computed from the first. The object keeps only the connection, department
 * and year, so building another extract on the same connection also changes what queries through
 * the earlier object read.
 */
#include "analysis/queries/DepartmentExtract.h"

#include "analysis/queries/AnalysisQuery.h"
#include "data/Connection.h"

using namespace Qt::StringLiterals;

namespace quorrin::analysis {

DepartmentExtract::DepartmentExtract(data::Connection& connection, const QString& department, int year)
    : connection_(connection), department_(department), year_(year) {
    // Only the column types and the month differ between the engines: codes and star levels compare
    // as the tables' own do, without letter case.
    const QString caseless = data::caselessTextType(connection);
    // SQLite syntax that stores the rows in the primary key's own tree; a server is not given it.
    const QString withoutRowid = connection.isServer() ? QString() : u" WITHOUT ROWID"_s;
    data::runStatements(connection,
                        u"CREATE TEMP TABLE IF NOT EXISTS 部门期间评价 (员工编号 %1, 员工姓名 TEXT, "
                        u"月份 INTEGER, 本期 INTEGER, 星级 %1, 得分 INTEGER); "
                        u"DELETE FROM 部门期间评价"_s.arg(caseless));
    // For 2024 this takes dates from "2023-01-01" up to, but not including, "2025-01-01"; those
    // from "2024-01-01" on get 本期 1, the others 0.
    data::rowsOf(connection,
                 u"INSERT INTO 部门期间评价 SELECT 员工编号, 员工姓名, %1, CASE WHEN 评价日期 >= ?2 THEN 1 "
                 u"ELSE 0 END, "
                 u"星级, 得分 FROM 员工评价 WHERE 所在部门 = ?1 AND 评价日期 >= ?3 AND 评价日期 < ?4"_s.arg(
                     data::monthOf(connection, u"评价日期"_s)),
                 {department, firstDayOfYear(year), firstDayOfYear(year - 1), firstDayOfYear(year + 1)});
    // A CASE without ELSE gives null, which the aggregates skip: scores 8 and 12 in the year and
    // none before give 本期得分 10, 上期得分 null and 本期次数 2.
    data::runStatements(
        connection, u"CREATE TEMP TABLE IF NOT EXISTS 部门员工评价 (员工编号 %1 PRIMARY KEY, 员工姓名 TEXT, "
                    u"本期得分 DOUBLE PRECISION, 上期得分 DOUBLE PRECISION, 本期次数 INTEGER)%2; "
                    u"DELETE FROM 部门员工评价; "
                    u"INSERT INTO 部门员工评价 SELECT 员工编号, MAX(CASE WHEN 本期 = 1 THEN 员工姓名 END), "
                    u"AVG(CASE WHEN 本期 = 1 THEN 得分 END), AVG(CASE WHEN 本期 = 0 THEN 得分 END), "
                    u"COUNT(CASE WHEN 本期 = 1 THEN 1 END) FROM 部门期间评价 GROUP BY 员工编号"_s.arg(
                        caseless, withoutRowid));
}

} // namespace quorrin::analysis
