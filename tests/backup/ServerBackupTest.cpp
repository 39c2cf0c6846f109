/*
 * Runs the program's backup commands against a PostgreSQL server and checks the messages shown and
 * the files left in the application folder. Before each test, init() creates a fresh folder and
 * database and writes the connection into quorrin.conf, from which the commands take it. Finished
 * dumps are read back by pg_restore, started by the test itself, and some are restored into an
 * empty database to compare rows. For failures the server is made silent, pg_dump is hidden or the
 * password is wrong, and no new file may remain. The application folder and the server password
 * belong to the whole process, so cleanup() resets both.
 */
#include "backup/ServerBackup.h"

#include "AppFixture.h"
#include "ChildControl.h"
#include "PostgresServer.h"
#include "ServerSocket.h"
#include "backup/AutomaticBackup.h"
#include "backup/BackupSettings.h"
#include "backup/DatabaseBackup.h"
#include "backup/FrmBackupManager.h"
#include "backup/InterruptedBackups.h"
#include "data/DbError.h"
#include "data/Postgres.h"
#include "import/backup/ImportBackup.h"
#include "kit/database/Database.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <csignal>

using namespace Qt::StringLiterals;
using namespace quorrin;
using app::MessageIcon;
using test::PostgresServer;
using test::ServerSocket;

