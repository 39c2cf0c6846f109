// The window 备份管理 and what it is made of: listing, the full check, restore, retention and the
// settings, on real files in a temporary application folder.

#include "AppFixture.h"
#include "ChildControl.h"
#include "SmallDisk.h"
#include "StatementLog.h"
#include "backup/AdministratorDialog.h"
#include "backup/AutomaticBackup.h"
#include "backup/BackupCatalog.h"
#include "backup/BackupCheck.h"
#include "backup/BackupChecksum.h"
#include "backup/BackupRetention.h"
#include "backup/BackupSettings.h"
#include "backup/CheckedBackup.h"
#include "backup/DatabaseBackup.h"
#include "backup/FrmBackupManager.h"
#include "backup/InterruptedRestores.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/TextColumn.h"
#include "kit/database/Database.h"
#include "passwords/PasswordHash.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSemaphore>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <functional>
#include <memory>
#include <sqlite3.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace quorrin::app;
using quorrin::test::AppFixture;
using quorrin::test::child;

namespace {

// The two moments lie on different days. Backups are named after kMoment and kLater, and the
// manager window's clock stands at kLater, so the copy made before a restore gets a name the tests
// can predict.
const QDateTime kMoment(QDate(2008, 3, 5), QTime(14, 7, 9));
const QDateTime kLater(QDate(2008, 3, 6), QTime(9, 0, 0));
// The inner query fixes the order by rowid, so the names are joined in the order they were
// inserted.
const QString kDepartments =
    u"SELECT group_concat(部门名称, ',') FROM (SELECT 部门名称 FROM 部门管理 ORDER BY rowid)"_s;

void addAccount(const AppFixture& app, const QString& name, const QString& password,
                const QString& privilege) {
    app.db.exec(u"INSERT INTO 管理用户 VALUES ('%1', '%2', '%3')"_s.arg(
        name, quorrin::accounts::PasswordHash::hash(password), privilege));
}

// The moment goes only into the file name; the content is the database as it is at the time of the
// call. Tests therefore call this between two changes to get a backup that differs from the
// current data.
QString backUpAt(const AppFixture& app, const QDateTime& moment) {
    const QString path = app.db.applicationFolder() + u'/' + DatabaseBackup::fileName(moment);
    makeCheckedBackup(app.db.filePath(), path, [](int, int) {});
    return path;
}

// The departments in any database file, read through a connection of the test's own.
QString departmentsIn(const QString& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    // sqlite3_open_v2 usually gives back a handle even when it fails, and that handle has to be
    // closed too. A failed open is not checked here: preparing the statement then fails and gives
    // the text for an unreadable file, which differs from the empty string of a table without
    // rows.
    const std::unique_ptr<sqlite3, decltype(&sqlite3_close_v2)> owner(db, &sqlite3_close_v2);
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, kDepartments.toUtf8().constData(), -1, &raw, nullptr) != SQLITE_OK)
        return u"（无法读取）"_s;
    // Declared after the connection's owner, so the statement is finalized before the connection
    // is closed.
    const std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> statement(raw, &sqlite3_finalize);
    return sqlite3_step(raw) == SQLITE_ROW
               ? QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(raw, 0)))
               : QString();
}

// Changes one byte of a department's name inside the file: the pages stay well-formed, so SQLite's
// integrity check passes, and only the checksum can tell.
// Every copy of the name, the row's and its unique index's alike, so that the file stays consistent
// and only the checksum can tell.
void flipByteOfName(const QString& path, const QByteArray& name) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    qsizetype at = bytes.indexOf(name);
    QVERIFY2(at >= 0, "the name should be in the file");
    // A changed copy no longer matches, and the search goes on one byte further. Flipping the
    // lowest bit turns the B of BranchOffice, 0x42, into C, 0x43, so the length stays the same and
    // the name becomes CranchOffice.
    for (; at >= 0; at = bytes.indexOf(name, at + 1))
        bytes[at] = char(bytes[at] ^ 0x01);
    QVERIFY(file.seek(0));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Answers the administrator dialog once it is shown: types the name and password key by key and
// presses 确定 (or 取消).
void answerAdministratorDialog(const QString& name, const QString& password, bool accept = true) {
    // The click that opens the dialog does not return until the dialog is closed, so the answer
    // has to be scheduled before that click. The timer fires once events are processed; if no
    // administrator dialog is active yet, it schedules itself again. The values are captured by
    // copy because the calling function has returned by then.
    QTimer::singleShot(0, qApp, [=] {
        auto* dialog = qobject_cast<AdministratorDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            answerAdministratorDialog(name, password, accept);
            return;
        }
        QTest::keyClicks(child<QLineEdit>(dialog, "TxtUserName"), name);
        QTest::keyClick(child<QLineEdit>(dialog, "TxtUserName"), Qt::Key_Tab);
        QTest::keyClicks(child<QLineEdit>(dialog, "TxtPassword"), password);
        child<QPushButton>(dialog, accept ? "CmdOK" : "CmdCancel")->click();
    });
}

