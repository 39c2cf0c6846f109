// Every figure of the analysis, each from its one query, against plain SQL on the same database, on
// either engine.

#include "AnalysisData.h"
#include "StatementLog.h"
#include "TestDatabase.h"
#include "analysis/queries/AnalysisQuery.h"
#include "analysis/queries/AnalysisViews.h"
#include "analysis/queries/CaptionFrequencies.h"
#include "analysis/queries/DepartmentExtract.h"
#include "analysis/queries/EmployeeAverages.h"
#include "analysis/queries/EmployeeEvaluations.h"
#include "analysis/queries/LevelMoves.h"
#include "analysis/queries/StarLevelDistribution.h"
#include "data/Connection.h"

#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;
using namespace quorrin::analysis;
using quorrin::test::Engine;
using quorrin::test::TestDatabase;

// Lets PeriodStep be a column type of the test data below.
Q_DECLARE_METATYPE(quorrin::analysis::PeriodStep)

namespace {

// Turns the counts into text rows with the columns in the order of the reference SELECT: period,
// level, count. One QCOMPARE then checks values, row order and number of rows together.
std::vector<QStringList> asRows(const std::vector<StarLevelCount>& counts) {
    std::vector<QStringList> rows;
    for (const StarLevelCount& c : counts)
        rows.push_back({QString::number(c.period), c.starLevel, QString::number(c.count)});
    return rows;
}

// The parts of the plain SQL that the two engines spell differently: dates are text on a file and
// timestamps on a server. Written independently of the queries under test.
struct ReferenceSql {
    Engine engine;

    bool onFile() const { return engine == Engine::File; }
    // strftime yields text, so the year is quoted on a file; EXTRACT yields a number and is
    // compared with one.
    QString yearIs(const QString& date, int year) const {
        return onFile() ? u"strftime('%Y', %1) = '%2'"_s.arg(date).arg(year)
                        : u"EXTRACT(YEAR FROM %1) = %2"_s.arg(date).arg(year);
    }
    QString month(const QString& date) const {
        return onFile() ? u"CAST(strftime('%m', %1) AS INTEGER)"_s.arg(date)
                        : u"CAST(EXTRACT(MONTH FROM %1) AS INTEGER)"_s.arg(date);
    }
    // A date stored without a time of day comes out with midnight: 2024-01-01 becomes 2024-01-01
    // 00:00:00, the same text the test makes from the row's date.
    QString secondsText(const QString& date) const {
        return onFile() ? u"strftime('%Y-%m-%d %H:%M:%S', %1)"_s.arg(date)
                        : u"to_char(%1, 'YYYY-MM-DD HH24:MI:SS')"_s.arg(date);
    }
    // Both spellings pad to six decimals, so 11.5 reads 11.500000 on either engine and matches
    // QString::number with 'f' and 6.
    QString sixDecimals(const QString& number) const {
        return onFile() ? u"printf('%.6f', %1)"_s.arg(number) : u"CAST(round(%1, 6) AS TEXT)"_s.arg(number);
    }
    // The whole part of a positive number (a server's cast rounds).
    QString wholePart(const QString& number) const {
        return onFile() ? u"CAST(%1 AS INTEGER)"_s.arg(number) : u"CAST(floor(%1) AS INTEGER)"_s.arg(number);
    }
    // The names of the database's own tables and indexes, which the analysis must leave as they are.
    QString schemaNames() const {
        // Sorted and joined into one string, so two calls can be compared directly. Temporary
        // objects are in neither list: SQLite keeps them in a schema of their own, and a server
        // outside the public namespace.
        return onFile() ? u"SELECT group_concat(name) FROM (SELECT name FROM sqlite_schema ORDER BY name)"_s
                        : u"SELECT string_agg(c.relname, ',' ORDER BY c.relname) FROM pg_class c JOIN "
                          u"pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = 'public'"_s;
    }
    QString indexCount(const QString& name) const {
        return onFile() ? u"SELECT COUNT(*) FROM sqlite_schema WHERE name = '%1'"_s.arg(name)
                        : u"SELECT COUNT(*) FROM pg_indexes WHERE indexname = '%1'"_s.arg(name);
    }
};

} // namespace

