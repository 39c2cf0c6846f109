/*
 * Builds one SQL script that seeds a test database with employees, departments and their
 * evaluations, then runs it in a single exec between BEGIN and COMMIT. The insert helper turns a
 * score into its star level, so a row's score and level agree whatever ratings text it carries.
 * Random rows come from a generator with a fixed seed, followed by hand-written rows at the year's
 * edges.
 */
#include "AnalysisData.h"

#include <QStringList>
#include <array>
#include <random>

using namespace Qt::StringLiterals;

namespace quorrin::test {

namespace {

// The lower bound of each band belongs to it: 5 gives 一级, 6 二级, 10 三级 and 14 四级.
QString levelOf(int score) {
    return score < 6 ? u"一级"_s : score < 10 ? u"二级"_s : score < 14 ? u"三级"_s : u"四级"_s;
}

} // namespace

QString evaluationInsert(const QString& code, const QString& name, const QString& department,
                         const QString& date, int score, const QString& ratings) {
    // Ratings are a ready piece of SQL, four quoted values with commas; left empty, they become a
    // default set that need not add up to the score.
    const QString four = ratings.isEmpty() ? u"'满意', '在岗', '良', '熟练'"_s : ratings;
    return u"INSERT INTO 员工评价 VALUES ('%1', '%2', '%3', '%4', %5, '', '%6', %7);"_s.arg(
        code, name, department, date, four, levelOf(score), QString::number(score));
}

void fillAnalysisData(const TestDatabase& db) {
    QString sql = u"BEGIN;"_s;
    const std::array<std::array<QString, 3>, 6> employees{{{u"E001"_s, u"张三"_s, u"营业部"_s},
                                                           {u"E002"_s, u"李四"_s, u"营业部"_s},
                                                           {u"E003"_s, u"王五"_s, u"营业部"_s},
                                                           {u"E004"_s, u"张三"_s, u"信贷部"_s},
                                                           {u"E005"_s, u"赵六"_s, u"信贷部"_s},
                                                           {u"E006"_s, u"孙七"_s, u"营业部"_s}}};
    for (const auto& [code, name, department] : employees)
        sql += u"INSERT INTO 员工档案 (员工编号, 员工姓名, 性别, 婚姻状况, 所在部门, 职称) VALUES "
               u"('%1', '%2', '男', '未婚', '%3', '柜员');"_s.arg(code, name, department);
    sql += u"INSERT INTO 部门管理 VALUES ('营业部'); INSERT INTO 部门管理 VALUES ('信贷部');"_s;
    const std::array<QString, 4> customer{u"非常满意"_s, u"满意"_s, u"基本满意"_s, u"不满意"_s};
    const std::array<QString, 2> attendance{u"在岗"_s, u"不在岗"_s};
    const std::array<QString, 4> performance{u"优"_s, u"良"_s, u"中等"_s, u"一般"_s};
    const std::array<QString, 4> skill{u"掌握"_s, u"熟练"_s, u"一般掌握"_s, u"不熟练"_s};
    // Each draw moves the generator on, so adding, dropping or reordering one changes the rows
    // after it.
    std::mt19937 random(20);
    for (int n = 0; n < 240; ++n) {
        const auto& employee = employees[random() % employees.size()];
        const int year = 2023 + int(random() % 2);
        const QString date = u"%1-%2-%3 %4:00:00"_s.arg(year)
                                 .arg(1 + random() % 12, 2, 10, QLatin1Char('0'))
                                 .arg(1 + random() % 28, 2, 10, QLatin1Char('0'))
                                 .arg(random() % 2 ? u"00"_s : u"15"_s);
        const int c = int(random() % 4), a = int(random() % 2), p = int(random() % 4), s = int(random() % 4);
        // E003 only in 2023 with low scores and 2024 with high ones, so that someone surely moves.
        const bool riser = employee[0] == u"E003"_s;
        // Without the riser rule c=1, a=0, p=1, s=1 gives 3+4+3+3 = 13, a 三级; the range is 3 to
        // 16. E003 keeps its random ratings, which need not match its 4 or 15.
        const int score = riser ? (year == 2023 ? 4 : 15) : (4 - c) + (a == 0 ? 4 : 0) + (4 - p) + (4 - s);
        const QString ratings =
            u"'%1', '%2', '%3', '%4'"_s.arg(customer[std::size_t(c)], attendance[std::size_t(a)],
                                            performance[std::size_t(p)], skill[std::size_t(s)]);
        sql += evaluationInsert(employee[0], employee[1], employee[2], date, score, ratings);
    }
    // The edges of 2024: a date without time of day counts, the last second of 2023 and the first of 2025
    // do not; another department and a caption with spaces and an empty one.
    sql += evaluationInsert(u"E001"_s, u"张三"_s, u"营业部"_s, u"2024-01-01"_s, 16);
    sql += evaluationInsert(u"E001"_s, u"张三"_s, u"营业部"_s, u"2023-12-31 23:59:59"_s, 0);
    sql += evaluationInsert(u"E001"_s, u"张三"_s, u"营业部"_s, u"2025-01-01 00:00:00"_s, 8);
    sql += evaluationInsert(u"E002"_s, u"李四"_s, u"营业部"_s, u"2024-12-31 23:59:59"_s, 11,
                            u"' 满意 ', '', '优', '熟练'"_s);
    sql += u"COMMIT;"_s;
    db.exec(sql);
}

} // namespace quorrin::test
