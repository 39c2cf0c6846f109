// quorrin-import run as a process on a real application folder.

#include "BackupChecksums.h"
#include "TestDatabase.h"
#include "Workbooks.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

using namespace quorrin;
using namespace Qt::StringLiterals;

namespace {

// What one run of the tool left behind. The exit code stays -1 unless the process ended normally.
struct ToolRun {
    int exitCode = -1;
    QString output;
    QString errors;
};

// Waits without a time limit, so a slow import is not cut off. A crash is reported as -1, which no
// test expects, and the two output streams stay apart so that a test can tell reports from errors.
ToolRun runImport(const QStringList& arguments) {
    QProcess tool;
    tool.start(QStringLiteral(QUORRIN_IMPORT_PATH), arguments);
    tool.waitForFinished(-1);
    return {tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1,
            QString::fromUtf8(tool.readAllStandardOutput()), QString::fromUtf8(tool.readAllStandardError())};
}

// Each test starts from a new database that knows only the department 营业部 and no employees, so
// employees() lists just what the tool wrote.
class ImportTool : public testing::Test {
protected:
    ImportTool() { db.exec(u"INSERT INTO 部门管理 VALUES ('营业部')"_s); }

    // Reuses one path, so a later call replaces the earlier file. It is closed on return, before
    // the tool starts to read it.
    QString csv(const QString& text) const {
        const QString path = db.applicationFolder() + u"/staff.csv"_s;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        return path;
    }
    QStringList backups() const {
        // A file's backup is its copy, a server's its dump.
        const QString pattern =
            db.engine() == test::Engine::File ? u"*数据库备份.mdb"_s : u"*数据库备份.dump"_s;
        // The pattern must match the whole name, so the checksum file, which ends in .mdb.sha256,
        // is not counted as a second backup.
        return QDir(db.applicationFolder()).entryList({pattern}, QDir::Files);
    }
    // The codes in the order in which they were added; an empty string when there are none.
    QString employees() const {
        QStringList codes;
        for (const QStringList& row : db.rows(u"SELECT 员工编号 FROM 员工档案 ORDER BY rowid"_s))
            codes << row.at(0);
        return codes.join(u',');
    }

    test::TestDatabase db;
};

// B001 can be added, B002 lacks 性别, and B003 needs the department 信贷部, which only --create-missing
// accepts. 备注栏 matches no column.
const QString kStaff = u"员工编号,性别,婚姻状况,所在部门,职称,备注栏\n"
                       u"B001,男,已婚,营业部,柜员,x\n"
                       u"B002,,已婚,营业部,柜员,y\n"
                       u"B003,女,未婚,信贷部,柜员,z\n"_s;

TEST_F(ImportTool, ADryRunReportsEveryRowAndWritesNothing) {
    const ToolRun run = runImport({db.applicationFolder(), csv(kStaff), u"--dry-run"_s});
    // The exit code is 1 when rows are refused, in a dry run too; 0 means that every row was
    // accepted, and 2 that the run failed.
    EXPECT_EQ(run.exitCode, 1) << run.errors.toStdString();
    EXPECT_EQ(run.output, u"未匹配的列（忽略）：备注栏\n"
                          u"第 2 行：新增\n"
                          u"第 3 行：错误：“性别”不能为空\n"
                          u"第 4 行：错误：所在部门“信贷部”不在部门管理中（可选择新建）\n"
                          u"预览，没有写入：将新增 1 行，更新 0 行，跳过 0 行，拒绝 2 行。\n"_s);
    EXPECT_EQ(employees(), QString());
    EXPECT_TRUE(backups().isEmpty());
}

TEST_F(ImportTool, ImportsAfterABackupAndSucceedsOnlyWhenEveryRowIsAccepted) {
    // The option makes B003 acceptable, but B002 still lacks 性别, so the code remains 1.
    const ToolRun partial = runImport({db.applicationFolder(), csv(kStaff), u"--create-missing"_s});
    EXPECT_EQ(partial.exitCode, 1) << partial.errors.toStdString();
    EXPECT_TRUE(partial.output.contains(u"第 4 行：新增（将新建部门“信贷部”）\n"_s))
        << partial.output.toStdString();
    EXPECT_TRUE(partial.output.contains(
        u"导入完成：新增 2 行，更新 0 行，跳过 0 行，拒绝 1 行。\n已新建部门：信贷部\n"_s));
    EXPECT_EQ(employees(), u"B001,B003"_s);
    // ASSERT, not EXPECT: the next line takes the first element of the list.
    ASSERT_EQ(backups().size(), 1);
    EXPECT_TRUE(partial.output.contains(u"备份文件："_s + db.applicationFolder() + u'/' + backups().at(0)));

    // Runs on the database that the first import left, where B001 exists and B004 does not. Both
    // rows are accepted, hence 0.
    const ToolRun again = runImport({db.applicationFolder(),
                                     csv(u"员工编号,性别,婚姻状况,所在部门,职称\n"
                                         u"B001,女,未婚,营业部,经理\nB004,男,已婚,营业部,柜员\n"_s),
                                     u"--update-existing"_s});
    EXPECT_EQ(again.exitCode, 0) << again.errors.toStdString();
    EXPECT_TRUE(again.output.contains(u"第 2 行：已存在（更新）\n第 3 行：新增\n"_s))
        << again.output.toStdString();
    // B001 was 男 and 柜员 before; both columns must have changed.
    EXPECT_EQ(db.scalar(u"SELECT 性别 || 职称 FROM 员工档案 WHERE 员工编号 = 'B001'"_s), u"女经理"_s);
}

// The backup the tool names is whole and checked, with its checksum beside it, before any row is written.
TEST_F(ImportTool, TheBackupBeforeTheImportCarriesAChecksumThatSha256sumAccepts) {
    QUORRIN_SKIP_UNLESS_FILE(db);
    const ToolRun run = runImport({db.applicationFolder(), csv(kStaff)});
    // 1 comes from the refused rows of kStaff; a failed backup would give 2.
    EXPECT_EQ(run.exitCode, 1) << run.errors.toStdString();
    ASSERT_EQ(backups().size(), 1);
    const test::Sha256SumCheck check = test::sha256sumCheck(db.applicationFolder() + u'/' + backups().at(0));
    EXPECT_TRUE(check.accepted) << check.output.toStdString();
}

TEST_F(ImportTool, WritesNothingWhenTheBackupCannotBeChecked) {
    QUORRIN_SKIP_UNLESS_FILE(db);
    test::blockChecksumsOfTheNextMinute(db.applicationFolder());
    const ToolRun run = runImport({db.applicationFolder(), csv(kStaff)});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.errors.startsWith(u"备份失败，没有导入任何行："_s)) << run.errors.toStdString();
    // A backup that failed must not be offered to the user as one to return to.
    EXPECT_FALSE(run.output.contains(u"备份文件："_s)) << run.output.toStdString();
    EXPECT_EQ(employees(), QString());
}

