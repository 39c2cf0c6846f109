/*
 * Runs the database backup inside an application fixture and checks three things: the message
 * shown, the files left in the application folder, and whether DbConn still works afterwards. Each
 * test that makes a backup builds its own AppFixture and calls runBackupAt with a fixed moment, so
 * the backup's path is known in advance. Results are read through a separate SQLite connection,
 * independent of the program's own. The failure tests put an obstacle in the way first and then
 * prove that the database can still be used or that a save is refused. The last tests call the
 * checksum and file copy functions directly, without the messages.
 */
#include "AppFixture.h"
#include "ChildControl.h"
#include "QueryTestSupport.h"
#include "backup/BackupChecksum.h"
#include "backup/DatabaseBackup.h"
#include "backup/InterruptedBackups.h"
#include "backup/OnlineBackup.h"
#include "data/DbError.h"
#include "data/Recordset.h"
#include "data/Source.h"
#include "evaluations/FrmQueryComment.h"
#include "kit/database/Database.h"
#include "kit/windowkit/DataGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sqlite3.h>
#include <stdexcept>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;
using namespace quorrin::app;
using quorrin::test::AppFixture;

namespace {

// Month, day, minute and second have one digit and the hour is past noon, so the expected name
// 20080305140709 shows both the zero padding and the 24-hour clock.
const QDateTime kMoment(QDate(2008, 3, 5), QTime(14, 7, 9));
const QString kBackupName = u"20080305140709数据库备份.mdb"_s;
const QString kChecksumName = kBackupName + u".sha256"_s;

// A connection of the test's own to any database file: to look into a backup, or to write beside the
// program as another window or program would.
class RawConnection {
public:
    // Opens without SQLITE_OPEN_CREATE, so a path with no file throws instead of yielding a new
    // empty database that a test could mistake for a backup.
    explicit RawConnection(const QString& path) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            // SQLite usually hands back a handle even when opening fails, and it must be closed;
            // closing null does nothing.
            sqlite3_close_v2(db);
            throw std::runtime_error("cannot open " + path.toStdString());
        }
        db_.reset(db);
        // Waits up to five seconds for a lock held by another connection before giving up with a
        // busy error.
        sqlite3_busy_timeout(db, 5000);
    }

    // Runs every statement in the text, so one call can both open a transaction and write in it.
    void exec(const QString& sql) const {
        if (sqlite3_exec(db_.get(), sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("test SQL failed: ") + sqlite3_errmsg(db_.get()));
    }

    // The first column of every row of a query.
    QStringList values(const QString& sql) const {
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(db_.get(), sql.toUtf8().constData(), -1, &raw, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("test query failed: ") + sqlite3_errmsg(db_.get()));
        // Finalizes the statement on every way out, before the connection it belongs to can be
        // closed.
        const std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> statement(raw, &sqlite3_finalize);
        QStringList result;
        while (sqlite3_step(raw) == SQLITE_ROW)
            result << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(raw, 0)));
        return result;
    }

private:
    struct Close {
        void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
    };
    std::unique_ptr<sqlite3, Close> db_;
};

// Ordering by rowid returns the rows in the order they were inserted, so tests can compare against
// plain lists.
const QString kDepartments = u"SELECT 部门名称 FROM 部门管理 ORDER BY rowid"_s;

// Inserts one row per name, so list order becomes rowid order. The INSERT names no columns and
// therefore fits only while the table has exactly one.
void addDepartments(const AppFixture& app, const QStringList& names) {
    for (const QString& name : names)
        app.db.exec(u"INSERT INTO 部门管理 VALUES ('%1')"_s.arg(name));
}

void runBackupAt(const QDateTime& moment) {
    DatabaseBackup backup;
    // The clock must be set before run, since the file name comes from the moment it returns.
    backup.setClock([moment] { return moment; });
    backup.run();
}

// Holds only for backups made at kMoment, because the name is fixed.
QString targetPath(const AppFixture& app) {
    return app.db.applicationFolder() + u'/' + kBackupName;
}

// The connection is a temporary, closed before the caller goes on, so it keeps no hold on the
// file. A missing file throws.
QStringList departmentsIn(const QString& path) {
    return RawConnection(path).values(kDepartments);
}

