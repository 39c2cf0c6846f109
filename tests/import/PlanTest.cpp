// Column matching, the dry run row by row, and the one-transaction writer, over real database files.

#include "Refusal.h"
#include "TestDatabase.h"
#include "Workbooks.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "import/ColumnMatch.h"
#include "import/ImportPlan.h"
#include "import/ImportWriter.h"
#include "import/RefusedRows.h"
#include "import/readers/CsvReader.h"
#include "import/readers/ImportError.h"
#include "import/readers/XlsxReader.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quorrin;
using namespace quorrin::import;
using namespace Qt::StringLiterals;

namespace {

// Employee rows in the tests follow this order, so each carries nine fields and eight commas: a
// birth date is the seventh field and the identity number the last. 学历 is left out on purpose of
// the update test below, which needs a column of the table that the file lacks.
const QString kEmployeeHeader = u"员工编号,员工姓名,性别,婚姻状况,所在部门,职称,出生日期,籍贯,身份证号\n"_s;
// The last two columns, 得分 and 星级, are values the plan computes itself; a file may still carry
// them, and the cases below check what happens when they disagree.
const QString kEvaluationHeader = u"员工编号,评价日期,顾客评语,出勤,工作业绩,业务技能,得分,星级\n"_s;

// GoogleTest builds a new fixture for each test, so every test starts with exactly one department,
// 营业部, and one employee, A001. The row counts expected further down include these two seeds.
class ImportFixture : public testing::Test {
protected:
    ImportFixture() {
        db.exec(u"INSERT INTO 部门管理 VALUES ('营业部');"
                u"INSERT INTO 员工档案 (员工编号, 员工姓名, 性别, 婚姻状况, 所在部门, 职称, 学历) "
                u"VALUES ('A001', '张三', '男', '已婚', '营业部', '柜员', '本科')"_s);
        connection.open();
    }

    // Plans a CSV text against the database as it stands at this call. Later changes to the tables
    // are not seen by the returned plan, which is what the writer tests use to make a plan go
    // stale. The table name must be one that findImportTable knows, because its result is
    // dereferenced at once.
    ImportPlan plan(const QString& tableName, const QString& csv, const PlanOptions& options = {}) {
        const ImportTable& table = *findImportTable(tableName);
        CsvReader reader(csv);
        return planImport(reader, table, DatabaseContents::read(connection, table), options);
    }

    // The order of these two members matters: the connection's initializer asks db for its
    // connection string, so db must be built first, and it is destroyed last.
    test::TestDatabase db;
    data::Connection connection{db.connectionString()};
};

struct HeaderCase {
    const char* name;
    QStringList headers;
    QString column;     // a column of 员工档案
    int expectedSource; // the header that feeds it, -1 none
    // Headers that fed no column. An empty header feeds nothing either but is not listed here.
    QStringList unmatched;
};

class HeaderMatching : public testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderMatching, ExactFirstThenIgnoringSpacesAndWidth) {
    const ImportTable& table = *findImportTable(u"员工档案"_s);
    const ColumnMatch match = ColumnMatch::match(table, GetParam().headers);
    // sourceOfColumn is indexed by the column's position in the table and holds a position in the
    // file's headers, so the two orders must not be mixed up.
    EXPECT_EQ(match.sourceOfColumn[std::size_t(table.columnIndex(GetParam().column))],
              GetParam().expectedSource);
    EXPECT_EQ(match.unmatchedHeaders, GetParam().unmatched);
}

// In ExactBeatsFolded both headers fold to 员工编号, but the second is an exact match, so the column
// takes source 1 and the first header is reported as unmatched. In Unmatched the empty header
// still holds its place: 籍贯 stays at index 2, although only 备注栏 is listed.
INSTANTIATE_TEST_SUITE_P(
    Headers, HeaderMatching,
    testing::Values(
        HeaderCase{"Exact", {u"性别"_s}, u"性别"_s, 0, {}},
        HeaderCase{"Spaces", {u" 员工 编号 "_s}, u"员工编号"_s, 0, {}},
        HeaderCase{"IdeographicSpace", {u"性　别"_s}, u"性别"_s, 0, {}},
        HeaderCase{"ExactBeatsFolded", {u"员工 编号"_s, u"员工编号"_s}, u"员工编号"_s, 1, {u"员工 编号"_s}},
        HeaderCase{"Unmatched", {u"备注栏"_s, u""_s, u"籍贯"_s}, u"籍贯"_s, 2, {u"备注栏"_s}},
        HeaderCase{"Missing", {u"籍贯"_s}, u"性别"_s, -1, {}}),
    [](const testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.name); });

