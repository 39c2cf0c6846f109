// quorrin-backup as an administrator runs it: a process on a real application folder, its output and
// exit code read back, the files checked by the test's own readers.

#include "TestDatabase.h"
#include "ToolProcess.h"
#include "backup/BackupCatalog.h"
#include "backup/BackupCheck.h"
#include "kit/database/RunningCopyLock.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace quorrin::app;
using quorrin::test::TestDatabase;

namespace {

using quorrin::test::ToolRun;

// Runs the tool with standard input from a pipe (not a terminal) that holds `input`.
ToolRun runTool(const QStringList& arguments, const QByteArray& input = {}) {
    // The tool gets no terminal here, so it cannot ask anything. A process that fails to start or
    // finish aborts the whole test program through qFatal, since there would be no ToolRun to
    // check.
    QProcess process;
    process.start(QStringLiteral(QUORRIN_BACKUP_PATH), arguments);
    if (!process.waitForStarted())
        qFatal("quorrin-backup did not start");
    process.write(input);
    // Closing the channel gives the tool an end of input after `input`. Without it, a tool that
    // reads standard input could wait until the time limit.
    process.closeWriteChannel();
    if (!process.waitForFinished(120000))
        qFatal("quorrin-backup did not finish");
    // A crashed process has no meaningful exit code. It is reported as -1, which equals none of
    // the codes expected below (0 to 5).
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// The inner query passes the rows on in rowid order, so the names come back in the order of
// insertion, for example 营业部,信贷部.
const QString kDepartments =
    u"SELECT group_concat(部门名称, ',') FROM (SELECT 部门名称 FROM 部门管理 ORDER BY rowid)"_s;

// Gives an empty name when the folder holds no backup or several, so a test that expects exactly
// one does not silently work with an arbitrary one.
QString onlyBackupName(const TestDatabase& db) {
    const std::vector<BackupEntry> backups = listBackups(db.applicationFolder());
    return backups.size() == 1 ? backups.front().name : QString();
}

} // namespace

// Each test has its own TestDatabase and passes its folder as the tool's first argument, followed
// by the command, the backup's name and --yes. The exit codes checked are 0 for success, 1 for
// wrong usage, 2 for a refusal, 3 while the program runs, 4 for a damaged backup and 5 without
// confirmation.
class BackupToolTest : public QObject {
    Q_OBJECT

private slots:
    // The single department row marks the state of the database: 营业部 is what the backup holds, 信贷部
    // is what replaces it afterwards. Reading the row after each restore attempt shows whether the
    // data was touched.
    void backupListVerifyRestore() {
        TestDatabase db;
        db.exec(u"INSERT INTO 部门管理 VALUES ('营业部')"_s);
        const ToolRun backup = runTool({db.applicationFolder(), u"backup"_s});
        QCOMPARE(backup.exitCode, 0);
        const QString name = onlyBackupName(db);
        QVERIFY2(backup.output.startsWith(u"备份成功!备份的数据库位置为: "_s), qPrintable(backup.output));
        // A backup is two files, the database copy and its checksum beside it.
        QVERIFY(QFileInfo::exists(db.applicationFolder() + u'/' + name + u".sha256"_s));
        QCOMPARE(checkBackup(db.applicationFolder() + u'/' + name).state, BackupState::Verified);

        const ToolRun list = runTool({db.applicationFolder(), u"list"_s});
        QCOMPARE(list.exitCode, 0);
        QVERIFY2(list.output.contains(name) && list.output.contains(u"部门管理 1 行"_s),
                 qPrintable(list.output));
        QCOMPARE(runTool({db.applicationFolder(), u"verify"_s, name}).exitCode, 0);

        db.exec(u"DELETE FROM 部门管理; INSERT INTO 部门管理 VALUES ('信贷部')"_s);
        // Standard input is an empty pipe and --yes is missing, so nobody confirms. The tool must
        // name the option and leave 信贷部 in place.
        const ToolRun unconfirmed = runTool({db.applicationFolder(), u"restore"_s, name});
        QCOMPARE(unconfirmed.exitCode, 5);
        QVERIFY2(unconfirmed.errors.contains(u"--yes"_s), qPrintable(unconfirmed.errors));
        QCOMPARE(db.scalar(kDepartments), u"信贷部"_s);

        const ToolRun restored = runTool({db.applicationFolder(), u"restore"_s, name, u"--yes"_s});
        QCOMPARE(restored.exitCode, 0);
        QVERIFY2(restored.output.contains(u"已用备份"_s), qPrintable(restored.output));
        QCOMPARE(db.scalar(kDepartments), u"营业部"_s);
        QCOMPARE(listBackups(db.applicationFolder()).size(),
                 std::size_t(2)); // with the one before the restore
        // The mask drops Qt's owner bits (0x7000) and keeps those for user, group and others. The
        // restored database must be open to its user alone, with nothing for group or others.
        QCOMPARE(QFileInfo(db.filePath()).permissions() & 0x0FFF, QFile::ReadUser | QFile::WriteUser);
    }

