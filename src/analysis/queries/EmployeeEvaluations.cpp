#include "analysis/queries/EmployeeEvaluations.h"

#include "analysis/queries/AnalysisQuery.h"
#include "data/Connection.h"
#include "data/Sqlite.h"

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace quorrin::analysis {

EmployeeMatch findEmployee(data::Connection& connection, const QString& typed) {
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return {};
    if (const auto byCode =
            queryRows(connection, u"SELECT 员工编号 FROM 员工档案 WHERE 员工编号 = ?1"_s, {text});
        !byCode.empty())
        return {byCode.front().front().toText(), false};
    const auto byName =
        queryRows(connection, u"SELECT 员工编号 FROM 员工档案 WHERE 员工姓名 = ?1 LIMIT 2"_s, {text});
    if (byName.size() == 1)
        return {byName.front().front().toText(), false};
    if (byName.size() > 1)
        return {std::nullopt, true};
    const auto evaluated =
        queryRows(connection, u"SELECT 员工编号 FROM 员工评价 WHERE 员工编号 = ?1 LIMIT 1"_s, {text});
    if (!evaluated.empty())
        return {evaluated.front().front().toText(), false};
    return {};
}

data::TextColumn employeeChoices(data::Connection& connection) {
    data::TextColumn choices;
    for (const char* sql :
         {"SELECT 员工编号 FROM 员工档案 WHERE 员工编号 <> '' ORDER BY 员工编号",
          "SELECT DISTINCT 员工姓名 FROM 员工档案 WHERE 员工姓名 <> '' ORDER BY 员工姓名"}) {
        data::Statement select(connection.handle(), QString::fromUtf8(sql), connection.filePath());
        while (select.step()) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select.handle(), 0));
            choices.append(std::string_view(text, std::size_t(sqlite3_column_bytes(select.handle(), 0))));
        }
    }
    choices.finish();
    return choices;
}

std::vector<reports::EvaluationRow> employeeEvaluations(data::Connection& connection, const QString& code) {
    std::vector<reports::EvaluationRow> evaluations;
    const auto rows =
        queryRows(connection,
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