// The parameterized suite is registered under its prefix as Headers/HeaderMatching, so this plain
// test can share the name without clashing. The input also holds an ideographic space, which
// folding drops; the letters keep their case.
TEST(HeaderMatching, FullWidthFormsFoldToHalfWidth) {
    EXPECT_EQ(foldedHeader(u"ＡＢＣ　１２"_s), u"ABC12"_s);
}

// The header lacks two required columns, and both must be named in one message, so that a user can
// mend the file in one go. The data row below it would have been read had the header passed.
TEST_F(ImportFixture, AMissingRequiredColumnStopsBeforeAnyRowIsRead) {
    try {
        plan(u"员工档案"_s, u"员工编号,员工姓名,所在部门,职称\nB001,李四,营业部,柜员\n"_s);
        FAIL() << "planned without 性别";
    } catch (const ImportError& error) {
        EXPECT_EQ(error.message(), u"文件缺少必需的列：性别、婚姻状况。没有读取任何行。"_s);
    }
}

// Blank lines are not taken for a header, so a file made only of them runs out before one is found
// and is refused with an ImportError.
TEST_F(ImportFixture, AnEmptyFileHasNoHeader) {
    EXPECT_THROW(plan(u"员工档案"_s, u"\n\n"_s), ImportError);
}

struct RowCase {
    const char* name;
    // Holds no line break at its end; the record is closed by the end of the text.
    QString line; // under kEmployeeHeader
    PlanOptions options;
    RowOutcome outcome;
    QString explanation; // the reason or note, or a part of it
};

class EmployeeRows : public ImportFixture, public testing::WithParamInterface<RowCase> {};

TEST_P(EmployeeRows, HaveTheirOutcomeAndReason) {
    const ImportPlan result = plan(u"员工档案"_s, kEmployeeHeader + GetParam().line, GetParam().options);
    ASSERT_EQ(result.rows.size(), 1u);
    const PlannedRow& row = result.rows[0];
    EXPECT_EQ(row.sourceRow, 2);
    EXPECT_EQ(outcomeText(row.outcome), outcomeText(GetParam().outcome));
    // A refused row explains itself in reason; the other outcomes may carry a note, such as the
    // department that will be created.
    const QString explanation = row.outcome == RowOutcome::Refused ? row.reason : row.note;
    // An empty expectation needs its own branch: every string contains the empty string, so
    // contains() alone would let an unexpected explanation pass.
    EXPECT_TRUE(GetParam().explanation.isEmpty() ? explanation.isEmpty()
                                                 : explanation.contains(GetParam().explanation))
        << explanation.toStdString();
}

// Each of these changes one choice only. kUpdate still refuses unknown departments, and kCreate
// still skips employees that exist.
const PlanOptions kUpdate{ExistingRows::Update, MissingDepartments::Refuse};
const PlanOptions kCreate{ExistingRows::Skip, MissingDepartments::Create};