namespace {

// A fixed clock makes the file name predictable: 5 March 2008, 14:07:09 becomes 20080305140709 at
// the front of kDumpName.
const QDateTime kMoment(QDate(2008, 3, 5), QTime(14, 7, 9));
const QString kDumpName = u"20080305140709数据库备份.dump"_s;
// Far longer than any backup of the tests' small databases takes.
constexpr std::chrono::seconds kAnswerLimit(60);

// In both cases a connection is taken but no reply follows. The socket has no database behind it,
// while the paused server is a real one that stops working.
enum class Silence { SocketThatNeverAnswers, ServerPaused };
// The three ways into a server backup. They report a failure differently: two by a message, the
// one before an import by an exception.
enum class Command { DatabaseBackup, AutomaticBackup, BackupBeforeImport };

// pg_restore run by the test itself: the program's checks are not the judge of its own backups.
QString pgRestore(const QStringList& arguments) {
    // A failure is returned as text, so a failed comparison shows pg_restore's own words. When
    // restoring with --dbname nothing goes to standard output, and callers expect an empty string
    // as success.
    QProcess process;
    process.start(PostgresServer::programFolder() + u"/pg_restore"_s, arguments);
    if (!process.waitForFinished(60'000) || process.exitCode() != 0)
        return u"pg_restore failed: "_s + QString::fromLocal8Bit(process.readAllStandardError());
    return QString::fromUtf8(process.readAllStandardOutput());
}

// A server that stops answering: a socket that takes connections and never answers, or the tests' own
// server with its main process stopped in its tracks (and let go again with the object).
class SilentServer {
public:
    explicit SilentServer(Silence silence) {
        if (silence == Silence::SocketThatNeverAnswers) {
            // Listening is enough: the system completes each connection, and nobody ever reads it.
            socket_ = std::make_unique<ServerSocket>(16);
            listening_ = socket_->isListening();
            conninfo_ = socket_->conninfo(u"silent"_s);
            return;
        }
        // The first line of postmaster.pid is the number of the server's main process, the one
        // that accepts new connections. If the file cannot be read, paused_ stays 0 and isSilent()
        // is false.
        QFile pidFile(PostgresServer::shared().socketFolder() + u"/data/postmaster.pid"_s);
        if (pidFile.open(QIODevice::ReadOnly))
            paused_ = pid_t(pidFile.readLine().trimmed().toInt());
        // The check for a positive number has to come first, because kill() with 0 would stop the
        // test's own process group.
        listening_ = paused_ > 0 && ::kill(paused_, SIGSTOP) == 0;
    }
    // The server is shared by all tests. Left stopped, it would hang the next one as soon as
    // init() creates its database.
    ~SilentServer() {
        if (paused_ > 0)
            ::kill(paused_, SIGCONT);
    }
    // A copy's destructor would wake the server while the other object still counts on its
    // silence.
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    // Tests check this first, as otherwise a backup of a working server would succeed and the
    // failure would mislead.
    bool isSilent() const { return listening_; }
    // The connection string of the silent socket; empty for the paused server, whose own is used.
    QString conninfo() const { return conninfo_; }

private:
    // Has to stay open as long as the silence is needed; without a listening socket the connection
    // would be refused at once instead of left waiting.
    std::unique_ptr<ServerSocket> socket_;
    QString conninfo_;
    // Stays 0 when the socket is used, and the destructor then sends no signal.
    pid_t paused_ = 0;
    // True once the silence is in place, be it a listening socket or a delivered SIGSTOP.
    bool listening_ = false;
};

} // namespace

// Lets QTest's data columns carry the two enums.
Q_DECLARE_METATYPE(Silence)
Q_DECLARE_METATYPE(Command)

// The backup commands when the application folder's setting names a database on the tests' server.
class ServerBackupTest : public QObject {
    Q_OBJECT

private:
    // Exists only between init() and cleanup(); folder() relies on it.
    std::unique_ptr<test::AppFixture> app_;
    // Differs for every run of init(), so no test sees the rows of another. Databases for
    // restoring take this name with a suffix such as _restored.
    QString database_;

    static PostgresServer& server() { return PostgresServer::shared(); }
    QString folder() const { return app_->db.applicationFolder(); }
    QString conninfo() const { return server().conninfo(database_); }

    // Can be called again after init(): Truncate drops the earlier setting, which is how a test
    // moves to a silent server or another database. The file must be closed before the folder is
    // set, or the program could read it before the text is on disk.
    void useServer(const QString& conninfo) {
        QFile setting(folder() + u"/quorrin.conf"_s);
        QVERIFY(setting.open(QIODevice::WriteOnly | QIODevice::Truncate));
        setting.write("# the branch's server\nserver = " + conninfo.toUtf8() + "\n");
        setting.close();
        app::setApplicationFolder(folder()); // the setting is read afresh
        QVERIFY(app::serverConninfo().has_value());
    }

    // What the folder holds besides the database folder and the setting.
    QStringList folderEntries() const {
        // Hidden entries are included so that a leftover with a leading dot would be noticed too.
        QStringList names = QDir(folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        names.removeAll(u"DateBase"_s);
        names.removeAll(u"quorrin.conf"_s);
        // The name of the settings file is asked from BackupSettings, so it is written down only
        // once.
        names.removeAll(QFileInfo(app::BackupSettings::filePathFor(app::backupSettingsPath())).fileName());
        return names;
    }

private slots:
    void init() {
        if (!PostgresServer::isAvailable())
            QSKIP("PostgreSQL 15 is not installed: the tests on a server are skipped");
        // libpq would otherwise take a password from the user's own password file or environment,
        // and the password test could pass or fail by accident.
        qputenv("PGPASSFILE", "/nonexistent/pgpass");
        qunsetenv("PGPASSWORD");
        app_ = std::make_unique<test::AppFixture>();
        // Counts across tests and data rows: backup_test_1, backup_test_2 and so on.
        static int next = 0;
        database_ = u"backup_test_%1"_s.arg(++next);
        server().createDatabase(database_);
        const data::PgConnection db(conninfo());
        // The sample covers text, a date with time on a leap day and a number, so a restore can
        // show that each kind survives.
        db.execute(u"INSERT INTO 部门管理 (部门名称) VALUES ($1), ($2)"_s,
                   {data::Value(u"营业部"_s), data::Value(u"信贷部"_s)});
        db.execute(u"INSERT INTO 员工评价 (员工编号, 评价日期, 得分) VALUES ($1, $2, $3)"_s,
                   {data::Value(u"E1"_s), data::Value(u"2024-02-29 08:30:05"_s), data::Value(12)});
        // Comes last because it needs both the folder of app_ and the name in database_.
        useServer(conninfo());
    }
    void cleanup() {
        // A password left over from one test would be used for the connections of the next.
        data::ServerPassword::clear();
        app_.reset();
        app::setApplicationFolder(QString());
    }

    void theCommandWritesADumpThatRestoresEveryRow() {
        app::DatabaseBackup backup;
        backup.setClock([] { return kMoment; });
        backup.run();
        const QString dump = folder() + u'/' + kDumpName;
        QCOMPARE(app_->messages.shown().size(), std::size_t(1));
        QCOMPARE(app_->messages.last().text, u"备份成功!备份的数据库位置为: "_s + dump);
        // Only the dump may be there, which also rules out a leftover temporary file.
        QCOMPARE(folderEntries(), QStringList{kDumpName});
        // Takes away reading and writing for the owner. Nothing may remain, so group and others
        // have no access to the dump.
        QCOMPARE(QFile::permissions(dump) &
                     ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
                 QFile::Permissions());

        const QString list = pgRestore({u"--list"_s, dump});
        // The space after the name ends it, so a longer table name that merely starts the same
        // does not match.
        for (const char* table : {"管理用户", "员工档案", "员工评价", "部门管理", "员工职务"})
            QVERIFY2(list.contains(u"TABLE DATA public %1 "_s.arg(QString::fromUtf8(table))),
                     qPrintable(list));

        // Restored into an empty database, the rows are those of the server.
        const QString restored = database_ + u"_restored"_s;
        // The database must be empty because the dump creates the tables itself.
        server().createEmptyDatabase(restored);
        QCOMPARE(pgRestore({u"--no-owner"_s, u"--dbname="_s + server().conninfo(restored), dump}), QString());
        const data::PgConnection db(server().conninfo(restored));
        // The rows were inserted with 营业部 first. ORDER BY inside string_agg fixes the order, so
        // the result does not depend on how the rows are stored.
        QCOMPARE(db.execute(u"SELECT string_agg(部门名称::text, ',' ORDER BY 部门名称) FROM 部门管理"_s)
                     .text(0, 0),
                 u"信贷部,营业部"_s);
        QCOMPARE(db.execute(u"SELECT 评价日期::text || ' ' || 得分 FROM 员工评价"_s).text(0, 0),
                 u"2024-02-29 08:30:05 12"_s);
    }

    // Here the caller gives the full path, and makeServerBackup overwrites what is there. Choosing
    // a free name is the command's task, tested in the next function.
    void aSecondBackupInTheSameSecondReplacesTheFirst() {
        const QString dump = folder() + u'/' + kDumpName;
        app::makeServerBackup(conninfo(), dump, kAnswerLimit);
        // This row is added between the two dumps, so finding 柜员 after the restore proves that the
        // second one was kept.
        data::PgConnection(conninfo())
            .execute(u"INSERT INTO 员工职务 (员工职务) VALUES ($1)"_s, {data::Value(u"柜员"_s)});
        app::makeServerBackup(conninfo(), dump, kAnswerLimit);
        QCOMPARE(folderEntries(), QStringList{kDumpName});
        const QString restored = database_ + u"_again"_s;
        server().createEmptyDatabase(restored);
        QCOMPARE(pgRestore({u"--no-owner"_s, u"--dbname="_s + server().conninfo(restored), dump}), QString());
        QCOMPARE(data::PgConnection(server().conninfo(restored))
                     .execute(u"SELECT 员工职务 FROM 员工职务"_s)
                     .text(0, 0),
                 u"柜员"_s);
    }

    // What failed is said, and nothing is left under the final name or a temporary one.
    // The command names its dump by the second it starts, and never by a name a file already holds.
    void twoBackupsInOneSecondAreBothKept() {
        app::DatabaseBackup backup;
        backup.setClock([] { return kMoment; });
        backup.run();
        backup.run();
        // The clock stands still, so the second run finds its name taken and moves on by one
        // second, to 20080305140710.
        const QString second = app::DatabaseBackup::dumpFileName(kMoment.addSecs(1));
        QCOMPARE(app_->messages.last().text, u"备份成功!备份的数据库位置为: "_s + folder() + u'/' + second);
        QStringList entries = folderEntries();
        entries.sort();
        QCOMPARE(entries, (QStringList{kDumpName, second}));
    }

    void aFailureSaysWhatFailedAndLeavesNoDump_data() {
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no such database") << u"no_such_database"_s << u"pg_dump"_s;
        // "empty" is a marker, not a database name. Data rows are built before init() has chosen
        // database_, so the test puts in the real name. Here the connection works, and the reason
        // given must be the missing tables.
        QTest::newRow("a database without the tables") << u"empty"_s << u"缺少表"_s;
    }
    void aFailureSaysWhatFailedAndLeavesNoDump() {
        QFETCH(QString, database);
        QFETCH(QString, reason);
        if (database == u"empty"_s) {
            database = database_ + u"_empty"_s;
            server().createEmptyDatabase(database);
        }
        // Replaces the setting that init() wrote for the filled database.
        useServer(server().conninfo(database));
        app::DatabaseBackup backup;
        backup.setClock([] { return kMoment; });
        backup.run();
        QCOMPARE(app_->messages.shown().size(), std::size_t(1));
        const app::Message shown = app_->messages.last();
        QVERIFY2(shown.text.startsWith(u"备份失败，没有生成备份文件："_s), qPrintable(shown.text));
        QVERIFY2(shown.text.contains(reason), qPrintable(shown.text));
        QCOMPARE(shown.icon, MessageIcon::Error);
        QCOMPARE(folderEntries(), QStringList());
    }

    void withoutPgDumpTheBackupSaysSoAndLeavesNothing() {
        const QByteArray path = qgetenv("PATH");
        // pg_dump is looked up through PATH, so a folder that does not exist hides it.
        qputenv("PATH", "/nonexistent");
        app::DatabaseBackup backup;
        backup.setClock([] { return kMoment; });
        backup.run();
        // Set back before the first check, because a failed QCOMPARE leaves the function at once
        // and later tests would run without a PATH.
        qputenv("PATH", path);
        QCOMPARE(app_->messages.shown().size(), std::size_t(1));
        QVERIFY2(app_->messages.last().text.contains(u"找不到程序 pg_dump"_s),
                 qPrintable(app_->messages.last().text));
        QCOMPARE(folderEntries(), QStringList());
    }

    // A server that takes the connection and then answers nothing holds none of the backup commands
    // for longer than the settings allow: pg_dump is stopped, the message says what happened in
    // Chinese, no file is left, and the windows are painted meanwhile.
    void aServerThatStopsAnsweringEndsTheBackup_data() {
        QTest::addColumn<Silence>("silence");
        QTest::addColumn<Command>("command");
        const std::pair<const char*, Silence> silences[] = {
            {"a socket that never answers", Silence::SocketThatNeverAnswers},
            {"the server paused", Silence::ServerPaused}};
        const std::pair<const char*, Command> commands[] = {
            {"数据库备份", Command::DatabaseBackup},
            {"the backup at the end", Command::AutomaticBackup},
            {"the backup before an import", Command::BackupBeforeImport}};
        // Two silences times three commands give six rows, named like "the server paused, 数据库备份".
        for (const auto& [silenceName, silence] : silences)
            for (const auto& [commandName, command] : commands)
                QTest::addRow("%s, %s", silenceName, commandName) << silence << command;
    }
    void aServerThatStopsAnsweringEndsTheBackup() {
        QFETCH(Silence, silence);
        QFETCH(Command, command);
        // Created after init(), which still needs a server that answers, and destroyed on leaving
        // the function, so that cleanup() and later tests find it running again.
        SilentServer silent(silence);
        QVERIFY2(silent.isSilent(), "cannot make the server silent");
        // The paused server is the tests' own, so the setting from init() already points to it.
        if (!silent.conninfo().isEmpty())
            useServer(silent.conninfo());
        app::BackupSettings settings;
        // One second is the smallest limit the settings accept and keeps the six rows short. The
        // settings are saved to the file, since that is where the commands read them.
        settings.serverAnswerLimit = 1;
        settings.backupAtNormalEnd = true;
        settings.saveFor(app::backupSettingsPath());
        // The timer can only tick while an event loop runs. A count above 0 after the command
        // therefore shows that windows could be repainted during the wait.
        int paints = 0;
        QTimer painter;
        connect(&painter, &QTimer::timeout, [&paints] { ++paints; });
        painter.start(20);

        QString refusal;
        switch (command) {
        case Command::DatabaseBackup: {
            app::DatabaseBackup backup;
            backup.setClock([] { return kMoment; });
            backup.run();
            QCOMPARE(app_->messages.shown().size(), std::size_t(1));
            refusal = app_->messages.last().text;
            QVERIFY2(refusal.startsWith(u"备份失败，没有生成备份文件："_s), qPrintable(refusal));
            QVERIFY(paints > 0);
            break;
        }
        case Command::AutomaticBackup:
            app::backUpAtNormalEnd(kMoment, nullptr);
            QCOMPARE(app_->messages.shown().size(), std::size_t(1));
            refusal = app_->messages.last().text;
            QVERIFY2(refusal.startsWith(u"自动备份失败："_s), qPrintable(refusal));
            // A failed attempt must not be recorded as a backup made, so the date stays unset.
            QVERIFY(!app::BackupSettings::loadFor(app::backupSettingsPath()).lastAutomaticBackup.isValid());
            break;
        case Command::BackupBeforeImport:
            // The import gets the failure as a DbError and no message is shown, so the text is
            // taken from the exception.
            try {
                import::serverBackupBeforeImport(folder(), *app::serverConninfo(), kMoment);
                QFAIL("a backup was made of a server that answers nothing");
            } catch (const data::DbError& error) {
                refusal = error.description();
            }
            break;
        }
        // Whichever way the command reports, the text must give the same reason and the limit from
        // the settings, here 1 second.
        QVERIFY2(refusal.contains(u"pg_dump 在 1 秒内没有任何进展，已被停止。"_s), qPrintable(refusal));
        QVERIFY2(refusal.contains(u"可能已停止响应"_s), qPrintable(refusal));
        QCOMPARE(folderEntries(), QStringList());
    }

    // 取消 in the progress dialog stops pg_dump long before the limit, says so, and leaves no file.
    void cancelStopsTheBackup() {
        // The limit is left at its default here, so it is the button and not the time that ends
        // the backup.
        SilentServer silent(Silence::SocketThatNeverAnswers);
        QVERIFY2(silent.isSilent(), "cannot make the server silent");
        useServer(silent.conninfo());
        QTimer pressCancel; // runs while the backup waits in the event loop
        // backup.run() returns only when the backup is over, so the button has to be pressed from
        // a timer. Every 20 ms it searches the top-level windows for a visible progress dialog and
        // does nothing until one appears.
        connect(&pressCancel, &QTimer::timeout, [] {
            for (QWidget* window : QApplication::topLevelWidgets())
                if (auto* progress = qobject_cast<QProgressDialog*>(window);
                    progress && progress->isVisible())
                    if (auto* button = progress->findChild<QPushButton*>();
                        button && button->text() == u"取消"_s)
                        button->click();
        });
        pressCancel.start(20);
        app::DatabaseBackup backup;
        backup.setClock([] { return kMoment; });
        backup.run();
        // Comparing the whole list shows that a cancelled backup gives one piece of information
        // and no additional error message.
        QCOMPARE(app_->messages.shown(),
                 (std::vector<app::Message>{{u"备份已取消，没有生成备份文件。"_s, app::applicationTitle(),
                                             MessageIcon::Information, app::MessageButtons::Ok}}));
        QCOMPARE(folderEntries(), QStringList());
    }

    // The limit is a setting of its own, kept within bounds; a missing or unreadable one is the default.
    void theAnswerLimitIsASetting_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("seconds");
        QTest::newRow("none") << QByteArray() << app::BackupSettings::kDefaultServerAnswerLimit;
        QTest::newRow("given") << QByteArray("server-answer-limit=300\n") << 300;
        // Numbers outside 1 to 3600 move to the nearer bound: 0 becomes 1 and 99999 becomes 3600.
        // Text that is no number gives the default instead.
        QTest::newRow("too small") << QByteArray("server-answer-limit=0\n") << 1;
        QTest::newRow("too large") << QByteArray("server-answer-limit=99999\n") << 3600;
        QTest::newRow("no number") << QByteArray("server-answer-limit=soon\n")
                                   << app::BackupSettings::kDefaultServerAnswerLimit;
    }
    void theAnswerLimitIsASetting() {
        QFETCH(QByteArray, line);
        QFETCH(int, seconds);
        QFile file(app::BackupSettings::filePathFor(app::backupSettingsPath()));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Written by hand, so that values the program would not save can be tried. The keep line
        // shows that a bad limit does not spoil the other settings.
        file.write("keep=3\n" + line);
        file.close();
        const app::BackupSettings settings = app::BackupSettings::loadFor(app::backupSettingsPath());
        QCOMPARE(settings.serverAnswerLimit, seconds);
        QCOMPARE(settings.keep, 3);
        // The corrected values must survive saving and loading unchanged.
        settings.saveFor(app::backupSettingsPath());
        QCOMPARE(app::BackupSettings::loadFor(app::backupSettingsPath()), settings);
    }

    // The password typed at start reaches pg_dump, which finds none of its own.
    void aPasswordGivenAtStartReachesPgDump() {
        server().createRole(u"clerk_backup"_s, u"Sesam99"_s, database_);
        // The connection string is built from the database and the role alone; the password is not
        // part of it.
        const QString clerk = server().conninfo(database_, u"clerk_backup"_s);
        const QString dump = folder() + u'/' + kDumpName;
        // The failure without a password proves that the server really asks this role for one.
        // Otherwise the success below would say nothing.
        QVERIFY_THROWS_EXCEPTION(data::DbError, app::makeServerBackup(clerk, dump, kAnswerLimit));
        QCOMPARE(folderEntries(), QStringList());
        data::ServerPassword::set("Sesam99");
        app::makeServerBackup(clerk, dump, kAnswerLimit);
        QVERIFY(pgRestore({u"--list"_s, dump}).contains(u"TABLE DATA public 部门管理 "_s));
        data::ServerPassword::set("wrong");
        try {
            // Another file name is used, so anything left by the refused attempt would show up
            // beside the good dump.
            app::makeServerBackup(clerk, dump + u"2"_s, kAnswerLimit);
            QFAIL("a refused password made a backup");
        } catch (const data::DbError& error) {
            QCOMPARE(error.number(), data::ErrorNumber::PasswordRefused);
            // The message is shown to the user, so it must not repeat the password that was typed.
            QVERIFY(!error.description().contains(u"wrong"_s));
        }
        QCOMPARE(folderEntries(), QStringList{kDumpName});
    }

    void theBackupBeforeAnImportIsADumpToo() {
        // The function returns the full path of the dump, named by the same pattern as the
        // command's.
        const QString backup = import::serverBackupBeforeImport(folder(), conninfo(), kMoment);
        QCOMPARE(backup, folder() + u'/' + kDumpName);
        QVERIFY(pgRestore({u"--list"_s, backup}).contains(u"TABLE DATA public 员工评价 "_s));
        // A second import in the same second keeps the first one's dump.
        const QString second = import::serverBackupBeforeImport(folder(), conninfo(), kMoment);
        QCOMPARE(second, folder() + u'/' + app::DatabaseBackup::dumpFileName(kMoment.addSecs(1)));
        QVERIFY(QFileInfo::exists(backup));
    }

    void theAutomaticBackupAtTheEndIsADumpToo() {
        app::BackupSettings settings;
        settings.backupAtNormalEnd = true;
        settings.saveFor(app::backupSettingsPath());
        // The settings file lies in the application folder even when the data is on a server.
        QCOMPARE(QFileInfo(app::BackupSettings::filePathFor(app::backupSettingsPath())).absolutePath(),
                 folder());
        app::backUpAtNormalEnd(kMoment, nullptr);
        // A successful automatic backup shows no message; its only traces are the dump and the
        // recorded date.
        QCOMPARE(app_->messages.shown(), std::vector<app::Message>{});
        QVERIFY(QFile::exists(folder() + u'/' + kDumpName));
        QCOMPARE(app::BackupSettings::loadFor(app::backupSettingsPath()).lastAutomaticBackup, kMoment.date());
    }

    void anInterruptedDumpIsRemovedAtStart() {
        // Opening for writing creates both files, and they stay empty: the name alone decides. The
        // ending after .dump marks an unfinished file, while the plain name is a finished backup
        // and must be kept.
        for (const QString& name : {kDumpName + u".Ab12Cd"_s, kDumpName})
            QVERIFY(QFile(folder() + u'/' + name).open(QIODevice::WriteOnly));
        QCOMPARE(app::removeInterruptedBackups(folder()), QStringList{kDumpName + u".Ab12Cd"_s});
        QCOMPARE(folderEntries(), QStringList{kDumpName});
    }

    // 备份管理 says what its file-only commands do on a server; 恢复 is refused with how it is done.
    void theBackupManagerExplainsAndRefusesARestore() {
        // Set by the first callback handed to the manager. A refused restore must not call it, so
        // the program's windows stay open.
        bool closed = false;
        auto* manager = new app::FrmBackupManager(app::ProgramWindows{[&closed] { closed = true; }, [] {}});
        manager->showIn(app_->mdiArea()); // the area owns it
        auto* note = test::child<QLabel>(manager, "LblServerBackups");
        QVERIFY(note->text().contains(u"pg_restore"_s));
        QVERIFY(note->text().contains(u"不计入保留份数"_s));
        // click() runs the button's handler before it returns, so the result can be checked on the
        // next line.
        test::child<QPushButton>(manager, "CmdRestore")->click();
        QVERIFY(!closed);
        QCOMPARE(app_->messages.shown().size(), std::size_t(1));
        QVERIFY(app_->messages.last().text.contains(u"程序中不能恢复"_s));
        QVERIFY(app_->messages.last().text.contains(u"pg_restore"_s));
    }
};

// The tests open windows and a progress dialog, so they need the QApplication that this macro
// creates when Qt Widgets is linked.
QTEST_MAIN(ServerBackupTest)
#include "ServerBackupTest.moc"
