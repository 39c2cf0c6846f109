// Every way the real program ends, after saves through both kinds of recordset that are still open:
// the -wal and -shm files are gone, and a copy of DateBase.mdb alone holds every save. The files are
// their owner's alone, and a backup that was killed leaves nothing behind once the program starts again.

#include "ChildProcess.h"
#include "FaultChecks.h"
#include "FaultLedger.h"
#include "FaultSuite.h"
#include "data/Connection.h"
#include "data/Recordset.h"
#include "data/Source.h"
#include "passwords/PasswordHash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <sqlite3.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace quorrin::data;
using quorrin::test::TestDatabase;

namespace quorrin::faults {

namespace {

// Both go into the account row and onto the program's command line. The name is spliced into an
// SQL literal as it stands, so it must hold no single quote.
const QString kName = u"root"_s;
const QString kPassword = u"secret-1"_s;

// Stores the hash of the password, while runProgram() hands over the plain text. Call it before
// the program starts, so that the account is there to log in with.
void addAdministrator(const TestDatabase& db) {
    db.exec(u"INSERT INTO 管理用户 VALUES ('%1', '%2', 'Administrators')"_s.arg(
        kName, accounts::PasswordHash::hash(kPassword)));
}

// What the real program wrote, one line each, until it ended.
struct ProgramRun {
    // Can be empty, so a case checks it before dereferencing it or compares it as an optional.
    std::optional<int> exitCode;
    QStringList lines;
    QString diagnostics;
};

ProgramRun runProgram(const TestDatabase& db, const QString& scenario) {
    ChildProcess program(QStringLiteral(QUORRIN_FAULT_PROGRAM),
                         {db.applicationFolder(), scenario, kName, kPassword});
    ProgramRun run;
    // The 60 seconds bound the wait for one line, not the whole run. The loop stops at the first
    // read that yields no line, and only then is the exit code asked for.
    while (const std::optional<QByteArray> line = program.readLine(std::chrono::seconds(60)))
        run.lines << QString::fromUtf8(*line);
    run.exitCode = program.waitForExit();
    run.diagnostics = program.diagnostics();
    return run;
}

// Returns the paths found rather than a flag, so a failed comparison with an empty list shows
// which file stayed behind.
QStringList companionsOf(const QString& path) {
    QStringList present;
    for (const QString& suffix : {u"-wal"_s, u"-shm"_s, u"-journal"_s})
        if (QFileInfo::exists(path + suffix))
            present << path + suffix;
    return present;
}

// Gives the permission bits without the file type, or -1 when stat fails, so a missing file can
// never pass for one with the expected mode.
int modeOf(const QString& path) {
    struct stat info = {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// QTest runs each private slot as a case and takes the rows for a slot from the one of the same
// name ending in _data, so the two must be renamed together. Q_OBJECT in a .cpp file needs the
// .moc include at the end.
class ProgramEndFaults : public FaultCases {
    Q_OBJECT

private Q_SLOTS:
    void everyEndLeavesTheFileWholeAlone_data() {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("lastMessage");
        // An empty last message means that the row makes no claim about messages.
        QTest::newRow("取消") << u"cancel"_s << 0 << QString();
        QTest::newRow("three failed logins")
            << u"logins"_s << 1 << u"密码错误不得超过三次，否则视您为非法用户！"_s;
        QTest::newRow("退出系统") << u"exit"_s << 0 << u"确定要退出系统吗？"_s;
        QTest::newRow("close box") << u"closebox"_s << 0 << QString();
        QTest::newRow("untrapped error") << u"untrapped"_s << 1 << u"管理用户"_s;
    }
    void everyEndLeavesTheFileWholeAlone() {
        QFETCH(QString, scenario);
        QFETCH(int, exitCode);
        QFETCH(QString, lastMessage);
        TestDatabase db;
        addAdministrator(db);
        const ProgramRun run = runProgram(db, scenario);
        QVERIFY2(run.exitCode, qPrintable(run.diagnostics));
        QCOMPARE(*run.exitCode, exitCode);

        SaveLog saves(u"部门管理"_s, u"部门名称"_s);
        QStringList messages;
        for (const QString& line : run.lines) {
            // The prefix is six characters long, so "saved 营业部" acknowledges 营业部; "message " below
            // takes eight.
            if (line.startsWith(u"saved "_s))
                saves.acknowledge(line.mid(6));
            if (line.startsWith(u"message "_s))
                messages << line.mid(8);
        }
        // Without a minimum number of saves, a run that stored nothing would pass the survival
        // check with nothing to look for.
        QVERIFY2(run.lines.filter(u"saved "_s).size() >= 20, qPrintable(run.lines.join(u'\n')));
        if (!lastMessage.isEmpty()) {
            QVERIFY2(!messages.isEmpty(), qPrintable(run.lines.join(u'\n')));
            QVERIFY2(messages.last().contains(lastMessage), qPrintable(messages.last()));
        }

        TestDatabase copy;
        // QFile::copy does not overwrite, so the new database's own file has to go first. Only the
        // main file is copied: a save still held in the -wal would be missing from the copy.
        QVERIFY(QFile::remove(copy.filePath()));
        QVERIFY(QFile::copy(db.filePath(), copy.filePath()));
        QVERIFY_SURVIVED(copy, saves);
        QCOMPARE(companionsOf(db.filePath()), QStringList());
    }

    // The login makes its decoy hash as it opens, away from its window: by the time an attempt with a
    // known name is answered, it is made, as it is for an unknown name, which is checked against it.
    void theLoginsDecoyHashIsMadeForEveryAttempt() {
        TestDatabase db;
        addAdministrator(db);
        const ProgramRun run = runProgram(db, u"exit"_s);
        QVERIFY2(!run.lines.isEmpty(), qPrintable(run.diagnostics));
        // Compares the whole list, so a second decoy line fails the case just as a different
        // number does.
        QCOMPARE(run.lines.filter(u"decoy"_s), QStringList{u"decoy 1"_s});
    }

    void theInitialiserMakesTheFilesTheOwnersAlone() {
        TestDatabase db;
        // The initialiser has to create the file itself, or its mode would be the one TestDatabase
        // gave it.
        QVERIFY(QFile::remove(db.filePath()));
        QProcess initdb;
        initdb.start(QStringLiteral(QUORRIN_INITDB_PATH), {db.applicationFolder(), u"--admin"_s, kName});
        QVERIFY(initdb.waitForStarted());
        initdb.write(kPassword.toUtf8() + '\n');
        initdb.closeWriteChannel();
        QVERIFY(initdb.waitForFinished(60'000));
        QCOMPARE(initdb.exitCode(), 0);
        QCOMPARE(modeOf(db.filePath()), 0600);

        auto connection = std::make_shared<Connection>(db.connectionString());
        QVERIFY_STORED(connection->open());
        Recordset titles;
        QVERIFY_STORED(titles.open(Source::table(u"员工职务"_s), connection));
        // A write brings the -wal and -shm into being. Their modes are read while the connection
        // is open, since SQLite deletes both when the last connection closes cleanly.
        titles.addNew();
        titles.setValue(0, Value(u"柜员"_s));
        QVERIFY_STORED(titles.update());
        for (const QString& suffix : {u"-wal"_s, u"-shm"_s})
            QCOMPARE(modeOf(db.filePath() + suffix), 0600);
    }

    void companionsOfAnExistingFileFollowItsMode() {
        TestDatabase db;
        // A run while the file was readable by everyone left its -wal and -shm so; then the owner
        // closed the file to others.
        QCOMPARE(::chmod(QFile::encodeName(db.filePath()).constData(), 0644), 0);
        sqlite3* earlier = nullptr;
        QCOMPARE(
            sqlite3_open_v2(db.filePath().toUtf8().constData(), &earlier, SQLITE_OPEN_READWRITE, nullptr),
            SQLITE_OK);
        // Keeps the earlier connection open to the end of the case, including an early return from
        // a failed check. Closing it sooner would let SQLite delete the companions whose modes are
        // under test.
        const std::unique_ptr<sqlite3, decltype(&sqlite3_close)> holder(earlier, &sqlite3_close);
        QCOMPARE(sqlite3_exec(earlier, "INSERT INTO 员工职务 VALUES ('柜员')", nullptr, nullptr, nullptr),
                 SQLITE_OK);
        QCOMPARE(modeOf(db.filePath() + u"-wal"_s), 0644);
        // Changes the main file alone: the companions stay at 0644 until the connection below
        // opens.
        QCOMPARE(::chmod(QFile::encodeName(db.filePath()).constData(), 0600), 0);

        Connection connection(db.connectionString());
        QVERIFY_STORED(connection.open());
        for (const QString& suffix : {u"-wal"_s, u"-shm"_s})
            QCOMPARE(modeOf(db.filePath() + suffix), 0600);
    }

    void startUpRemovesAnInterruptedBackupsTemporaries() {
        TestDatabase db;
        addAdministrator(db);
        const QDir folder(db.applicationFolder());
        const QStringList leftovers = {u"20261222083000数据库备份.mdb.Ab12Cd"_s,
                                       u"20261222083000数据库备份.mdb.Ab12Cd-journal"_s,
                                       u"20261222083001数据库备份.mdb.x9Y8z7-wal"_s};
        // Each name misses the pattern of a temporary in one way: no suffix, another base name,
        // something after the suffix, or no timestamp. The hardest is "sha256", which has six
        // letters and digits just like "Ab12Cd".
        const QStringList others = {u"20261222083000数据库备份.mdb"_s,
                                    u"20261222083000数据库备份.mdb.sha256"_s, u"报表.mdb.Ab12Cd"_s,
                                    u"20261222083000数据库备份.mdb.Ab12Cd.txt"_s, u"数据库备份.mdb.Ab12Cd"_s};
        for (const QString& name : leftovers + others) {
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // All files get the same contents, so only their names can decide which are removed.
            file.write(QByteArray(4096, 'x'));
        }
        const ProgramRun run = runProgram(db, u"cancel"_s);
        QCOMPARE(run.exitCode, 0);
        for (const QString& name : leftovers)
            QVERIFY2(!folder.exists(name), qPrintable(name));
        for (const QString& name : others)
            QVERIFY2(folder.exists(name), qPrintable(name));
    }
};

} // namespace

// The class is local to this source file, so the suite gets it as a plain QObject, which the
// caller owns.
std::unique_ptr<QObject> programEndFaults() {
    return std::make_unique<ProgramEndFaults>();
}

} // namespace quorrin::faults

#include "ProgramEndFaults.moc"