// With default options an existing code is skipped and an unknown department refused. Codes match
// after trimming and without regard to case, so " a001 " is A001; DepartmentInOtherCase differs
// from 营业部 by a trailing space. The length cases go one past the limit: 21 characters against 20
// for 籍贯, 11 against 10 for the code. EveryReason expects two reasons side by side, joined by ；,
// and since only a part is compared, it does not pin what is said of that row's unknown
// department.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, EmployeeRows,
    testing::Values(
        RowCase{"New", u"B001,李四,女,未婚,营业部,柜员,1990-01-02,北京,"_s, {}, RowOutcome::Add, {}},
        RowCase{"ExistingSkipped", u"A001,张三,男,已婚,营业部,柜员,,,"_s, {}, RowOutcome::SkipExisting, {}},
        RowCase{"ExistingUpdated",
                u"A001,张三,男,已婚,营业部,柜员,,,"_s,
                kUpdate,
                RowOutcome::UpdateExisting,
                {}},
        RowCase{
            "ExistingInOtherCase", u" a001 ,张三,男,已婚,营业部,柜员,,,"_s, {}, RowOutcome::SkipExisting, {}},
        RowCase{
            "EmptySex", u"B002,李四,,未婚,营业部,柜员,,,"_s, {}, RowOutcome::Refused, u"“性别”不能为空"_s},
        RowCase{
            "BlankSex", u"B002,李四,  ,未婚,营业部,柜员,,,"_s, {}, RowOutcome::Refused, u"“性别”不能为空"_s},
        RowCase{
            "EmptyCode", u",李四,女,未婚,营业部,柜员,,,"_s, {}, RowOutcome::Refused, u"“员工编号”不能为空"_s},
        RowCase{"UnknownDepartment",
                u"B003,李四,女,未婚,信贷部,柜员,,,"_s,
                {},
                RowOutcome::Refused,
                u"所在部门“信贷部”不在部门管理中（可选择新建）"_s},
        RowCase{"UnknownDepartmentCreated", u"B003,李四,女,未婚,信贷部,柜员,,,"_s, kCreate, RowOutcome::Add,
                u"将新建部门“信贷部”"_s},
        RowCase{"DepartmentInOtherCase", u"B003,李四,女,未婚,营业部 ,柜员,,,"_s, {}, RowOutcome::Add, {}},
        RowCase{"NotADate",
                u"B004,李四,女,未婚,营业部,柜员,1990-13-01,,"_s,
                {},
                RowOutcome::Refused,
                u"“出生日期”的“1990-13-01”不是日期"_s},
        RowCase{"TextTooLong",
                u"B005,李四,女,未婚,营业部,柜员,,一二三四五六七八九十一二三四五六七八九十一,"_s,
                {},
                RowOutcome::Refused,
                u"“籍贯”超过 20 个字符"_s},
        RowCase{"CodeTooLong",
                u"B0000000001,李四,女,未婚,营业部,柜员,,,"_s,
                {},
                RowOutcome::Refused,
                u"“员工编号”超过 10 个字符"_s},
        RowCase{"EveryReason",
                u"B006,李四,,未婚,信贷部,柜员,昨天,,"_s,
                {},
                RowOutcome::Refused,
                u"“性别”不能为空；“出生日期”的“昨天”不是日期"_s}),
    [](const testing::TestParamInfo<RowCase>& info) { return std::string(info.param.name); });

// The first row with a code wins and the later one is refused, even when they differ only in case.
// The blank line between them gives no planned row but still counts as a line: header 1, B001 2,
// blank 3, b001 4.
TEST_F(ImportFixture, ACodeGivenTwiceInTheFileRefusesTheLaterRow) {
    const ImportPlan result =
        plan(u"员工档案"_s,
             kEmployeeHeader + u"B001,甲,男,已婚,营业部,柜员,,,\n\nb001,乙,女,已婚,营业部,柜员,,,\n"_s);
    ASSERT_EQ(result.rows.size(), 2u);
    EXPECT_EQ(result.rows[0].outcome, RowOutcome::Add);
    EXPECT_EQ(result.rows[1].outcome, RowOutcome::Refused);
    EXPECT_EQ(result.rows[1].sourceRow, 4);
    // The reason quotes the code as the file spells it, b001, and points to the line that took it
    // first.
    EXPECT_EQ(result.rows[1].reason, u"员工编号“b001”在文件中重复（第 2 行已有）"_s);
    // A refused row keeps its source cells, in the file's column order; saveRefusedRows needs them
    // to write the row out for correction.
    EXPECT_EQ(result.rows[1].cells.at(1), u"乙"_s);
}

// Both rows name 信贷部, which does not exist yet. The list must hold it once, or the writer would be
// told to insert the same department twice.
TEST_F(ImportFixture, AMissingDepartmentIsCreatedOnceForAllItsRows) {
    const ImportPlan result = plan(
        u"员工档案"_s,
        kEmployeeHeader + u"B001,甲,男,已婚,信贷部,柜员,,,\nB002,乙,女,已婚,信贷部,柜员,,,\n"_s, kCreate);
    EXPECT_EQ(result.departmentsToCreate, QStringList{u"信贷部"_s});
    EXPECT_EQ(result.count(RowOutcome::Add), 2);
}

struct EvaluationCase {
    const char* name;
    QString line; // under kEvaluationHeader
    RowOutcome outcome;
    // Score and star are compared only for rows that are not refused; the refused cases fill them
    // with 0 and an empty text.
    int score;
    QString star;
    QString explanation;
};