    // On a terminal the tool asks, naming the backup's time and rows; only a yes restores.
    void restoreAsksOnATerminal_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("departments");
        QTest::newRow("y") << QByteArray("y") << 0 << u"营业部"_s;
        QTest::newRow("n") << QByteArray("n") << 5 << u"信贷部"_s;
        // An empty answer must count as a no, so the row written after the backup stays.
        QTest::newRow("Enter alone") << QByteArray() << 5 << u"信贷部"_s;
    }
    void restoreAsksOnATerminal() {
        QFETCH(QByteArray, answer);
        QFETCH(int, exitCode);
        QFETCH(QString, departments);
        TestDatabase db;
        db.exec(u"INSERT INTO 部门管理 VALUES ('营业部')"_s);
        QCOMPARE(runTool({db.applicationFolder(), u"backup"_s}).exitCode, 0);
        const QString name = onlyBackupName(db);
        db.exec(u"DELETE FROM 部门管理; INSERT INTO 部门管理 VALUES ('信贷部')"_s);
        // Without --yes the answer decides, and the tool asks only on a terminal, so runTool with
        // its pipe would not do here.
        const quorrin::test::ToolRun run = quorrin::test::runOnTerminal(
            QUORRIN_BACKUP_PATH, {db.applicationFolder(), u"restore"_s, name}, {answer});
        QCOMPARE(run.exitCode, exitCode);
        // The row count belongs to the question, so it must appear whatever the answer is.
        QVERIFY2(run.output.contains(u"部门管理 1 行"_s), qPrintable(run.output));
        QCOMPARE(db.scalar(kDepartments), departments);
    }