mode_t modeOf(const QString& path) {
    struct stat info {};
    // Keeps only the permission bits, without the file type. A file that cannot be read for its
    // status gives -1, which equals no real mode, so a comparison with 0600 fails.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 0777 : mode_t(-1);
}

// Temporary copies left beside the database ("DateBase.mdb.XXXXXX"): a restore must leave none.
QStringList stagedFilesIn(const QString& folder) {
    // The pattern needs a dot and a suffix after the database's name, so the database itself is
    // not listed. Hidden files are included so that none is overlooked.
    return QDir(folder).entryList({u"DateBase.mdb.*"_s}, QDir::Files | QDir::Hidden);
}

struct WindowsRecord {
    int closed = 0;
    int shown = 0;
};

// Opens the backup manager in the fixture's MDI area and counts how often a restore asks for the
// windows to be closed and shown again. The callbacks hold this object's address, so it must stay
// where it is while the window can use them. The fixture has to be declared before it, since the
// window lives in the fixture's MDI area.
class ManagerWindow {
public:
    // `closing` runs where the shell would close the windows.
    explicit ManagerWindow(AppFixture& app, std::function<void()> closing = {})
        : window_(new FrmBackupManager(ProgramWindows{[this, closing] {
                                                          ++record.closed;
                                                          if (closing)
                                                              closing();
                                                      },
                                                      [this] { ++record.shown; }})) {
        // A fixed clock makes the name of the copy made before a restore known in advance.
        window_->setClock([] { return kLater; });
        window_->showIn(app.mdiArea());
    }
    FrmBackupManager& operator*() const { return *window_; }
    FrmBackupManager* operator->() const { return window_; }
    void click(const char* button) const { child<QPushButton>(window_, button)->click(); }
    QString state(int row) const {
        return window_->backups()
            .data(window_->backups().index(row, BackupListModel::kStateColumn))
            .toString();
    }

    WindowsRecord record;

private:
    FrmBackupManager* window_; // the MDI area owns it
};

enum class Credentials { Administrator, WrongPassword, Guest, Cancelled };

} // namespace

// Lets Qt Test keep the enumeration in a data column and fetch it again. The macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(Credentials)