class EvaluationRows : public ImportFixture, public testing::WithParamInterface<EvaluationCase> {};

// The score and star come from the four captions in the row, whatever the file says in 得分 and 星级.
// A disagreement does not refuse the row; it leaves a note and the computed value is kept.
TEST_P(EvaluationRows, AreScoredByTheModelNotByTheFile) {
    const ImportPlan result = plan(u"员工评价"_s, kEvaluationHeader + GetParam().line);
    ASSERT_EQ(result.rows.size(), 1u);
    const PlannedRow& row = result.rows[0];
    ASSERT_EQ(outcomeText(row.outcome), outcomeText(GetParam().outcome)) << row.reason.toStdString();
    const QString explanation = row.outcome == RowOutcome::Refused ? row.reason : row.note;
    EXPECT_TRUE(GetParam().explanation.isEmpty() ? explanation.isEmpty()
                                                 : explanation.contains(GetParam().explanation))
        << explanation.toStdString();
    // The checks below are about the values to be written, and the refused cases set no
    // expectation for those.
    if (row.outcome == RowOutcome::Refused)
        return;
    // The file has no column for the name or the department; both are filled in from the record of
    // employee A001. The indexes follow the table's column order, as in the SELECT of the
    // evaluation writing test: 1 name, 2 department, 9 star, 10 score.
    EXPECT_EQ(row.values[1].toText(), u"张三"_s);
    EXPECT_EQ(row.values[2].toText(), u"营业部"_s);
    EXPECT_EQ(row.values[9].toText(), GetParam().star);
    EXPECT_EQ(row.values[10].toInteger(), GetParam().score);
}

// The best captions give 16, and 满意, 在岗, 良, 掌握 give 14, still 四级; changing 掌握 to 熟练 takes one
// point off and lands on 13, 三级, so these two cases hold the border between the stars. Captions
// left empty add nothing, while the lowest ones still add up to 3. A caption must belong to its
// own column's scale: 优 is good for 工作业绩 but refused under 顾客评语. The code a001 finds A001 here
// too.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, EvaluationRows,
    testing::Values(
        EvaluationCase{"Highest",
                       u"A001,2024-01-05,非常满意,在岗,优,掌握,16,四级"_s,
                       RowOutcome::Add,
                       16,
                       u"四级"_s,
                       {}},
        EvaluationCase{"ScoreInFileDisagrees", u"A001,2024-01-05,满意,在岗,良,掌握,16,四级"_s,
                       RowOutcome::Add, 14, u"四级"_s, u"文件中的得分“16”与计算所得的 14 不符，按 14 保存"_s},
        EvaluationCase{"StarInFileDisagrees", u"a001,2024-01-05,满意,在岗,良,熟练,13,四级"_s, RowOutcome::Add,
                       13, u"三级"_s, u"文件中的星级“四级”与计算所得的“三级”不符"_s},
        EvaluationCase{"NothingChosen", u"A001,2024-01-05,,,,,,"_s, RowOutcome::Add, 0, u"一级"_s, {}},
        EvaluationCase{"HiddenCaptionKeepsItsPoint",
                       u"A001,2024-01-05,不满意,不在岗,一般, 不熟练 ,,"_s,
                       RowOutcome::Add,
                       3,
                       u"一级"_s,
                       {}},
        EvaluationCase{"CaptionNotOnTheScale",
                       u"A001,2024-01-05,满意,迟到,良,掌握,,"_s,
                       RowOutcome::Refused,
                       0,
                       {},
                       u"“出勤”的“迟到”不在评分档次中"_s},
        EvaluationCase{"CaptionOfAnotherGroup",
                       u"A001,2024-01-05,优,在岗,良,掌握,,"_s,
                       RowOutcome::Refused,
                       0,
                       {},
                       u"“顾客评语”的“优”不在评分档次中"_s},
        EvaluationCase{"UnknownEmployee",
                       u"Z9,2024-01-05,满意,在岗,良,掌握,,"_s,
                       RowOutcome::Refused,
                       0,
                       {},
                       u"员工编号“Z9”不在员工档案中"_s},
        EvaluationCase{
            "NoDate", u"A001,,满意,在岗,良,掌握,,"_s, RowOutcome::Refused, 0, {}, u"“评价日期”不能为空"_s}),
    [](const testing::TestParamInfo<EvaluationCase>& info) { return std::string(info.param.name); });