    // The rows leave out the application folder, because its path is known only once refusals()
    // has created the database.
    void refusals_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("said");
        QTest::newRow("no command") << QStringList{} << 1 << u"用法"_s;
        QTest::newRow("unknown command") << QStringList{u"copy"_s} << 1 << u"用法"_s;
        // verify takes a name, not a path, so a path gets the same reply as an unknown backup.
        QTest::newRow("a path, not a backup's name")
            << QStringList{u"verify"_s, u"../DateBase/DateBase.mdb"_s} << 2 << u"没有名为"_s;
        // With --yes given, the missing backup must be the reason for the refusal: code 2, not the
        // 5 of a missing confirmation.
        QTest::newRow("no such backup")
            << QStringList{u"restore"_s, u"20200101000000数据库备份.mdb"_s, u"--yes"_s} << 2 << u"没有名为"_s;
    }
    void refusals() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, said);
        TestDatabase db;
        // An empty list is passed on without the folder, so "no command" is a call with no
        // arguments at all.
        const ToolRun run =
            runTool(arguments.isEmpty() ? QStringList{} : QStringList{db.applicationFolder()} + arguments);
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.errors.contains(said), qPrintable(run.errors));
    }

    void aDamagedBackupFailsItsCheck() {
        TestDatabase db;
        // An ASCII name can be found in the file as plain bytes.
        db.exec(u"INSERT INTO 部门管理 VALUES ('BranchOffice')"_s);
        QCOMPARE(runTool({db.applicationFolder(), u"backup"_s}).exitCode, 0);
        const QString name = onlyBackupName(db);
        QFile file(db.applicationFolder() + u'/' + name);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        // One changed letter turns the name into CranchOffice. The file keeps its length, so the
        // damage lies in the content alone, and the message must name SHA-256 as what found it.
        bytes[bytes.indexOf("BranchOffice")] = 'C';
        QVERIFY(file.seek(0));
        file.write(bytes);
        file.close();
        const ToolRun verify = runTool({db.applicationFolder(), u"verify"_s, name});
        QCOMPARE(verify.exitCode, 4);
        QVERIFY2(verify.errors.contains(u"损坏"_s) && verify.errors.contains(u"SHA-256"_s),
                 qPrintable(verify.errors));
        // The damaged file gives code 4 when verified but 2 when a restore is refused over it.
        // Even with --yes the database keeps its row.
        const ToolRun restore = runTool({db.applicationFolder(), u"restore"_s, name, u"--yes"_s});
        QCOMPARE(restore.exitCode, 2);
        QCOMPARE(db.scalar(kDepartments), u"BranchOffice"_s);
    }

    // The folder's program works on a server: its database file is not the data.
    void backupAndRestoreRefuseAFolderThatUsesAServer() {
        TestDatabase db;
        // The backup has to be made before the setting is written, as the tool refuses to make one
        // afterwards.
        QCOMPARE(runTool({db.applicationFolder(), u"backup"_s}).exitCode, 0);
        const QString name = onlyBackupName(db);
        QFile setting(db.applicationFolder() + u"/quorrin.conf"_s);
        QVERIFY(setting.open(QIODevice::WriteOnly));
        setting.write("server = host=db1 dbname=quorrin\n");
        setting.close();
        for (const QStringList& arguments :
             {QStringList{u"backup"_s}, QStringList{u"restore"_s, name, u"--yes"_s}}) {
            const ToolRun run = runTool(QStringList{db.applicationFolder()} + arguments);
            QCOMPARE(run.exitCode, 2);
            QVERIFY2(run.errors.contains(u"PostgreSQL 服务器"_s), qPrintable(run.errors));
        }
        // Still the one backup from the start: neither refused command left a file. Listing stays
        // allowed, because it only concerns the folder.
        QCOMPARE(listBackups(db.applicationFolder()).size(), std::size_t(1));
        QCOMPARE(runTool({db.applicationFolder(), u"list"_s}).exitCode, 0);
    }

    void restoreRefusesWhileTheProgramRuns() {
        TestDatabase db;
        db.exec(u"INSERT INTO 部门管理 VALUES ('营业部')"_s);
        QCOMPARE(runTool({db.applicationFolder(), u"backup"_s}).exitCode, 0);
        const QString name = onlyBackupName(db);
        db.exec(u"INSERT INTO 部门管理 VALUES ('信贷部')"_s);
        // Held by this process until the end of the test, so the tool, a process of its own, finds
        // the lock taken.
        const RunningCopyLock program(db.filePath()); // as the running program holds it
        QCOMPARE(program.state(), RunningCopyLock::State::Held);
        const ToolRun restore = runTool({db.applicationFolder(), u"restore"_s, name, u"--yes"_s});
        QCOMPARE(restore.exitCode, 3);
        QVERIFY2(restore.errors.contains(u"请先退出程序"_s), qPrintable(restore.errors));
        QCOMPARE(db.scalar(kDepartments), u"营业部,信贷部"_s);
        // The refusal comes before the backup that a restore makes first, so the count stays at 1.
        QCOMPARE(listBackups(db.applicationFolder()).size(), std::size_t(1));
    }
};

QTEST_MAIN(BackupToolTest)
#include "BackupToolTest.moc"