class BackupManagerTest : public QObject {
    Q_OBJECT

private slots:
    void listsBackupsNewestFirstWithTheirRows() {
        AppFixture app;
        app.db.exec(u"INSERT INTO 部门管理 VALUES ('营业部')"_s);
        // Made before the two posts are inserted, so the older backup must show 0 rows in that
        // column and the newer one 2. This shows that the counts come from each backup and not
        // from the current database.
        backUpAt(app, kMoment);
        app.db.exec(u"INSERT INTO 员工职务 VALUES ('柜员'), ('主任')"_s);
        backUpAt(app, kLater);
        // The extension matches but the name is not that of a backup, so the list must still have
        // two rows.
        QFile(app.db.applicationFolder() + u"/笔记.mdb"_s).open(QIODevice::WriteOnly); // not a backup
        ManagerWindow window(app);
        // Watches the model for the rest of the test, including the change of state after the
        // check, and reports any break of the rules for Qt item models as a test failure.
        QAbstractItemModelTester tester(&window->backups(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        const BackupListModel& model = window->backups();
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.data(model.index(0, 0)).toString(), u"2008-03-06 09:00:00"_s);
        QCOMPARE(model.headerData(4, Qt::Horizontal).toString(), u"员工评价"_s);
        QCOMPARE(model.data(model.index(0, 5)).toString(), u"1"_s); // 部门管理
        QCOMPARE(model.data(model.index(0, 6)).toString(), u"2"_s); // 员工职务
        QCOMPARE(model.data(model.index(1, 6)).toString(), u"0"_s);
        QCOMPARE(window.state(0), u"未校验"_s);
        // The test selects no row, and the check still applies to row 0, the newest backup.
        window.click("CmdVerify");
        QCOMPARE(window.state(0), u"已校验"_s);
        QCOMPARE(app.messages.last().icon, MessageIcon::Information);
    }

    // After the last page is copied the copy is still synced, checked and digested, seconds on a big
    // file: the caller keeps hearing of progress meanwhile (with no amount known), so that a progress
    // dialog on the UI thread keeps the windows painted, and the backup is whole when it returns.
    void aCheckedBackupReportsProgressWhileTheCopyIsChecked() {
        AppFixture app;
        app.db.exec(u"INSERT INTO 部门管理 VALUES ('营业部')"_s);
        const QString path = app.db.applicationFolder() + u'/' + DatabaseBackup::fileName(kMoment);
        QList<QPair<int, int>> reports;
        QElapsedTimer took;
        took.start();
        makeCheckedBackup(app.db.filePath(), path, [&reports](int done, int total) {
            // Progress has to arrive on the UI thread, because a dialog may be updated straight
            // from this callback.
            QCOMPARE(QThread::currentThread(), QCoreApplication::instance()->thread());
            reports << qMakePair(done, total);
        });
        // One report a pause, not one for every look at a part that has ended: a dialog told without
        // pause would keep the UI thread busy while the sync and the digest need the cores.
        const auto unknownAmount = reports.count(qMakePair(0, 0));
        // Allows one report for every 50 ms and three more: a run of one second may give at most
        // 1000 / 50 + 3 = 23 reports without an amount. The limit follows the time taken, so a
        // slow machine does not fail the test.
        QVERIFY2(unknownAmount <= took.elapsed() / 50 + 3, qPrintable(QString::number(unknownAmount)));

        // Searches from the end for the last report in which all pages are done. If it were the
        // very last report, the iterator would equal crbegin() and nothing would have been told
        // during the checks that follow the copying.
        const auto lastPage =
            std::find_if(reports.crbegin(), reports.crend(), [](const QPair<int, int>& report) {
                return report.second > 0 && report.first == report.second;
            });
        QVERIFY(lastPage != reports.crend());
        QVERIFY(lastPage != reports.crbegin()); // something was told after it
        QCOMPARE(reports.last(), qMakePair(0, 0));
        QCOMPARE(checkBackup(path).state, BackupState::Verified);
        QCOMPARE(departmentsIn(path), u"营业部"_s);
    }

    void restoreRoundTrip() {
        AppFixture app;
        addAccount(app, u"admin"_s, u"secret1"_s, u"Administrators"_s);
        app.db.exec(u"INSERT INTO 部门管理 VALUES ('营业部')"_s);
        const QString backup = backUpAt(app, kMoment);
        // Leaves the database with a department that the backup does not have, and without the one
        // it has. The restored file and the copy made before the restore can then be told apart by
        // their content.
        app.db.exec(
            u"INSERT INTO 部门管理 VALUES ('信贷部'); DELETE FROM 部门管理 WHERE 部门名称 = '营业部'"_s);
        ManagerWindow window(app);
        // Both answers are prepared before the click, which runs the whole restore: the timer
        // fills in the dialog, and the queued Yes answers the question.
        answerAdministratorDialog(u"admin"_s, u"secret1"_s);
        app.messages.queueAnswer(MessageAnswer::Yes);
        window.click("CmdRestore");

        // The first message is the question, which names the moment of the backup and its row
        // counts; the second tells the result.
        QCOMPARE(app.messages.shown().size(), std::size_t(2));
        QVERIFY2(app.messages.shown().front().text.contains(u"2008年3月5日 14:07:09"_s) &&
                     app.messages.shown().front().text.contains(u"部门管理 1 行"_s),
                 qPrintable(app.messages.shown().front().text));
        QVERIFY2(app.messages.last().text.startsWith(u"已用 2008年3月5日 14:07:09 的备份恢复数据库"_s),
                 qPrintable(app.messages.last().text));
        QCOMPARE(app.db.scalar(kDepartments), u"营业部"_s);
        // Before replacing anything the restore backs up the current data under the clock's
        // moment. That copy must hold the department that the restore takes away, and it must pass
        // the full check like any other backup.
        const QString safety = app.db.applicationFolder() + u'/' + DatabaseBackup::fileName(kLater);
        QCOMPARE(departmentsIn(safety), u"信贷部"_s);
        QCOMPARE(checkBackup(safety).state, BackupState::Verified);
        QCOMPARE(modeOf(safety), mode_t(0600));
        // The checksum file, the copy and the restored database are all readable and writable by
        // their owner only.
        QCOMPARE(modeOf(checksumPathOf(safety)), mode_t(0600));
        QCOMPARE(window.record.closed, 1);
        QCOMPARE(window.record.shown, 1);
        // The program goes on with its connection open on the same path as before; only the
        // content behind the path has changed.
        QVERIFY(DbConn()->isOpen());
        QCOMPARE(DbConn()->filePath(), app.db.filePath());
        QCOMPARE(modeOf(app.db.filePath()), mode_t(0600));
        QVERIFY(QFileInfo(backup).isFile());
        QCOMPARE(stagedFilesIn(app.db.applicationFolder() + u"/DateBase"_s), QStringList());
    }

    // The restored file's pages are checked as the staged copy, under the progress dialog; opened
    // again, only its tables and columns are checked, so that the window does not stand still reading
    // a big file a second time.
    void theRestoredFileIsReadPageByPageOnlyBeforeItTakesThePlace() {
        AppFixture app;
        addAccount(app, u"admin"_s, u"secret1"_s, u"Administrators"_s);
        app.db.exec(u"INSERT INTO 部门管理 VALUES ('营业部')"_s);
        backUpAt(app, kMoment);
        ManagerWindow window(app);
        answerAdministratorDialog(u"admin"_s, u"secret1"_s);
        app.messages.queueAnswer(MessageAnswer::Yes);
        // Started after the backup and the window have been made, so only the statements of the
        // restore are counted.
        const quorrin::test::StatementLog log;

        window.click("CmdRestore");

        QVERIFY2(app.messages.last().text.startsWith(u"已用 2008年3月5日 14:07:09 的备份恢复数据库"_s),
                 qPrintable(app.messages.last().text));
        QVERIFY(DbConn()->isOpen());
        QCOMPARE(log.count({u"integrity_check"_s}), 2); // the backup, then its staged copy
        QCOMPARE(log.count({u"quick_check"_s}), 1);     // the copy of the file as it was, made first
    }

    // A window's read on the thread pool, on a connection of its own, is still running when the
    // windows close for the restore. It ends first, reading the file as it was whole; no connection is
    // closed under it, and none holds the old file open as the restored one takes its place.
    void aReadStillRunningEndsBeforeTheFileIsReplaced() {
        AppFixture app;
        addAccount(app, u"admin"_s, u"secret1"_s, u"Administrators"_s);
        app.db.exec(u"INSERT INTO 部门管理 VALUES ('营业部')"_s);
        backUpAt(app, kMoment);
        app.db.exec(
            u"INSERT INTO 部门管理 VALUES ('信贷部'); DELETE FROM 部门管理 WHERE 部门名称 = '营业部'"_s);
        QSemaphore opened;
        QFuture<QString> read;
        // The callback runs when the restore closes the windows, so the read begins at the last
        // moment at which a window could still have one under way.
        ManagerWindow window(app, [&] {
            read = QtConcurrent::run([&opened]() -> QString {
                bool told = false;
                try {
                    quorrin::data::Connection connection(connectionString());
                    connection.open();
                    // Tells the closing callback that the connection is open. From here on the
                    // restore goes ahead while this thread is still reading.
                    opened.release();
                    told = true;
                    QThread::msleep(300); // a long read: the windows have gone meanwhile
                    const quorrin::data::TextColumn departments =
                        quorrin::data::readTextColumn(connection, u"部门管理"_s, u"部门名称"_s);
                    QStringList texts;
                    for (std::size_t i = 0; i < departments.size(); ++i)
                        texts << departments.text(i);
                    return texts.join(u',');
                } catch (const quorrin::data::DbError& error) {
                    // If opening failed, the semaphore has not been released yet and the callback
                    // would wait for ever. The flag keeps a later failure from releasing it a
                    // second time.
                    if (!told)
                        opened.release();
                    return u"failed: "_s + error.description();
                }
            });
            // Holds up the closing of the windows until the read has its connection open;
            // otherwise the restore could be over before the read had started.
            opened.acquire();
        });
        answerAdministratorDialog(u"admin"_s, u"secret1"_s);
        app.messages.queueAnswer(MessageAnswer::Yes);
        window.click("CmdRestore");

        // Taken before the wait below, after which the answer would be true in any case. It shows
        // that the restore itself waited for the read.
        const bool endedFirst = read.isFinished();
        read.waitForFinished(); // it uses this function's semaphore
        QCOMPARE(window.record.closed, 1);
        QVERIFY(endedFirst);
        // The read sees the department from before the restore, although it reads the table only
        // after its pause of 300 ms. The old file was therefore still in place.
        QCOMPARE(read.result(), u"信贷部"_s);
        QVERIFY2(app.messages.last().text.startsWith(u"已用 2008年3月5日 14:07:09 的备份恢复数据库"_s),
                 qPrintable(app.messages.last().text));
        QCOMPARE(app.db.scalar(kDepartments), u"营业部"_s);
        QVERIFY(DbConn()->isOpen());
        QCOMPARE(DbConn()->filePath(), app.db.filePath());
    }

    void restoreNeedsAnAdministrator_data() {
        QTest::addColumn<Credentials>("credentials");
        // Tells whether a message is expected: refused credentials are reported, while cancelling
        // the dialog is silent.
        QTest::addColumn<bool>("told");
        QTest::newRow("wrong password") << Credentials::WrongPassword << true;
        QTest::newRow("a guest's right password") << Credentials::Guest << true;
        QTest::newRow("cancelled") << Credentials::Cancelled << false;
    }
    void restoreNeedsAnAdministrator() {
        QFETCH(Credentials, credentials);
        QFETCH(bool, told);
        AppFixture app;
        addAccount(app, u"admin"_s, u"secret1"_s, u"Administrators"_s);
        addAccount(app, u"guest"_s, u"secret2"_s, u"Guest"_s);
        backUpAt(app, kMoment);
        app.db.exec(u"INSERT INTO 部门管理 VALUES ('信贷部')"_s);
        ManagerWindow window(app);
        // The wrong password differs from the right one only in the case of its first letter.
        if (credentials == Credentials::WrongPassword)
            answerAdministratorDialog(u"admin"_s, u"Secret1"_s);
        else if (credentials == Credentials::Guest)
            answerAdministratorDialog(u"guest"_s, u"secret2"_s);
        else
            answerAdministratorDialog(u"admin"_s, u"secret1"_s, false);
        window.click("CmdRestore");
        QCOMPARE(app.messages.shown().size(), std::size_t(told ? 1 : 0));
        if (told)
            QVERIFY(app.messages.last().text.startsWith(u"管理员名称或口令错误"_s));
        QCOMPARE(app.db.scalar(kDepartments), u"信贷部"_s);
        QCOMPARE(window.record.closed, 0);
        // Still only the backup made above: the refusal comes before the restore makes its copy of
        // the current data.
        QCOMPARE(listBackups(app.db.applicationFolder()).size(), std::size_t(1));
    }

    // A flipped byte that SQLite's own check does not see: the checksum refuses the backup.
    void aFlippedByteIsRefusedByTheChecksum() {
        AppFixture app;
        addAccount(app, u"admin"_s, u"secret1"_s, u"Administrators"_s);
        app.db.exec(u"INSERT INTO 部门管理 VALUES ('BranchOffice')"_s);
        const QString backup = backUpAt(app, kMoment);
        flipByteOfName(backup, "BranchOffice");
        checkDatabaseFile(backup); // the integrity check passes
        // The file can still be read and gives a plausible name, which is why a structural check
        // alone would accept it.
        QCOMPARE(departmentsIn(backup), u"CranchOffice"_s);
        app.db.exec(u"INSERT INTO 部门管理 VALUES ('信贷部')"_s);

        ManagerWindow window(app);
        window.click("CmdVerify");
        QCOMPARE(window.state(0), u"损坏"_s);
        QVERIFY2(app.messages.last().text.contains(u"SHA-256"_s), qPrintable(app.messages.last().text));

        // The restore is tried although the check has just marked the backup as damaged, so it has
        // to refuse the file by itself. The windows must not have been closed at that point.
        answerAdministratorDialog(u"admin"_s, u"secret1"_s);
        app.messages.queueAnswer(MessageAnswer::Yes);
        window.click("CmdRestore");
        QVERIFY2(app.messages.last().text.startsWith(u"恢复失败，当前的数据库保持原样"_s),
                 qPrintable(app.messages.last().text));
        // Only the backup was changed, so the database still has the name as it was inserted, and
        // the department added afterwards as well.
        QCOMPARE(app.db.scalar(kDepartments), u"BranchOffice,信贷部"_s);
        QCOMPARE(window.record.closed, 0);
        QVERIFY(DbConn()->isOpen());
    }

    // The disk of the database fills while the backup is copied in: the database stays as it was,
    // nothing half-copied is left beside it, and the windows were never closed.
    void aFullDiskLeavesTheDatabaseAsItWas() {
        AppFixture app;
        addAccount(app, u"admin"_s, u"secret1"_s, u"Administrators"_s);
        app.db.exec(u"INSERT INTO 部门管理 VALUES ('营业部')"_s);
        const QString backup = backUpAt(app, kMoment);
        app.db.exec(u"INSERT INTO 部门管理 VALUES ('信贷部')"_s);

        // The database moves onto a small disk of its own; the backups stay where they are.
        DbConn()->close();
        QFile original(app.db.filePath());
        QVERIFY(original.open(QIODevice::ReadOnly));
        // The content is kept in memory because the small disk takes the place of the folder, and
        // the file has to be written there again under the same path. The connection was closed
        // first, so that the file is complete and not in use.
        const QByteArray content = original.readAll();
        original.close();
        const QString databaseFolder = app.db.applicationFolder() + u"/DateBase"_s;
        quorrin::faults::MountGuard disk(databaseFolder, 4 * 1024 * 1024);
        // Where no such disk can be set up, the test is skipped and does not count as failed.
        if (!disk.unavailableReason().isEmpty())
            QSKIP(qPrintable(disk.unavailableReason()));
        {
            // The inner block closes the file before the connection is opened on it, so all the
            // bytes have been handed to the system by then.
            QFile moved(app.db.filePath());
            QVERIFY(moved.open(QIODevice::WriteOnly));
            QCOMPARE(moved.write(content), content.size());
            moved.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        }
        DbConn()->open();
        quorrin::faults::DiskFiller filler(databaseFolder + u"/filler"_s, 8 * 1024);
        // Without a full disk the restore could succeed and the test would show nothing about a
        // failure.
        QVERIFY(filler.isFilled());

        ManagerWindow window(app);
        answerAdministratorDialog(u"admin"_s, u"secret1"_s);
        app.messages.queueAnswer(MessageAnswer::Yes);
        window.click("CmdRestore");

        QVERIFY2(app.messages.last().text.startsWith(u"恢复失败，当前的数据库保持原样"_s),
                 qPrintable(app.messages.last().text));
        QCOMPARE(app.messages.last().icon, MessageIcon::Error);
        QCOMPARE(window.record.closed, 0);
        QCOMPARE(stagedFilesIn(databaseFolder), QStringList());
        // The size is compared with the content written above, so a partly overwritten or cut
        // database would be noticed even before it is queried.
        QCOMPARE(QFile(app.db.filePath()).size(), content.size());
        QVERIFY(DbConn()->isOpen());
        filler.release();
        QCOMPARE(app.db.scalar(kDepartments), u"营业部,信贷部"_s);
        // The connection has to let go of the file before the small disk is taken away at the end
        // of the function. The filler is declared after the disk and so goes before it.
        DbConn()->close();
    }

    void retentionNeverRemovesTheNewestVerified_data() {
        QTest::addColumn<QList<int>>("damaged"); // by age, 0 the newest
        QTest::addColumn<int>("keep");
        QTest::addColumn<QList<int>>("left");
        // Four backups are made in every row. With 0 and 1 damaged and one to keep, 0 stays
        // because it is the newest and 2 because it is the newest that verifies; 1 and 3 are
        // removed. With 0, 1 and 2 damaged and two to keep, 0 and 1 stay by number and 3 as the
        // only verified one, so 2 is removed.
        QTest::newRow("the newest ones are verified") << QList<int>{} << 2 << QList<int>{0, 1};
        QTest::newRow("the newest verified is beyond the number kept")
            << QList<int>{0, 1} << 1 << QList<int>{0, 2};
        QTest::newRow("the oldest is the only one verified")
            << QList<int>{0, 1, 2} << 2 << QList<int>{0, 1, 3};
        QTest::newRow("fewer than kept") << QList<int>{0} << 5 << QList<int>{0, 1, 2, 3};
    }
    void retentionNeverRemovesTheNewestVerified() {
        QFETCH(QList<int>, damaged);
        QFETCH(int, keep);
        QFETCH(QList<int>, left);
        AppFixture app;
        app.db.exec(u"INSERT INTO 部门管理 VALUES ('BranchOffice')"_s);
        QStringList names; // newest first
        // Each backup is one day older than the one before, so its position in the list is its
        // age.
        for (int age = 0; age < 4; ++age)
            names << QFileInfo(backUpAt(app, kMoment.addDays(-age))).fileName();
        for (int age : damaged)
            flipByteOfName(app.db.applicationFolder() + u'/' + names.at(age), "BranchOffice");

        removeBackupsBeyond(app.db.applicationFolder(), keep);
        QStringList expected;
        for (int age : left)
            expected << names.at(age);
        // The list comes newest first, like the expected names, so the comparison covers the order
        // as well.
        QStringList actual;
        for (const BackupEntry& backup : listBackups(app.db.applicationFolder()))
            actual << backup.name;
        QCOMPARE(actual, expected);
        // A checksum file must exist exactly when its backup does, so that removing a backup
        // leaves no stray file behind.
        for (const QString& name : names)
            QCOMPARE(QFileInfo::exists(app.db.applicationFolder() + u'/' + name + u".sha256"_s),
                     actual.contains(name));
    }

    // A backup copied by hand has no checksum: it is not verified, and not restored.
    void aBackupWithoutItsChecksumIsNotRestored() {
        AppFixture app;
        addAccount(app, u"admin"_s, u"secret1"_s, u"Administrators"_s);
        const QString backup = backUpAt(app, kMoment);
        QVERIFY(QFile::remove(checksumPathOf(backup)));
        app.db.exec(u"INSERT INTO 部门管理 VALUES ('信贷部')"_s);
        ManagerWindow window(app);
        window.click("CmdVerify");
        // A missing checksum leaves the state as not checked. It is not the same as damage,
        // because nothing in the file has been found wrong.
        QCOMPARE(window.state(0), u"未校验"_s);
        QVERIFY2(app.messages.last().text.contains(u"没有校验值文件"_s),
                 qPrintable(app.messages.last().text));
        answerAdministratorDialog(u"admin"_s, u"secret1"_s);
        app.messages.queueAnswer(MessageAnswer::Yes);
        window.click("CmdRestore");
        QVERIFY2(app.messages.last().text.startsWith(u"恢复失败，当前的数据库保持原样"_s),
                 qPrintable(app.messages.last().text));
        QCOMPARE(app.db.scalar(kDepartments), u"信贷部"_s);
    }

    void deleteRemovesTheBackupAndItsChecksum_data() {
        QTest::addColumn<MessageAnswer>("answer");
        // Serves as the expected number of rows and, being 0 or 1, also as whether each of the two
        // files still exists.
        QTest::addColumn<int>("left");
        QTest::newRow("Yes") << MessageAnswer::Yes << 0;
        QTest::newRow("No") << MessageAnswer::No << 1;
    }
    void deleteRemovesTheBackupAndItsChecksum() {
        QFETCH(MessageAnswer, answer);
        QFETCH(int, left);
        AppFixture app;
        const QString backup = backUpAt(app, kMoment);
        ManagerWindow window(app);
        app.messages.queueAnswer(answer);
        window.click("CmdDelete");
        QCOMPARE(app.messages.last().buttons, MessageButtons::YesNo);
        QCOMPARE(window->backups().rowCount(), left);
        QCOMPARE(int(QFileInfo::exists(backup)), left);
        QCOMPARE(int(QFileInfo::exists(checksumPathOf(backup))), left);
    }

    void openFolderOpensTheApplicationFolder() {
        AppFixture app;
        ManagerWindow window(app);
        QStringList opened;
        // Replaces the call to the desktop, so the test starts no file manager. Returning true
        // reports success, after which no message may appear.
        window->setFolderOpener([&opened](const QString& folder) {
            opened << folder;
            return true;
        });
        window.click("CmdOpenFolder");
        QCOMPARE(opened, QStringList{app.db.applicationFolder()});
        QVERIFY(app.messages.shown().empty());
    }

    // The backup made before a restore never takes the name of one that exists.
    void aNewBackupNameSkipsTakenSeconds() {
        AppFixture app;
        // The seconds 14:07:09 and 14:07:10 are taken, so a backup asked for at 14:07:09 gets the
        // name for 14:07:11. A moment that is still free keeps its own name.
        backUpAt(app, kMoment);
        backUpAt(app, kMoment.addSecs(1));
        QCOMPARE(unusedBackupName(app.db.applicationFolder(), kMoment),
                 DatabaseBackup::fileName(kMoment.addSecs(2)));
        QCOMPARE(unusedBackupName(app.db.applicationFolder(), kLater), DatabaseBackup::fileName(kLater));
    }

    // Hashing and the integrity check both report as they go, so that the progress dialog keeps the
    // windows painted.
    void aCheckReportsProgressAsItGoes() {
        AppFixture app;
        // 3000 names of 1000 digits make about 3 MB, enough for the hashing to report more than
        // once.
        app.db.exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                    "INSERT INTO 部门管理 SELECT printf('%01000d', i) FROM n"_s);
        const QString backup = backUpAt(app, kMoment);
        int hashing = 0;
        int checking = 0;
        qint64 last = 0;
        const BackupCheck check = checkBackup(backup, [&](qint64 done, qint64 total) {
            // A known total belongs to the hashing, which counts bytes; without a total the
            // integrity check is running. The bytes done may never go back or exceed the total,
            // and at the end they must equal the size of the file.
            if (total > 0) {
                ++hashing;
                QVERIFY(done >= last && done <= total);
                last = done;
            } else {
                ++checking;
            }
        });
        QCOMPARE(check.state, BackupState::Verified);
        QCOMPARE(last, QFileInfo(backup).size());
        QVERIFY2(hashing >= 2, qPrintable(QString::number(hashing)));
        QVERIFY2(checking >= 1, qPrintable(QString::number(checking)));
    }