// A row of this table is nothing but its name, as the fixture's one-value INSERT shows, so an
// existing one has nothing to update and is skipped whatever the option says.
TEST_F(ImportFixture, ExistingListValuesAreSkippedEvenWhenUpdateIsChosen) {
    const ImportPlan result = plan(u"部门管理"_s, u"部门名称\n营业部\n信贷部\n"_s, kUpdate);
    ASSERT_EQ(result.rows.size(), 2u);
    EXPECT_EQ(result.rows[0].outcome, RowOutcome::SkipExisting);
    EXPECT_EQ(result.rows[1].outcome, RowOutcome::Add);
}

// One plan mixes an update of A001, a new employee and a new department. The dates come in two
// written forms, 1970-03-04 and 1990/1/2, and both are stored as a date at midnight. The rows read
// back show a database null as the text NULL, which keeps it apart from empty text in the last
// check.
TEST_F(ImportFixture, WritesNewAndUpdatedRowsAsPlanned) {
    const ImportPlan planned =
        plan(u"员工档案"_s,
             kEmployeeHeader + u"A001,张三丰,男,未婚,营业部,经理,1970-03-04,,\n"
                               u"B001,李四,女,未婚,信贷部,柜员,1990/1/2,北京 ,010101199001011234\n"_s,
             {ExistingRows::Update, MissingDepartments::Create});
    // No progress callback is given, so nothing can cancel the write, and an empty result would be
    // a failure.
    const std::optional<ImportResult> result = writePlan(connection, planned);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->added, 1);
    EXPECT_EQ(result->updated, 1);
    EXPECT_EQ(result->createdDepartments, QStringList{u"信贷部"_s});
    // The update changes the columns the file carries and keeps 学历, which it does not.
    EXPECT_EQ(
        db.rows(u"SELECT 员工姓名, 婚姻状况, 职称, 出生日期, 学历 FROM 员工档案 WHERE 员工编号 = 'A001'"_s),
        (std::vector<QStringList>{{u"张三丰"_s, u"未婚"_s, u"经理"_s, u"1970-03-04 00:00:00"_s, u"本科"_s}}));
    // A new row gets empty text where the file has no column and no date where it has none; free text
    // keeps its spaces, the identity number all its digits.
    EXPECT_EQ(
        db.rows(
            u"SELECT 出生日期, 籍贯, 身份证号, 学历, 进入公司时间, 排班 FROM 员工档案 WHERE 员工编号 = 'B001'"_s),
        (std::vector<QStringList>{
            {u"1990-01-02 00:00:00"_s, u"北京 "_s, u"010101199001011234"_s, u""_s, u"NULL"_s, u""_s}}));
    // 信贷部 was created together with the rows, and exactly once.
    EXPECT_EQ(db.scalar(u"SELECT COUNT(*) FROM 部门管理 WHERE 部门名称 = '信贷部'"_s), u"1"_s);
}

// The file claims 16 points, but its captions add up to 14, and 14 is what the table must receive.
// The name and department come from the employee's record, and 其它备注, which the file does not
// carry, becomes empty text.
TEST_F(ImportFixture, WritesEvaluationsWithTheComputedScore) {
    const ImportPlan planned =
        plan(u"员工评价"_s, kEvaluationHeader + u"A001,2024年1月5日,满意,在岗,良,掌握,16,四级\n"_s);
    ASSERT_TRUE(writePlan(connection, planned));
    EXPECT_EQ(
        db.rows(u"SELECT 员工编号, 员工姓名, 所在部门, 评价日期, 顾客评语, 出勤, 工作业绩, 业务技能, "
                u"其它备注, 星级, "
                u"得分 FROM 员工评价"_s),
        (std::vector<QStringList>{{u"A001"_s, u"张三"_s, u"营业部"_s, u"2024-01-05 00:00:00"_s, u"满意"_s,
                                   u"在岗"_s, u"良"_s, u"掌握"_s, u""_s, u"四级"_s, u"14"_s}}));
}