TEST_F(ImportTool, SavesTheRefusedRows) {
    const QString refused = db.applicationFolder() + u"/错误行.xlsx"_s;
    const ToolRun run =
        runImport({db.applicationFolder(), csv(kStaff), u"--dry-run"_s, u"--refused"_s, refused});
    // The refused rows are saved even though --dry-run leaves the database alone.
    EXPECT_EQ(run.exitCode, 1);
    const std::vector<QStringList> rows = test::readWorkbook(refused);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].at(0), u"B002"_s);
    EXPECT_EQ(rows[1].last(), u"“性别”不能为空"_s);
}

// One way to call the tool wrongly and the message it must give. The name becomes part of the
// test's name, so it may hold only letters, digits and underscores.
struct FailureCase {
    const char* name;
    QStringList arguments; // after the application folder; "FILE" stands for a CSV file
    QString message;
};

class ImportToolFailures : public ImportTool, public testing::WithParamInterface<FailureCase> {};

TEST_P(ImportToolFailures, ImportNothingAndSayWhy) {
    QStringList arguments{db.applicationFolder()};
    for (const QString& argument : GetParam().arguments)
        arguments << (argument == u"FILE" ? csv(u"员工编号,性别\nB001,男\n"_s) : argument);
    const ToolRun run = runImport(arguments);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.errors.contains(GetParam().message)) << run.errors.toStdString();
    EXPECT_EQ(employees(), QString());
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, ImportToolFailures,
    testing::Values(
        FailureCase{"MissingColumns", {u"FILE"_s}, u"文件缺少必需的列：婚姻状况、所在部门、职称。"_s},
        FailureCase{"NoFile", {}, u"需要程序文件夹和要导入的文件。"_s},
        FailureCase{"UnknownTable", {u"FILE"_s, u"--table"_s, u"管理用户"_s}, u"不能导入到表“管理用户”。"_s},
        FailureCase{"UnknownOption", {u"FILE"_s, u"--force"_s}, u"不认识的选项“--force”。"_s},
        FailureCase{"MissingWorkbook", {u"/nonexistent/a.xlsx"_s}, u"不能打开文件"_s}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// A plain TEST, because the ImportTool fixture would create a database.
TEST(ImportToolDatabase, AFolderWithoutDatabaseIsRefused) {
    QTemporaryDir empty;
    const ToolRun run = runImport({empty.path(), empty.filePath(u"a.csv"_s)});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.errors.contains(u"没有导入任何行"_s)) << run.errors.toStdString();
}

} // namespace