    void leftoversOfInterruptedWritesAreRemoved() {
        AppFixture app;
        const QString folder = app.db.applicationFolder();
        // Each leftover is a name the program writes, followed by a dot and six letters or digits.
        // Among the files to keep, one has a suffix of only three letters and another has a
        // fitting suffix on a name that is not the program's.
        const QStringList leftovers{u"DateBase/DateBase.mdb.a1B2c3"_s, u"DateBase/备份设置.conf.Zz9yX8"_s,
                                    u"20080305140709数据库备份.mdb.sha256.q1w2e3"_s};
        const QStringList kept{u"DateBase/DateBase.mdb"_s, u"DateBase/DateBase.mdb.bak"_s,
                               u"DateBase/备份设置.conf"_s, u"20080305140709数据库备份.mdb.sha256"_s,
                               u"笔记.txt.a1b2c3"_s};
        // The first name to keep is the database itself. It exists already, and opening it for
        // writing would empty it, so it is left out here and only checked at the end.
        for (const QString& name : leftovers + kept.mid(1))
            QVERIFY(QFile(folder + u'/' + name).open(QIODevice::WriteOnly));
        QStringList removed = removeInterruptedRestores(folder, app.db.filePath());
        // The names come back without their folder, and both lists are sorted because the order of
        // removal does not matter.
        removed.sort();
        QStringList expected{u"DateBase.mdb.a1B2c3"_s, u"备份设置.conf.Zz9yX8"_s,
                             u"20080305140709数据库备份.mdb.sha256.q1w2e3"_s};
        expected.sort();
        QCOMPARE(removed, expected);
        for (const QString& name : leftovers)
            QVERIFY2(!QFileInfo::exists(folder + u'/' + name), qPrintable(name));
        for (const QString& name : kept)
            QVERIFY2(QFileInfo::exists(folder + u'/' + name), qPrintable(name));
    }