// The plan needs a new department and two new employees, and the table refuses the second one. The
// department and B001 must then disappear too, since all of it belongs to one transaction.
TEST_F(ImportFixture, ARowRefusedByTheTableAtWritingLeavesNothingWritten) {
    const ImportPlan planned = plan(
        u"员工档案"_s,
        kEmployeeHeader + u"B001,李四,女,未婚,信贷部,柜员,,,\nB002,王五,男,未婚,营业部,柜员,,,\n"_s, kCreate);
    // Inserted after planning, so the plan still holds B002 as a row to add and only the table's
    // own key can object.
    db.exec(
        u"INSERT INTO 员工档案 (员工编号, 性别, 婚姻状况, 所在部门, 职称) VALUES ('B002', '男', '已婚', '营业部', '柜员')"_s);
    const std::optional<data::DbError> refusal = test::refusalIfAny([&] { writePlan(connection, planned); });
    ASSERT_TRUE(refusal) << "a duplicate code was written";
    EXPECT_TRUE(refusal->isConstraintViolation()) << refusal->description().toStdString();
    // A001 and the B002 inserted by hand; B001 is not there.
    EXPECT_EQ(db.scalar(u"SELECT COUNT(*) FROM 员工档案"_s), u"2"_s);
    // Only 营业部 is left, so the new department was rolled back as well.
    EXPECT_EQ(db.scalar(u"SELECT COUNT(*) FROM 部门管理"_s), u"1"_s);
}

// Many rows, the one the table refuses first, in the middle or last: on a server the rows travel a
// few hundred at a time, and a refusal met in any of them still leaves nothing written; the
// connection then writes the next import.
class ManyRowsOneRefused : public ImportFixture, public testing::WithParamInterface<int> {};

TEST_P(ManyRowsOneRefused, LeavesNothingWrittenAndTheNextImportWorks) {
    // Large enough for the rows to need several trips to a server, so that a refusal can come
    // after earlier rows have already been sent.
    constexpr int kRows = 1'500;
    QString csv = kEmployeeHeader;
    // Numbers are padded to four digits, C0001 to C1500, and both places marked %1 take the same
    // padded number, so C1500 is named 员工1500.
    for (int n = 1; n <= kRows; ++n)
        csv += u"C%1,员工%1,女,未婚,营业部,柜员,,,\n"_s.arg(n, 4, 10, QLatin1Char('0'));
    const ImportPlan planned = plan(u"员工档案"_s, csv);
    ASSERT_EQ(planned.count(RowOutcome::Add), kRows);
    // Must be padded exactly as in the loop above, or the inserted row would not collide with a
    // planned one.
    const QString refused = u"C%1"_s.arg(GetParam(), 4, 10, QLatin1Char('0'));
    db.exec(u"INSERT INTO 员工档案 (员工编号, 性别, 婚姻状况, 所在部门, 职称) VALUES ('%1', '男', '已婚', "
            u"'营业部', "
            u"'柜员')"_s.arg(refused));
    const std::optional<data::DbError> refusal = test::refusalIfAny([&] { writePlan(connection, planned); });
    ASSERT_TRUE(refusal) << "a duplicate code was written";
    EXPECT_TRUE(refusal->isConstraintViolation()) << refusal->description().toStdString();
    // The seeded A001 and the colliding row; none of the 1,500 planned rows may remain, wherever
    // the refusal came.
    EXPECT_EQ(db.scalar(u"SELECT COUNT(*) FROM 员工档案"_s), u"2"_s);

    // With the obstacle gone, the same plan goes through the same connection again. This works
    // only if the failed attempt left no open transaction or half-sent statement behind.
    db.exec(u"DELETE FROM 员工档案 WHERE 员工编号 = '%1'"_s.arg(refused));
    const std::optional<ImportResult> result = writePlan(connection, planned);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->added, kRows);
    // The 1,500 imported rows and the seeded A001.
    EXPECT_EQ(db.scalar(u"SELECT COUNT(*) FROM 员工档案"_s), QString::number(kRows + 1));
    EXPECT_EQ(db.scalar(u"SELECT 员工姓名 FROM 员工档案 WHERE 员工编号 = 'C1500'"_s), u"员工1500"_s);
}