// What the application folder holds besides the database folder: backups, and nothing half-written.
QStringList backupFolderEntries(const AppFixture& app) {
    // Hidden entries are listed too, so a leftover with a leading dot would not go unnoticed. The
    // default sort is by name, which puts the backup before its checksum, whose name is the same
    // plus a suffix.
    QStringList entries =
        QDir(app.db.applicationFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    entries.removeAll(u"DateBase"_s);
    return entries;
}

// DbConn works: a recordset opens on it and a row added through it reaches the file.
void addDepartmentThroughDbConn(const QString& name) {
    // The order matters: addNew begins the row, setValue fills its first column and update saves
    // it. A refused save surfaces as a DbError, which the missing file test relies on.
    quorrin::data::Recordset departments;
    openOnDbConn(departments, quorrin::data::Source::table(u"部门管理"_s),
                 quorrin::data::LockType::Pessimistic);
    departments.addNew();
    departments.setValue(0, name);
    departments.update();
}

// Comparing with the whole Message checks path, title, icon and buttons at once.
Message successMessage(const AppFixture& app) {
    return {u"备份成功!备份的数据库位置为: "_s + targetPath(app), u"Quorrin"_s, MessageIcon::None,
            MessageButtons::Ok};
}

enum class Obstacle { FolderWithTheTargetName, ReadOnlyFolder };

} // namespace

// Lets Obstacle be used as a QTest data column. The macro has to stand outside any namespace,
// hence its place after the closing brace.
Q_DECLARE_METATYPE(Obstacle)