    // 数据库备份 keeps its message, and afterwards removes what is beyond the number kept.
    void theBackupCommandKeepsTheNumberSet() {
        AppFixture app;
        BackupSettings settings;
        settings.keep = 1;
        settings.saveFor(app.db.filePath());
        // With one backup to keep, the run at kLater must remove the one made at kMoment. Each run
        // uses a new object with its own fixed clock.
        for (const QDateTime& moment : {kMoment, kLater}) {
            DatabaseBackup backup;
            backup.setClock([moment] { return moment; });
            backup.run();
        }
        const QString newest = app.db.applicationFolder() + u'/' + DatabaseBackup::fileName(kLater);
        QCOMPARE(app.messages.last().text, u"备份成功!备份的数据库位置为: "_s + newest);
        // One message for each run: removing the older backup is not announced.
        QCOMPARE(app.messages.shown().size(), std::size_t(2));
        const std::vector<BackupEntry> left = listBackups(app.db.applicationFolder());
        QCOMPARE(left.size(), std::size_t(1));
        QCOMPARE(left.front().path, newest);
        QCOMPARE(checkBackup(newest).state, BackupState::Verified);
    }

    void settingsAreStoredBesideTheDatabase() {
        AppFixture app;
        ManagerWindow window(app);
        auto* keep = child<QSpinBox>(&*window, "TxtKeep");
        // No settings have been saved yet, so these are the defaults: 30 backups kept and no
        // backup at the end.
        QCOMPARE(keep->value(), 30);
        QVERIFY(!child<QCheckBox>(&*window, "ChkBackupAtEnd")->isChecked());
        // Selects the 30 so that the typed digit replaces it; otherwise the 7 would be added to
        // the number already there.
        keep->selectAll();
        QTest::keyClicks(keep, u"7"_s);
        QTest::mouseClick(child<QCheckBox>(&*window, "ChkBackupAtEnd"), Qt::LeftButton);

        const QString path = app.db.applicationFolder() + u"/DateBase/备份设置.conf"_s;
        QFile file(path);
        // No button is pressed to save: the file has to be up to date right after the changes in
        // the window.
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QVERIFY2(text.contains(u"keep=7\n"_s) && text.contains(u"backup-at-normal-end=on\n"_s),
                 qPrintable(text));
        QCOMPARE(modeOf(path), mode_t(0600));
        // The database still has its five tables, so the settings have added none to it.
        QCOMPARE(app.db.scalar(u"SELECT count(*) FROM sqlite_schema WHERE type = 'table'"_s), u"5"_s);
    }