// Counted in the steps of 512 rows that progress is reported in, row 1 lies in the first step, 700
// in the second, and 1,500 is the very last row, in a third step that is not full.
INSTANTIATE_TEST_SUITE_P(Refused, ManyRowsOneRefused, testing::Values(1, 700, 1'500),
                         [](const testing::TestParamInfo<int>& info) {
                             // GoogleTest demands unique names without spaces or punctuation, so
                             // the number gets a word in front: Row1, Row700, Row1500.
                             return "Row" + std::to_string(info.param);
                         });

// An UPDATE that finds no row is no error to the database, so the writer has to notice it itself
// and raise ChangedElsewhere. Without that, the preview's promise of an update would be silently
// lost.
TEST_F(ImportFixture, ARowDeletedAfterThePreviewStopsTheUpdate) {
    const ImportPlan planned =
        plan(u"员工档案"_s,
             kEmployeeHeader + u"B001,李四,女,未婚,营业部,柜员,,,\nA001,张三丰,男,已婚,营业部,柜员,,,\n"_s,
             kUpdate);
    db.exec(u"DELETE FROM 员工档案 WHERE 员工编号 = 'A001'"_s);
    const std::optional<data::DbError> refusal = test::refusalIfAny([&] { writePlan(connection, planned); });
    ASSERT_TRUE(refusal) << "an update of no row passed";
    EXPECT_EQ(refusal->number(), data::ErrorNumber::ChangedElsewhere);
    // The message names the row by its line in the file: header 1, B001 2, A001 3.
    EXPECT_TRUE(refusal->description().contains(u"第 3 行"_s));
    // A001 was deleted by the test, and B001, which comes before it in the plan, was rolled back,
    // so the table is empty.
    EXPECT_EQ(db.scalar(u"SELECT COUNT(*) FROM 员工档案"_s), u"0"_s);
}

// Cancelling is a normal end and not an error: the writer returns an empty result, throws nothing
// and undoes what it had written.
TEST_F(ImportFixture, CancellingLeavesNothingWritten) {
    QString csv = kEmployeeHeader;
    for (int i = 0; i < 1200; ++i)
        csv += u"C%1,某,男,已婚,营业部,柜员,,,\n"_s.arg(i);
    const ImportPlan planned = plan(u"员工档案"_s, csv);
    std::vector<long> reported;
    const std::optional<ImportResult> result =
        writePlan(connection, planned, [&reported](long written, long total) {
            // The callback decides whether to go on. At 512 it returns true; at 1024 it returns
            // false, which stops the write before the remaining 176 of the 1,200 rows.
            reported.push_back(written);
            EXPECT_EQ(total, 1200);
            return written < 1024;
        });
    EXPECT_FALSE(result);
    EXPECT_EQ(reported, (std::vector<long>{512, 1024}));
    // Only the seeded A001: the 1,024 rows already reported as written are gone again.
    EXPECT_EQ(db.scalar(u"SELECT COUNT(*) FROM 员工档案"_s), u"1"_s);
}

// With a progress callback planImport returns an optional plan, which is empty when the callback
// asks to stop.
TEST_F(ImportFixture, ReadingALongFileTellsItsProgressAndCanBeStopped) {
    QString csv = kEmployeeHeader;
    for (int i = 0; i < 5000; ++i)
        csv += u"C%1,某,男,已婚,营业部,柜员,,,\n"_s.arg(i);
    const ImportTable& table = *findImportTable(u"员工档案"_s);
    std::vector<long> reported;
    CsvReader whole(csv);
    // Reports come after every 2,000 rows. The last 1,000 of the 5,000 do not fill a step, so no
    // report follows 4,000, and a caller must take the returned plan as the sign of completion.
    const std::optional<ImportPlan> read =
        planImport(whole, table, DatabaseContents::read(connection, table), {}, [&reported](long rows) {
            reported.push_back(rows);
            return true;
        });
    ASSERT_TRUE(read);
    EXPECT_EQ(read->rows.size(), 5000u);
    EXPECT_EQ(reported, (std::vector<long>{2000, 4000}));
    // A reader moves forward only, and the first one has been read to its end, so the second run
    // needs a fresh one over the same text.
    CsvReader stopped(csv);
    EXPECT_FALSE(planImport(stopped, table, DatabaseContents::read(connection, table), {},
                            [](long) { return false; }));
}

// Follows the whole round trip: plan, save the refused rows to a workbook, save over it, and plan
// again from the saved file. 00123 is refused for its empty 性别 and 00124 for its unknown
// department; B001 is fine and must not be saved.
TEST_F(ImportFixture, RefusedRowsAreSavedAsTextForCorrection) {
    const ImportPlan planned =
        plan(u"员工档案"_s, kEmployeeHeader + u"00123,李四,,未婚,营业部,柜员,,,\n"
                                              u"B001,王五,男,未婚,营业部,柜员,,,\n"
                                              u"00124,赵六,男,未婚,信贷部,柜员,,,0101\n"_s);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"错误行.xlsx"_s);
    saveRefusedRows(planned, path);
    const std::vector<QStringList> rows = test::readWorkbook(path);
    // The header and the two refused rows.
    ASSERT_EQ(rows.size(), 3u);
    // The file's own columns come first, in their order, and the reason is added as a tenth, so
    // the saved file can be imported again as it is.
    EXPECT_EQ(rows[0], (QStringList{u"员工编号"_s, u"员工姓名"_s, u"性别"_s, u"婚姻状况"_s, u"所在部门"_s,
                                    u"职称"_s, u"出生日期"_s, u"籍贯"_s, u"身份证号"_s, u"错误原因"_s}));
    // Codes and identity numbers must come back with their leading zeros, 00123 and 0101, which
    // would be lost if the cells were written as numbers.
    EXPECT_EQ(rows[1].at(0), u"00123"_s);
    EXPECT_EQ(rows[1].at(9), u"“性别”不能为空"_s);
    EXPECT_EQ(rows[2].at(8), u"0101"_s);
    EXPECT_EQ(rows[2].at(9), u"所在部门“信贷部”不在部门管理中（可选择新建）"_s);

    // Saved again over the first file, it replaces it.
    const ImportPlan fewer = plan(u"员工档案"_s, kEmployeeHeader + u"00125,钱七,,未婚,营业部,柜员,,,\n"_s);
    saveRefusedRows(fewer, path);
    // The header and the single refused row of the second plan. Rows left over from the first save
    // would make it three.
    EXPECT_EQ(test::readWorkbook(path).size(), 2u);
    // Puts the two-row version back, as the reading below expects both rows.
    saveRefusedRows(planned, path);

    // Read again, the reason column is shown as unmatched and ignored.
    XlsxReader again(path);
    const ImportTable& table = *findImportTable(u"员工档案"_s);
    const ImportPlan replanned = planImport(again, table, DatabaseContents::read(connection, table), kCreate);
    // The added column matches nothing in the table, so it does no harm on the way back in.
    EXPECT_EQ(replanned.columns.unmatchedHeaders, QStringList{u"错误原因"_s});
    EXPECT_EQ(replanned.count(RowOutcome::Refused), 1); // 性别 is still empty
    // 00124 was refused only for its department, and kCreate now allows 信贷部 to be created.
    EXPECT_EQ(replanned.count(RowOutcome::Add), 1);
}