// Each test function, and each of its data rows, runs between init and cleanup on a freshly filled
// database, so rows inserted or an index dropped by one test do not reach the next. Most tests
// compute a figure through connection_ and compare it with reference SQL run through db_.
class AnalysisQueriesTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        db_ = std::make_unique<TestDatabase>();
        quorrin::test::fillAnalysisData(*db_);
        connection_ = std::make_unique<quorrin::data::Connection>(db_->connectionString());
        connection_->open();
        // The reference SQL must speak the dialect of the engine this database runs on; the
        // default of the member is just a placeholder until here.
        sql_ = {db_->engine()};
    }
    void cleanup() {
        // The connection goes before the database it was opened on.
        connection_.reset();
        db_.reset();
    }

    // The period column holds SQL over the month m. The integer division (m + 2) / 3 gives the
    // quarter: 1 and 3 give 1, 4 gives 2, 12 gives 4.
    void starLevelDistribution_data() {
        QTest::addColumn<QString>("department");
        QTest::addColumn<int>("year");
        QTest::addColumn<PeriodStep>("step");
        QTest::addColumn<QString>("period");
        QTest::newRow("营业部 2024 by month") << u"营业部"_s << 2024 << PeriodStep::Month << u"m"_s;
        QTest::newRow("营业部 2024 by quarter")
            << u"营业部"_s << 2024 << PeriodStep::Quarter << u"(m + 2) / 3"_s;
        QTest::newRow("信贷部 2023 by month") << u"信贷部"_s << 2023 << PeriodStep::Month << u"m"_s;
        // No row of the test data has this department, so both sides must be empty rather than
        // fail.
        QTest::newRow("a department without evaluations")
            << u"保卫部"_s << 2024 << PeriodStep::Month << u"m"_s;
        QTest::newRow("a year without evaluations")
            << u"营业部"_s << 2030 << PeriodStep::Quarter << u"(m + 2) / 3"_s;
    }
    void starLevelDistribution() {
        QFETCH(QString, department);
        QFETCH(int, year);
        QFETCH(PeriodStep, step);
        QFETCH(QString, period);
        const DepartmentExtract extract(*connection_, department, year);
        // The inner SELECT reduces each evaluation to its month and level, and the outer one
        // groups by the period made from m. ORDER BY 1, 2 sorts the level as text and not by rank,
        // and the figures have to come in that same order.
        const auto expected =
            db_->rows(u"SELECT %1, 星级, COUNT(*) FROM (SELECT %2 AS m, 星级 FROM 员工评价 WHERE 所在部门 = "
                      u"'%3' AND %4) "
                      u"AS e GROUP BY 1, 2 ORDER BY 1, 2"_s.arg(period, sql_.month(u"评价日期"_s), department,
                                                                sql_.yearIs(u"评价日期"_s, year)));
        QCOMPARE(asRows(quorrin::analysis::starLevelDistribution(extract, step)), expected);
    }

    // The monthly counts added up must equal a plain count between the first and the last second
    // of 2024. The fixture has a row on each side of both edges, so a bound that is off by one
    // second or drops a bare date changes the total.
    void theYearsEdges() {
        const DepartmentExtract extract(*connection_, u"营业部"_s, 2024);
        std::int64_t total = 0;
        for (const StarLevelCount& count :
             quorrin::analysis::starLevelDistribution(extract, PeriodStep::Month))
            total += count.count;
        QCOMPARE(
            QString::number(total),
            db_->scalar(
                u"SELECT COUNT(*) FROM 员工评价 WHERE 所在部门 = '营业部' AND 评价日期 BETWEEN '2024-01-01' "
                u"AND '2024-12-31 23:59:59'"_s));
        // Two zero totals would also compare equal; this rules that out.
        QVERIFY(total > 0);
    }

    void employeeAverages_data() {
        QTest::addColumn<QString>("department");
        QTest::addColumn<int>("year");
        QTest::newRow("营业部 2024") << u"营业部"_s << 2024;
        QTest::newRow("信贷部 2023") << u"信贷部"_s << 2023;
        QTest::newRow("none") << u"保卫部"_s << 2024;
    }
    // Averages are compared as text with six decimals, which avoids comparing floating-point
    // values bit by bit. The factor 1.0 in the reference keeps the division from being done in
    // whole numbers.
    void employeeAverages() {
        QFETCH(QString, department);
        QFETCH(int, year);
        const DepartmentExtract extract(*connection_, department, year);
        std::vector<QStringList> actual;
        for (const EmployeeAverage& a : quorrin::analysis::employeeAverages(extract))
            actual.push_back(
                {a.code, a.name, QString::number(a.averageScore, 'f', 6), QString::number(a.evaluations)});
        // Rows are grouped by code alone, so two employees of the same name stay apart; MAX merely
        // picks one name for each code.
        QCOMPARE(
            actual,
            db_->rows(
                u"SELECT 员工编号, MAX(员工姓名), %1, COUNT(*) FROM 员工评价 WHERE 所在部门 = '%2' AND %3 "
                u"GROUP BY 员工编号 ORDER BY 员工编号"_s.arg(
                    sql_.sixDecimals(u"SUM(得分) * 1.0 / COUNT(*)"_s), department,
                    sql_.yearIs(u"评价日期"_s, year))));
    }

    void levelMoves_data() {
        QTest::addColumn<QString>("department");
        QTest::addColumn<int>("year");
        QTest::newRow("营业部 2024") << u"营业部"_s << 2024;
        QTest::newRow("信贷部 2024") << u"信贷部"_s << 2024;
        // The data has no evaluation in 2022, so nobody has a level to move from and both sides
        // are empty.
        QTest::newRow("营业部 2023, nobody the year before") << u"营业部"_s << 2023;
    }
    // A move needs a mean score in both the year and the year before, within the same department,
    // and two different levels. The reference works both levels out for each code found in the
    // evaluations and then filters.
    void levelMoves() {
        QFETCH(QString, department);
        QFETCH(int, year);
        const DepartmentExtract extract(*connection_, department, year);
        std::vector<QStringList> actual;
        for (const LevelMove& move : quorrin::analysis::levelMoves(extract))
            actual.push_back(
                {move.code, QString::number(move.previousLevel), QString::number(move.currentLevel)});
        // The level of a mean score: the mean points per group to the nearest whole number, halves up,
        // below 1.5 一级, at most 四级.
        const auto level = [&](const QString& mean) {
            // A mean of 9 gives 2.25 + 0.5 and so level 2, while 10 gives 2.5 + 0.5 and so level
            // 3. A mean of 1 would have the whole part 0; the first branch of the CASE makes it 1.
            const QString rounded = sql_.wholePart(mean + u" / 4.0 + 0.5"_s);
            return u"CASE WHEN %1 / 4.0 < 1.5 THEN 1 WHEN %2 > 4 THEN 4 ELSE %2 END"_s.arg(mean, rounded);
        };
        // With no evaluation in that year and department AVG is NULL. Neither WHEN then holds and
        // the ELSE yields NULL again, so the IS NOT NULL conditions below drop that employee.
        const auto mean = [&](int of) {
            return u"(SELECT AVG(得分) FROM 员工评价 e WHERE e.员工编号 = c.员工编号 AND e.所在部门 = '%1' AND %2)"_s
                .arg(department, sql_.yearIs(u"e.评价日期"_s, of));
        };
        const auto expected = db_->rows(
            u"SELECT 员工编号, p, n FROM (SELECT 员工编号, %1 AS p, %2 AS n FROM (SELECT DISTINCT 员工编号 "
            u"FROM 员工评价) c) AS levels "
            u"WHERE p IS NOT NULL AND n IS NOT NULL AND p <> n ORDER BY 员工编号"_s.arg(level(mean(year - 1)),
                                                                                        level(mean(year))));
        QCOMPARE(actual, expected);
        // Equal but empty lists would prove nothing here: E003 has a mean of 4 in 2023, level 1,
        // and of 15 in 2024, where 3.75 + 0.5 gives level 4.
        if (department == u"营业部"_s && year == 2024)
            QVERIFY(!actual.empty()); // E003 rises from 一级 to 四级
    }

    void employeeEvaluations_data() {
        QTest::addColumn<QString>("code");
        QTest::newRow("E001") << u"E001"_s;
        QTest::newRow("E002, with a caption in spaces") << u"E002"_s;
        QTest::newRow("nobody") << u"E999"_s;
    }
    // The rows of one employee over all years, oldest first. An unknown code must give an empty
    // list and no error.
    void employeeEvaluations() {
        QFETCH(QString, code);
        std::vector<QStringList> actual;
        for (const auto& row : quorrin::analysis::employeeEvaluations(*connection_, code))
            actual.push_back({row.date.toString(u"yyyy-MM-dd HH:mm:ss"_s), row.ratings[0], row.ratings[1],
                              QString::number(row.score), row.starLevel});
        // Captions are compared as stored, so the spaces around 满意 in the last row of E002 have to
        // survive. The rowid settles the order of evaluations with the same date and time.
        QCOMPARE(actual,
                 db_->rows(u"SELECT %1, 顾客评语, 出勤, 得分, 星级 FROM 员工评价 WHERE 员工编号 = '%2' "
                           u"ORDER BY 评价日期, rowid"_s.arg(sql_.secondsText(u"评价日期"_s), code)));
    }

    // The reference trims each caption before grouping, so the spaced 满意 of E002 counts together
    // with the plain one, while its empty attendance remains a row of its own.
    void captionFrequencies() {
        for (const QString& code : {u"E001"_s, u"E002"_s, u"E005"_s}) {
            std::vector<QStringList> actual;
            for (const CaptionCount& c : quorrin::analysis::captionFrequencies(*connection_, code))
                actual.push_back({QString::number(c.group), c.caption, QString::number(c.count)});
            std::vector<QStringList> expected;
            // The position in this list is the group number the query reports, so the order of the
            // columns matters.
            const QStringList columns{u"顾客评语"_s, u"出勤"_s, u"工作业绩"_s, u"业务技能"_s};
            for (int group = 0; group < 4; ++group)
                for (const QStringList& row : db_->rows(
                         u"SELECT ltrim(rtrim(%1)), COUNT(*) FROM 员工评价 WHERE 员工编号 = '%2' GROUP BY 1 "
                         u"ORDER BY 1"_s.arg(columns[group], code)))
                    expected.push_back({QString::number(group), row[0], row[1]});
            QCOMPARE(actual, expected);
        }
    }

    // Stored counts are laid over the full scale of each aspect. Captions of the scale that were
    // never stored show 0, a caption outside it such as 很好 follows the scale, and an empty one is
    // shown as （未选）.
    void frequencyTableShowsTheWholeScale() {
        const std::vector<CaptionCount> counts{
            {0, u"满意"_s, 3}, {0, u"很好"_s, 1}, {1, QString(), 2}, {3, u"不熟练"_s, 1}};
        std::vector<QStringList> table;
        for (const CaptionCount& c : frequencyTable(counts))
            table.push_back({QString::number(c.group), c.caption, QString::number(c.count)});
        // Group 2 has no counts at all and still appears in full. 不熟练 is here because the input
        // holds one.
        const std::vector<QStringList> expected{
            {u"0"_s, u"非常满意"_s, u"0"_s}, {u"0"_s, u"满意"_s, u"3"_s},     {u"0"_s, u"基本满意"_s, u"0"_s},
            {u"0"_s, u"不满意"_s, u"0"_s},   {u"0"_s, u"很好"_s, u"1"_s},     {u"1"_s, u"不在岗"_s, u"0"_s},
            {u"1"_s, u"在岗"_s, u"0"_s},     {u"1"_s, u"（未选）"_s, u"2"_s}, {u"2"_s, u"优"_s, u"0"_s},
            {u"2"_s, u"良"_s, u"0"_s},       {u"2"_s, u"中等"_s, u"0"_s},     {u"2"_s, u"一般"_s, u"0"_s},
            {u"3"_s, u"掌握"_s, u"0"_s},     {u"3"_s, u"熟练"_s, u"0"_s},     {u"3"_s, u"一般掌握"_s, u"0"_s},
            {u"3"_s, u"不熟练"_s, u"1"_s}};
        QCOMPARE(table, expected);
        // The hidden caption appears only where it was stored.
        for (const CaptionCount& c : frequencyTable({}))
            QVERIFY(c.caption != u"不熟练"_s);
    }

    // An empty code stands for no match; the ambiguous flag tells a name shared by several
    // employees from one nobody has.
    void findEmployee_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("ambiguous");
        QTest::newRow("a code") << u"E002"_s << u"E002"_s << false;
        QTest::newRow("a code in spaces") << u"  E002 "_s << u"E002"_s << false;
        QTest::newRow("a code in other letter case") << u"e002"_s << u"E002"_s << false;
        QTest::newRow("a name") << u"李四"_s << u"E002"_s << false;
        // E001 and E004 share this name, so no code may be picked.
        QTest::newRow("a name of two employees") << u"张三"_s << QString() << true;
        QTest::newRow("a code only evaluations carry") << u"E777"_s << u"E777"_s << false;
        QTest::newRow("unknown") << u"无名"_s << QString() << false;
        QTest::newRow("blank") << u"   "_s << QString() << false;
    }
    void findEmployee() {
        QFETCH(QString, typed);
        QFETCH(QString, code);
        QFETCH(bool, ambiguous);
        // E777 has an evaluation but no row in 员工档案, which makes it a code that can be found
        // through the evaluations alone.
        db_->exec(quorrin::test::evaluationInsert(u"E777"_s, u"已离职"_s, u"营业部"_s,
                                                  u"2020-05-01 00:00:00"_s, 9));
        const EmployeeMatch match = quorrin::analysis::findEmployee(*connection_, typed);
        // A missing code becomes an empty string, so the data rows can state it as QString().
        QCOMPARE(match.code.value_or(QString()), code);
        QCOMPARE(match.ambiguous, ambiguous);
    }

    // The chooser offers the codes, then each name once: letter case aside, as the lookup takes names.
    void employeeChoices() {
        // Tom and tom differ in letter case alone and must give one entry; E012 has an empty name
        // and must add its code but no blank entry.
        db_->exec(u"INSERT INTO 员工档案 (员工编号, 员工姓名, 性别, 婚姻状况, 所在部门, 职称) VALUES "
                  u"('e010', 'Tom', '男', '未婚', '营业部', '柜员'), ('E011', 'tom', '男', '未婚', '营业部', "
                  u"'柜员'), ('E012', '', '女', '未婚', '营业部', '柜员')"_s);
        const quorrin::data::TextColumn choices = quorrin::analysis::employeeChoices(*connection_);
        QStringList actual;
        for (std::size_t i = 0; i < choices.size(); ++i)
            actual << choices.text(i);
        // e010 stands before E011, so letter case does not decide the order of the codes. 张三
        // appears once although two employees have that name.
        const QStringList expected{u"E001"_s, u"E002"_s, u"E003"_s, u"E004"_s, u"E005"_s,
                                   u"E006"_s, u"e010"_s, u"E011"_s, u"E012"_s, u"Tom"_s,
                                   u"孙七"_s, u"张三"_s, u"李四"_s, u"王五"_s, u"赵六"_s};
        QCOMPARE(actual, expected);
    }

    // Computing views, even several on one connection with different departments and periods, must
    // leave the names in the permanent schema as they were.
    void theFileIsNotChanged() {
        const QString before = db_->scalar(sql_.schemaNames());
        computeDepartmentView(*connection_, u"营业部"_s, 2024, PeriodStep::Month);
        computeDepartmentView(*connection_, u"信贷部"_s, 2023,
                              PeriodStep::Quarter); // the extract is replaced
        QCOMPARE(db_->scalar(sql_.schemaNames()), before);
        const DepartmentView view =
            computeDepartmentView(*connection_, u"信贷部"_s, 2023, PeriodStep::Quarter);
        // One average for each employee evaluated in 信贷部 in 2023 shows that the view holds this
        // department's rows and not those left from 营业部.
        QCOMPARE(
            view.averages.size(),
            std::size_t(
                db_->scalar(
                       u"SELECT COUNT(DISTINCT 员工编号) FROM 员工评价 WHERE 所在部门 = '信贷部' AND %1"_s
                           .arg(sql_.yearIs(u"评价日期"_s, 2023)))
                    .toInt()));
    }

    // The department view reads 员工评价 through the department index alone, never the whole table.
    void theDepartmentViewReadsTheIndexAlone() {
        if (!sql_.onFile())
            QSKIP("SQLite's plans and statement log: a server's planner reads small tables whole");
        const quorrin::test::StatementLog log;
        // The test opens a connection of its own once the log exists, so that the log covers all
        // it sends.
        quorrin::data::Connection connection(db_->connectionString());
        connection.open();
        computeDepartmentView(connection, u"营业部"_s, 2024, PeriodStep::Quarter);
        const QStringList reads = log.statements({u"FROM 员工评价"_s});
        // Without this the loop would pass when no statement matched the filter.
        QVERIFY(!reads.isEmpty());
        for (const QString& sql : reads) {
            const auto plan = quorrin::data::rowsOf(connection, u"EXPLAIN QUERY PLAN "_s + sql);
            QVERIFY(!plan.empty());
            for (const QueryRow& step : plan) {
                // The last column of EXPLAIN QUERY PLAN is the readable description of the step.
                const QString detail = step.back().toText();
                // Steps that do not mention the table, such as a sort, are left aside. A covering
                // index holds every column the step needs, so the table's own rows are not read.
                if (detail.contains(u"员工评价"_s))
                    QVERIFY2(detail.contains(u"USING COVERING INDEX 员工评价_所在部门_评价日期"_s),
                             qPrintable(detail));
            }
        }
    }

    // A file made before the department index existed lacks it: the view is the same, read from the
    // table, and the file is left without it.
    void aFileWithoutTheDepartmentIndex() {
        // The view computed with the index is the yardstick; the same call is made again once the
        // index is gone.
        const DepartmentView withIndex =
            computeDepartmentView(*connection_, u"营业部"_s, 2024, PeriodStep::Month);
        // Closed before the index is dropped and opened anew afterwards, so the second view starts
        // on a connection that has never seen the index.
        connection_.reset();
        db_->exec(u"DROP INDEX 员工评价_所在部门_评价日期"_s);
        connection_ = std::make_unique<quorrin::data::Connection>(db_->connectionString());
        connection_->open();
        const DepartmentView withoutIndex =
            computeDepartmentView(*connection_, u"营业部"_s, 2024, PeriodStep::Month);
        // Keeps the comparison below from holding between two empty distributions.
        QVERIFY(!withIndex.distribution.empty());
        QVERIFY(withoutIndex.distribution == withIndex.distribution);
        QVERIFY(withoutIndex.averages == withIndex.averages);
        QVERIFY(withoutIndex.moves == withIndex.moves);
        // Computing the view must not have created the index again.
        QCOMPARE(db_->scalar(sql_.indexCount(u"员工评价_所在部门_评价日期"_s)), u"0"_s);
    }

private:
    // Declared before connection_, so it is destroyed after it, the same order cleanup follows.
    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<quorrin::data::Connection> connection_;
    ReferenceSql sql_{Engine::File};
};

// The queries need no widgets, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(AnalysisQueriesTest)
#include "AnalysisQueriesTest.moc"