    void automaticBackupAtMostOnceADay_data() {
        QTest::addColumn<bool>("switchedOn");
        QTest::addColumn<int>("backups");
        QTest::newRow("off by default") << false << 0;
        QTest::newRow("on: one a day") << true << 2;
    }
    void automaticBackupAtMostOnceADay() {
        QFETCH(bool, switchedOn);
        QFETCH(int, backups);
        AppFixture app;
        if (switchedOn) {
            BackupSettings settings;
            settings.backupAtNormalEnd = true;
            settings.saveFor(app.db.filePath());
        }
        // With the setting on, the first call makes a backup, the second, at 15:07:09 on the same
        // day, makes none, and the third falls on the next day and makes another. That gives the
        // two expected in the data; with the setting off, none of the calls makes one.
        backUpAtNormalEnd(kMoment, nullptr);
        backUpAtNormalEnd(kMoment.addSecs(3600), nullptr); // the same day
        backUpAtNormalEnd(kLater, nullptr);
        const std::vector<BackupEntry> made = listBackups(app.db.applicationFolder());
        QCOMPARE(int(made.size()), backups);
        for (const BackupEntry& backup : made)
            QCOMPARE(checkBackup(backup.path).state, BackupState::Verified);
        // A backup at the end of the program shows no message, whether it was made or left out.
        QVERIFY(app.messages.shown().empty());
    }
};

QTEST_MAIN(BackupManagerTest)
#include "BackupManagerTest.moc"