// Takes a large workbook all the way from reading through planning to writing, then looks closely
// at its last row, where a reader that stopped early or lost its place would show.
TEST_F(ImportFixture, AHundredThousandRowWorkbookIsImportedWhole) {
    // The reader's scale is the same on either engine; a server's many-row writes are checked above.
    if (db.engine() == test::Engine::Server)
        GTEST_SKIP() << "the workbook's reading at scale: checked on the file";
    QTemporaryDir dir;
    const QString path = dir.filePath(u"员工.xlsx"_s);
    test::makeEmployeesWorkbook(path, 100'000);
    XlsxReader reader(path);
    const ImportTable& table = *findImportTable(u"员工档案"_s);
    const ImportPlan planned = planImport(reader, table, DatabaseContents::read(connection, table), {});
    ASSERT_EQ(planned.rows.size(), 100'000u);
    // Checked before writing, so that a planning fault ends the test here and is not mistaken for
    // one of the writer.
    ASSERT_EQ(planned.count(RowOutcome::Add), 100'000);
    const std::optional<ImportResult> result = writePlan(connection, planned);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->added, 100'000);
    // The 100,000 imported rows and the seeded A001.
    EXPECT_EQ(db.scalar(u"SELECT COUNT(*) FROM 员工档案"_s), u"100001"_s);
    EXPECT_EQ(
        db.rows(u"SELECT 员工姓名, 性别, 出生日期, 身份证号, 电话号码, 进入公司时间, 家庭地址 FROM 员工档案 "
                u"WHERE 员工编号 = 'E0100000'"_s),
        (std::vector<QStringList>{{u"员工100000"_s, u"女"_s, u"1980-05-13 00:00:00"_s,
                                   u"110101198001010000"_s, u"00000100000"_s, u"2000-01-01 00:00:00"_s,
                                   u"北京市第100000号"_s}}));
}

} // namespace
