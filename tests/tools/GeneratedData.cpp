/*
 * Checks the rows that the tools have written to a database file, mostly with queries that count
 * offenders and must give 0. Format, employees and evaluations are checked separately, so a test
 * calls those that suit its data. Evaluations are also recomputed through the program's scoring
 * model, which ties the generator to the rules the program applies.
 */
#include "GeneratedData.h"

#include "GTestPrinters.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/Schema.h"
#include "scoring/ScoringModel.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace quorrin::test {

namespace {
QString u(const char* text) {
    return QString::fromUtf8(text);
}
} // namespace

void expectDatabaseFormat(const TestDatabase& db) {
    data::Connection connection(db.connectionString());
    try {
        connection.open();
        data::Schema::verify(connection);
    } catch (const data::DbError& e) {
        // A DbError becomes a test failure here, so the caller's remaining checks still run.
        ADD_FAILURE() << e.description().toStdString();
    }
    // WAL mode is kept in the database file itself, so a later connection still reports it.
    EXPECT_EQ(db.scalar(u("PRAGMA journal_mode")), u("wal"));
}

void expectPlausibleEmployees(const TestDatabase& db) {
    // In SQL a null value makes NOT IN yield null, so a row without a 排班 is not counted as
    // breaking that rule.
    const struct {
        const char* what;
        const char* sql; // counts the rows that break the rule
    } rules[] = {
        {"性别", "SELECT count(*) FROM 员工档案 WHERE 性别 NOT IN ('男', '女')"},
        {"婚姻状况", "SELECT count(*) FROM 员工档案 WHERE 婚姻状况 NOT IN ('已婚', '未婚')"},
        {"所在部门", "SELECT count(*) FROM 员工档案 WHERE 所在部门 NOT IN (SELECT 部门名称 FROM 部门管理)"},
        {"职称", "SELECT count(*) FROM 员工档案 WHERE 职称 NOT IN (SELECT 员工职务 FROM 员工职务)"},
        {"排班", "SELECT count(*) FROM 员工档案 WHERE 排班 NOT IN ('上午', '下午', '全天', '夜班')"},
        {"career order",
         "SELECT count(*) FROM 员工档案 WHERE NOT (出生日期 < 参加工作时间 AND "
         "参加工作时间 <= 进入公司时间 AND 进入公司时间 <= 调入部门时间 AND 调入部门时间 <= 职称时间)"},
        {"empty name", "SELECT count(*) FROM 员工档案 WHERE 员工姓名 = '' OR 员工编号 NOT LIKE 'E%'"},
    };
    for (const auto& rule : rules)
        EXPECT_EQ(db.scalar(u(rule.sql)), u("0")) << rule.what;
    // At least one employee must be without a shift, so that the null case occurs in the data.
    EXPECT_NE(db.scalar(u("SELECT count(*) FROM 员工档案 WHERE 排班 IS NULL")), u("0"));

    const QRegularExpression dateText(u("^\\d{4}-\\d{2}-\\d{2} 00:00:00$"));
    // UNION needs the same number of columns on both sides, hence the evaluation date six times;
    // it also drops repeated rows.
    const auto dates =
        db.rows(u("SELECT 出生日期, 进入公司时间, 起薪时间, 调入部门时间, 职称时间, 参加工作时间 "
                  "FROM 员工档案 UNION SELECT 评价日期, 评价日期, 评价日期, 评价日期, 评价日期, "
                  "评价日期 FROM 员工评价"));
    for (const QStringList& row : dates)
        for (const QString& date : row)
            ASSERT_TRUE(dateText.match(date).hasMatch()) << date.toStdString();
}

void expectEvaluationsFollowTheRatingRules(const TestDatabase& db) {
    // IS NOT compares null like a value, so an evaluation that has a name but matches no employee
    // is counted as well.
    EXPECT_EQ(db.scalar(u("SELECT count(*) FROM 员工评价 e LEFT JOIN 员工档案 p ON p.员工编号 = e.员工编号 "
                          "WHERE p.员工姓名 IS NOT e.员工姓名 OR p.所在部门 IS NOT e.所在部门")),
              u("0"));
    EXPECT_EQ(db.scalar(u("SELECT count(*) FROM 员工评价 WHERE typeof(得分) <> 'integer'")), u("0"));
    const auto rows = db.rows(u("SELECT 顾客评语, 出勤, 工作业绩, 业务技能, 星级, 得分 FROM 员工评价"));
    for (const QStringList& row : rows) {
        std::array<std::string, evaluations::kGroupCount> stored;
        for (int group = 0; group < evaluations::kGroupCount; ++group)
            stored[std::size_t(group)] = row.at(group).toStdString();
        evaluations::ScoringModel model;
        model.showStoredRatings(stored);
        for (int group = 0; group < evaluations::kGroupCount; ++group)
            ASSERT_TRUE(!stored[std::size_t(group)].empty() &&
                        model.holderText(group) == stored[std::size_t(group)])
                << "not a caption of its group: " << stored[std::size_t(group)];
        // The first mismatch ends this function, so a fault in thousands of rows is reported once.
        const evaluations::StoredRatings expected = model.ratingsToStore();
        ASSERT_EQ(row.at(4).toStdString(), expected.starLevel) << row.join(u(",")).toStdString();
        ASSERT_EQ(row.at(5).toInt(), expected.score) << row.join(u(",")).toStdString();
    }
}

} // namespace quorrin::test