class BackupTest : public QObject {
    Q_OBJECT

private slots:
    void fileNameFromTheLocalTime_data() {
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QString>("name");
        QTest::newRow("afternoon") << kMoment << kBackupName;
        QTest::newRow("one-digit fields get a leading zero")
            << QDateTime(QDate(2009, 1, 2), QTime(0, 0, 5)) << u"20090102000005数据库备份.mdb"_s;
        QTest::newRow("hours on the 24-hour clock")
            << QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59)) << u"20231231235959数据库备份.mdb"_s;
    }
    void fileNameFromTheLocalTime() {
        QFETCH(QDateTime, moment);
        QFETCH(QString, name);
        QCOMPARE(DatabaseBackup::fileName(moment), name);
    }

    void copiesTheRowsAndSaysWhere() {
        AppFixture app;
        addDepartments(app, {u"营业部"_s, u"信贷部"_s});
        runBackupAt(kMoment);
        // Comparing the whole list also proves that nothing else was shown.
        QCOMPARE(app.messages.shown(), std::vector<Message>{successMessage(app)});
        QCOMPARE(departmentsIn(targetPath(app)), (QStringList{u"营业部"_s, u"信贷部"_s}));
        QCOMPARE(backupFolderEntries(app), (QStringList{kBackupName, kChecksumName}));
        QVERIFY(DbConn()->isOpen());
    }

    void secondBackupInTheSameSecondReplacesTheFirst() {
        AppFixture app;
        addDepartments(app, {u"营业部"_s});
        runBackupAt(kMoment);
        addDepartments(app, {u"信贷部"_s});
        // The same moment gives the same name, so this run meets the first backup and its
        // checksum; two rows in the copy show that the file was replaced, not kept.
        runBackupAt(kMoment);
        QCOMPARE(app.messages.shown(), (std::vector<Message>{successMessage(app), successMessage(app)}));
        QCOMPARE(departmentsIn(targetPath(app)), (QStringList{u"营业部"_s, u"信贷部"_s}));
        QCOMPARE(backupFolderEntries(app), (QStringList{kBackupName, kChecksumName}));
        // The checksum beside it is the replacing file's, in the form sha256sum reads.
        QFile backup(targetPath(app));
        QVERIFY(backup.open(QIODevice::ReadOnly));
        QFile checksum(targetPath(app) + u".sha256"_s);
        QVERIFY(checksum.open(QIODevice::ReadOnly));
        QCOMPARE(checksum.readAll(),
                 QCryptographicHash::hash(backup.readAll(), QCryptographicHash::Sha256).toHex() + "  " +
                     kBackupName.toUtf8() + '\n');
    }

    // The clean-up at start removes what an interrupted backup left, the staged copy and its journal
    // and a staged checksum; a finished backup keeps its checksum, without which it cannot be verified
    // or restored.
    void cleanUpAtStartKeepsEveryFinishedBackupsChecksum() {
        AppFixture app;
        runBackupAt(kMoment);
        const QString folder = app.db.applicationFolder();
        const QStringList leftovers{kBackupName + u".Ab12Cd"_s, kBackupName + u".Ab12Cd-journal"_s,
                                    kChecksumName + u".Ef34Gh"_s};
        // Opening for writing creates an empty file, and the temporary QFile closes it again at
        // the end of the statement.
        for (const QString& name : leftovers)
            QVERIFY(QFile(folder + u'/' + name).open(QIODevice::WriteOnly));

        QStringList removed = removeInterruptedBackups(folder);
        // Both lists are sorted because the order of removal is not part of what is tested.
        removed.sort();
        QStringList expected = leftovers;
        expected.sort();
        QCOMPARE(removed, expected);
        QCOMPARE(backupFolderEntries(app), (QStringList{kBackupName, kChecksumName}));
        QVERIFY(readChecksum(targetPath(app)).has_value());
    }

    void uncommittedRowsOfAnotherConnectionAreNotCopied() {
        AppFixture app;
        addDepartments(app, {u"营业部"_s});
        const RawConnection writer(app.db.filePath());
        // BEGIN IMMEDIATE takes the write lock at once and the transaction stays open across the
        // backup. The copy must therefore hold one row, while the database holds two after the
        // COMMIT.
        writer.exec(u"BEGIN IMMEDIATE; INSERT INTO 部门管理 VALUES ('未提交')"_s);
        runBackupAt(kMoment);
        writer.exec(u"COMMIT"_s);
        QCOMPARE(app.messages.shown(), std::vector<Message>{successMessage(app)});
        QCOMPARE(departmentsIn(targetPath(app)), QStringList{u"营业部"_s});
        QCOMPARE(departmentsIn(app.db.filePath()), (QStringList{u"营业部"_s, u"未提交"_s}));
    }

    void laterChangesGoToTheDatabaseOnly() {
        AppFixture app;
        addDepartments(app, {u"营业部"_s});
        runBackupAt(kMoment);
        // DbConn must still point at the database after a backup; were it left on the copy, this
        // row would land there.
        addDepartmentThroughDbConn(u"信贷部"_s);
        QCOMPARE(departmentsIn(targetPath(app)), QStringList{u"营业部"_s});
        QCOMPARE(departmentsIn(app.db.filePath()), (QStringList{u"营业部"_s, u"信贷部"_s}));
    }

    void failedCopyLeavesNoBackupAndDbConnWorking_data() {
        QTest::addColumn<Obstacle>("obstacle");
        QTest::addColumn<QStringList>("entries");
        // The obstructing folder itself stays, so its name is the one entry expected; in the other
        // case the folder ends up empty.
        QTest::newRow("a folder has the target's name")
            << Obstacle::FolderWithTheTargetName << QStringList{kBackupName};
        QTest::newRow("application folder not writable") << Obstacle::ReadOnlyFolder << QStringList{};
    }
    void failedCopyLeavesNoBackupAndDbConnWorking() {
        QFETCH(Obstacle, obstacle);
        QFETCH(QStringList, entries);
        AppFixture app;
        addDepartments(app, {u"营业部"_s});
        QFile folder(app.db.applicationFolder());
        // Read before anything changes, so that the original permissions can be put back.
        const QFile::Permissions writable = folder.permissions();
        if (obstacle == Obstacle::FolderWithTheTargetName) {
            QVERIFY(QDir(app.db.applicationFolder()).mkdir(kBackupName));
        } else {
            if (geteuid() == 0)
                QSKIP("permission bits do not stop root from writing");
            // Read and execute without write: the folder can be listed and entered, but no file
            // can be created in it.
            QVERIFY(folder.setPermissions(QFile::ReadOwner | QFile::ExeOwner));
        }
        runBackupAt(kMoment);
        // Restored before the first check, because a failing QCOMPARE returns at once and would
        // leave the folder read-only.
        folder.setPermissions(writable);

        QCOMPARE(app.messages.shown().size(), std::size_t(1));
        const Message shown = app.messages.last();
        // Only the beginning is compared, since the reason after the colon differs between the two
        // obstacles.
        QVERIFY2(shown.text.startsWith(u"备份失败，没有生成备份文件："_s), qPrintable(shown.text));
        QCOMPARE(shown.title, u"Quorrin"_s);
        QCOMPARE(shown.icon, MessageIcon::Error);
        QCOMPARE(backupFolderEntries(app), entries);
        // isFile tells a backup from the folder that carries the same name in the first case.
        QVERIFY(!QFileInfo(targetPath(app)).isFile());
        addDepartmentThroughDbConn(u"信贷部"_s);
        QCOMPARE(departmentsIn(app.db.filePath()), (QStringList{u"营业部"_s, u"信贷部"_s}));
    }

    // A copy that fails the integrity check is no backup: it is not kept, and the message says why.
    void aCopyFailingTheIntegrityCheckIsNotKept() {
        AppFixture app;
        addDepartments(app, {u"营业部"_s});
        app.db.addRowBreakingATableRule();
        runBackupAt(kMoment);
        QCOMPARE(app.messages.shown().size(), std::size_t(1));
        QCOMPARE(app.messages.last().text, u"备份失败，没有生成备份文件：备份的副本没有通过完整性检查。"_s);
        QCOMPARE(app.messages.last().icon, MessageIcon::Error);
        QCOMPARE(backupFolderEntries(app), QStringList());
        addDepartmentThroughDbConn(u"信贷部"_s);
        QCOMPARE(departmentsIn(app.db.filePath()), (QStringList{u"营业部"_s, u"信贷部"_s}));
    }

    // The file is gone while the program runs: the backup says so, and the program goes on with the
    // file it has open.
    void aMissingDatabaseFileIsReportedAndTheProgramGoesOn() {
        AppFixture app;
        addDepartments(app, {u"营业部"_s});
        // On Unix a removed file lives on for whoever has it open, so DbConn stays open although
        // the path is gone.
        QVERIFY(QFile::remove(app.db.filePath()));
        runBackupAt(kMoment);
        QCOMPARE(app.messages.shown().size(), std::size_t(1));
        QVERIFY2(app.messages.last().text.startsWith(u"备份失败，没有生成备份文件："_s),
                 qPrintable(app.messages.last().text));
        // No exit code recorded means the failed backup did not end the program.
        QVERIFY(app.programEnd.exitCodes().empty());
        QCOMPARE(backupFolderEntries(app), QStringList());
        QVERIFY(DbConn()->isOpen());
        // The program goes on; a save into the file that is gone is refused, not reported as done.
        try {
            addDepartmentThroughDbConn(u"信贷部"_s);
            QFAIL("a save into a deleted file was taken");
        } catch (const quorrin::data::DbError& error) {
            QCOMPARE(error.number(), quorrin::data::ErrorNumber::FileReplaced);
        }
    }

    // DbConn found closed is opened again; when the file is missing that is reported, the program goes
    // on, and a later backup, once the file is back, opens it.
    void aClosedDbConnIsOpenedAgainOnceTheFileIsBack() {
        AppFixture app;
        DbConn()->close();
        const QString moved = app.db.filePath() + u".moved"_s;
        QVERIFY(QFile::rename(app.db.filePath(), moved));
        runBackupAt(kMoment);
        // The run shows two messages, and the one about reopening the database comes last.
        QCOMPARE(app.messages.shown().size(), std::size_t(2));
        QVERIFY2(app.messages.last().text.startsWith(u"无法重新打开数据库："_s),
                 qPrintable(app.messages.last().text));
        QVERIFY(app.messages.last().text.contains(app.db.filePath()));
        QVERIFY(!DbConn()->isOpen());
        QVERIFY(app.programEnd.exitCodes().empty());

        QVERIFY(QFile::rename(moved, app.db.filePath()));
        // Nothing in the test reopens DbConn; this run has to do it, and the row added afterwards
        // proves that it did.
        runBackupAt(kMoment);
        QCOMPARE(app.messages.last(), successMessage(app));
        addDepartmentThroughDbConn(u"信贷部"_s);
        QCOMPARE(departmentsIn(app.db.filePath()), QStringList{u"信贷部"_s});
    }

    // An open query window keeps what it shows, and prints it.
    void aQueryWindowKeepsItsRowsAndPrintsThem() {
        AppFixture app;
        app.db.exec(
            u"INSERT INTO 员工评价 VALUES ('E1', '张三', '营业部', '2024-03-01 09:30:00', '满意', '在岗', "
            "'良', '熟练', '', '一级', 4), ('E2', '李四', '营业部', '2024-03-02 09:30:00', '满意', "
            "'在岗', '良', '熟练', '', '二级', 8)"_s);
        quorrin::test::WorkbookRecorder workbooks;
        quorrin::evaluations::FrmQueryComment window;
        window.showIn(app.mdiArea());
        // Filtering by code E2 leaves one of the two rows, so a grid that was reloaded without the
        // filter would differ from the snapshot.
        quorrin::test::child<QCheckBox>(&window, "ChkCode")->setChecked(true);
        quorrin::test::child<QComboBox>(&window, "CmbCode")->setEditText(u"E2"_s);
        quorrin::test::child<QPushButton>(&window, "CmdQuery")->click();
        const auto& grid = *quorrin::test::child<DataGrid>(&window, "VSDataComment");
        // Taken before the backup, to be compared with the grid after it.
        const quorrin::test::Sheet shown = quorrin::test::shownSheet(grid);
        QCOMPARE(quorrin::test::shownColumn(grid, u"员工编号"_s), QStringList{u"E2"_s});

        runBackupAt(kMoment);
        QCOMPARE(app.messages.shown(), std::vector<Message>{successMessage(app)});
        QCOMPARE(quorrin::test::shownSheet(grid), shown);
        quorrin::test::child<QPushButton>(&window, "cmdExcel")->click();
        QCOMPARE(workbooks.opened().size(), 1);
        QCOMPARE(workbooks.lastSheet(), quorrin::test::exportedFormOf(grid));
        // Still only the backup's message: the export added none.
        QCOMPARE(app.messages.shown().size(), std::size_t(1));
    }

    // The file's digest as sha256sum gives it, for files shorter and longer than one read, and the
    // progress up to the file's size.
    void checksumOfAFile_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("three bytes") << QByteArray("abc");
        QTest::newRow("a chunk and a little more") << QByteArray((1 << 20) + 3, 'q');
        QByteArray mixed;
        // The pattern repeats every 251 bytes, which does not divide 1 << 20. The second block of
        // that size starts with 39 where the first starts with 0, so blocks swapped or read twice
        // would change the digest.
        for (int i = 0; i < 3 * (1 << 20) + 17; ++i)
            mixed.append(char(i * 7 % 251));
        QTest::newRow("several chunks of mixed bytes") << mixed;
    }
    void checksumOfAFile() {
        QFETCH(QByteArray, bytes);
        const QTemporaryDir folder;
        const QString path = folder.filePath(u"file.mdb"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
        // Closing flushes the buffered bytes, so the checksum reads the complete file.
        file.close();
        // Starting at -1 lets a first report of 0 bytes count as progress.
        qint64 lastDone = -1, lastTotal = -1;
        const QByteArray digest = sha256OfFile(path, [&](qint64 done, qint64 total) {
            // Each report must be strictly higher than the one before. On failure QVERIFY leaves
            // only the lambda, but the test is still marked as failed.
            QVERIFY(done > lastDone);
            lastDone = done;
            lastTotal = total;
        });
        QCOMPARE(digest, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
        // A published digest, so one row does not depend on Qt's own hash for the expected value.
        if (bytes == "abc")
            QCOMPARE(digest, QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
        // For an empty file nothing is required of the progress reports.
        if (!bytes.isEmpty())
            QCOMPARE(std::make_pair(lastDone, lastTotal),
                     std::make_pair(qint64(bytes.size()), qint64(bytes.size())));
    }

    void aMissingFileHasNoChecksum() {
        const QTemporaryDir folder;
        QVERIFY_THROWS_EXCEPTION(quorrin::data::DbError, sha256OfFile(folder.filePath(u"missing.mdb"_s)));
    }

    void copyReportsProgressStepByStep() {
        AppFixture app;
        // Pads the numbers 1 to 200 to 200 digits each, about 40,000 bytes, so that the copy takes
        // more than a few steps.
        app.db.exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
                    "INSERT INTO 部门管理 SELECT printf('%0200d', i) FROM n"_s);
        const QString copyPath = app.db.applicationFolder() + u"/copy.mdb"_s;
        std::vector<std::pair<int, int>> steps;
        copyDatabaseFile(
            app.db.filePath(), copyPath,
            [&steps](int copied, int total) { steps.emplace_back(copied, total); }, 1);
        const int total = steps.back().second;
        QVERIFY2(total > 5, "the database should span several pages");
        QCOMPARE(steps.back(), std::make_pair(total, total));
        // Equal neighbours are allowed here; the count may pause but must not go back.
        for (std::size_t i = 1; i < steps.size(); ++i)
            QVERIFY(steps[i].first >= steps[i - 1].first);
        // With a last argument of 1, at least one report is expected for each unit of the total.
        QVERIFY(steps.size() >= std::size_t(total));
        QCOMPARE(departmentsIn(copyPath).size(), 200);
    }
};

// Runs every private slot as a test, with the _data slots supplying rows to their namesakes.
// Because the Q_OBJECT class lives in a .cpp file, moc's output has to be included after it.
QTEST_MAIN(BackupTest)
#include "BackupTest.moc"
