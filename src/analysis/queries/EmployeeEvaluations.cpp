/*
 * Resolves typed text to one employee, lists the codes and names to choose from, and loads one
 * employee's evaluations. The code that findEmployee returns is what employeeEvaluations takes.
 * Text is compared by the database, with the typed value bound as a parameter.
 */
#include "analysis/queries/EmployeeEvaluations.h"

#include "analysis/queries/AnalysisQuery.h"
#include "data/Connection.h"

using namespace Qt::StringLiterals;

namespace quorrin::analysis {

EmployeeMatch findEmployee(data::Connection& connection, const QString& typed) {
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return {};
    // A code wins over a name, so text that is one employee's code and another's name finds the
    // first. The code is returned as stored, not as typed.
    if (const auto byCode =
            data::rowsOf(connection, u"SELECT 员工编号 FROM 员工档案 WHERE 员工编号 = ?1"_s, {text});
        !byCode.empty())
        return {byCode.front().front().toText(), false};
    // Two rows are enough to tell a name held once from a shared one, so the rest need not be
    // read.
    const auto byName =
        data::rowsOf(connection, u"SELECT 员工编号 FROM 员工档案 WHERE 员工姓名 = ?1 LIMIT 2"_s, {text});
    if (byName.size() == 1)
        return {byName.front().front().toText(), false};
    if (byName.size() > 1)
        return {std::nullopt, true};
    // One row proves that evaluations carry the code, however many there are.
    const auto evaluated =
        data::rowsOf(connection, u"SELECT 员工编号 FROM 员工评价 WHERE 员工编号 = ?1 LIMIT 1"_s, {text});
    if (!evaluated.empty())
        return {evaluated.front().front().toText(), false};
    return {};
}

data::TextColumn employeeChoices(data::Connection& connection) {
    // Of names that differ in letter case only, the one stored first: the file's index keeps equal
    // names in the order stored, and a server is told the same.
    const QString names =
        connection.isServer()
            ? u"SELECT DISTINCT ON (员工姓名) 员工姓名 FROM 员工档案 WHERE 员工姓名 <> '' "
              u"ORDER BY 员工姓名, rowid"_s
            : u"SELECT DISTINCT 员工姓名 FROM 员工档案 WHERE 员工姓名 <> '' ORDER BY 员工姓名"_s;
    data::TextColumn choices;
    // Codes go in before names, and each row is appended as it is read, without a list of rows in
    // between.
    for (const QString& sql :
         {u"SELECT 员工编号 FROM 员工档案 WHERE 员工编号 <> '' ORDER BY 员工编号"_s, names})
        data::forEachRow(connection, sql, [&](const data::TextRow& row) { choices.append(row.bytes(0)); });
    choices.finish();
    return choices;
}

std::vector<reports::EvaluationRow> employeeEvaluations(data::Connection& connection, const QString& code) {
    std::vector<reports::EvaluationRow> evaluations;
    // The order by rowid settles ties, so evaluations with the same 评价日期 keep one order from call
    // to call.
    const auto rows =
        data::rowsOf(connection,
                     u"SELECT 员工编号, 员工姓名, 所在部门, 评价日期, 顾客评语, 出勤, 工作业绩, 业务技能, "
                     u"其它备注, 星级, 得分 FROM 员工评价 WHERE 员工编号 = ?1 ORDER BY 评价日期, rowid"_s,
                     {code});
    evaluations.reserve(rows.size());
    for (const QueryRow& row : rows) {
        reports::EvaluationRow evaluation;
        evaluation.code = row[0].toText();
        evaluation.name = row[1].toText();
        evaluation.department = row[2].toText();
        evaluation.date = row[3].toDateTime();
        // The ratings start at the fifth column: group 0 reads 顾客评语 from row[4] and group 3 reads
        // 业务技能 from row[7]. A change to the SELECT list shifts these indexes and the fixed ones
        // around them.
        for (std::size_t group = 0; group < evaluation.ratings.size(); ++group)
            evaluation.ratings[group] = row[4 + group].toText();
        evaluation.remarks = row[8].toText();
        evaluation.starLevel = row[9].toText();
        evaluation.score = row[10].toInteger();
        evaluations.push_back(std::move(evaluation));
    }
    return evaluations;
}

} // namespace quorrin::analysis
