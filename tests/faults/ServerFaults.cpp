// Several workstations on one database server: this test program and fault_writer are two clerks'
// copies of the program on the test program's own PostgreSQL server. Two of them race for one row,
// one is killed in the middle of its saves, and the server restarts or stops under them. The later of
// two writes on a row is refused as changed elsewhere, as on a file; a killed workstation leaves all or
// nothing of its transaction; a lost server is a clear Chinese message naming it, within a bounded wait,
// and once it is back the next save goes through.

#include "FaultChecks.h"
#include "FaultLedger.h"
#include "FaultSuite.h"
#include "PostgresServer.h"
#include "TestDatabase.h"
#include "WriteLock.h"
#include "WriterProcess.h"
#include "WriterProtocol.h"
#include "data/Connection.h"
#include "data/ConnectionString.h"
#include "data/DbError.h"
#include "data/Postgres.h"
#include "data/Recordset.h"
#include "data/Source.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <atomic>
#include <chrono>
#include <csignal>
#include <memory>
#include <sys/types.h>
#include <thread>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace quorrin::data;
using quorrin::test::Engine;
using quorrin::test::PostgresServer;
using quorrin::test::TestDatabase;

namespace quorrin::faults {
enum class Side { ThisWorkstation, OtherWorkstation };
enum class LostServer { Stopped, NotAnswering };
} // namespace quorrin::faults

Q_DECLARE_METATYPE(quorrin::faults::Side)
Q_DECLARE_METATYPE(quorrin::faults::LostServer)

namespace quorrin::faults {

namespace {

const QString kTable = u"员工档案"_s;
const QString kPhone = u"电话号码"_s;
const QString kOldPhone = u"5550000"_s;
// Longer than the connection's own bound on a connection attempt: a reply that has not come by then
// will not come.
constexpr auto kHangLimit = 30s;

#define SKIP_WITHOUT_SERVER()                                                                                \
    do {                                                                                                     \
        if (!PostgresServer::isAvailable())                                                                  \
            FAULT_SKIP(u"PostgreSQL's server programs are not installed"_s);                                 \
    } while (false)

PostgresServer& server() {
    return PostgresServer::shared();
}

void addEmployee(const TestDatabase& db) {
    db.exec(u"INSERT INTO 员工档案 (员工编号, 性别, 婚姻状况, 所在部门, 职称, 原身份, 电话号码) "
            u"VALUES ('E0001', '男', '已婚', '营业部', '柜员', '干部', '%1')"_s.arg(kOldPhone));
}

QString storedPhone(const TestDatabase& db) {
    return db.scalar(u"SELECT 电话号码 FROM 员工档案 WHERE 员工编号 = 'E0001'"_s);
}

QString employees(const TestDatabase& db) {
    return db.scalar(u"SELECT count(*) FROM 员工档案"_s);
}

// This workstation's view of 员工档案: a recordset on a connection of its own.
std::unique_ptr<Recordset> openEmployees(const TestDatabase& db, bool keyset) {
    auto connection = std::make_shared<Connection>(db.connectionString());
    connection->open();
    auto rows = std::make_unique<Recordset>();
    rows->setCursorLocation(keyset ? CursorLocation::Server : CursorLocation::Client);
    rows->open(Source::table(kTable), connection, keyset ? CursorType::Keyset : CursorType::Dynamic,
               LockType::Optimistic);
    return rows;
}

void addCursorRows(const char* name) {
    for (const bool keyset : {true, false})
        QTest::newRow(qPrintable(QString::fromUtf8(name) + (keyset ? u", keyset cursor"_s : u", snapshot"_s)))
            << keyset;
}

// The other workstation: fault_writer's session on the phone numbers of 员工档案, which stands on the
// table's first row once open.
class OtherWorkstation {
public:
    explicit OtherWorkstation(const QString& connectionString)
        : writer_(startFaultWriter({u"session"_s, connectionString, kTable, kPhone})) {}

    // None when the command was done; the data layer's error as the writer reported it otherwise, or an
    // error numbered 0 when no reply came within `limit`.
    std::optional<DbError> run(const QByteArray& command, std::chrono::milliseconds limit = 10s) {
        writer_->send(command);
        const std::optional<QByteArray> reply = writer_->readLine(limit);
        if (!reply)
            return DbError(0,
                           u"no reply to "_s + QString::fromUtf8(command) + u": "_s + writer_->diagnostics());
        if (protocol::word(*reply, 0) == "ok")
            return std::nullopt;
        return DbError(protocol::word(*reply, 1).toInt(), QString::fromUtf8(protocol::wordsFrom(*reply, 2)));
    }

private:
    std::unique_ptr<ChildProcess> writer_;
};

QByteArray editCommand(const QString& phone) {
    return "edit " + protocol::encodeText(phone);
}

// Makes `change` (Edit or Delete) on the row the workstation stands on; the refusal, if any.
std::optional<DbError> changeHere(Recordset& rows, Change change, const QString& phone) {
    return refusalIfAny([&] {
        if (change == Change::Delete) {
            rows.deleteCurrent();
        } else {
            rows.setValue(kPhone, phone);
            rows.update();
        }
    });
}
std::optional<DbError> changeThere(OtherWorkstation& other, Change change, const QString& phone) {
    if (change == Change::Delete)
        return other.run("delete");
    if (const std::optional<DbError> refusal = other.run(editCommand(phone)))
        return refusal;
    return other.run("save");
}

// How messages name the test's server: its socket folder and the database.
QStringList serverNames(const TestDatabase& db) {
    static const QRegularExpression database(u"\\bdbname=(\\S+)"_s);
    return {server().socketFolder(),
            database.match(ConnectionString::server(db.connectionString())).captured(1)};
}

// The server is running again when the case ends, however it ended.
class ServerBackAtEnd {
public:
    ServerBackAtEnd() = default;
    ServerBackAtEnd(const ServerBackAtEnd&) = delete;
    ServerBackAtEnd& operator=(const ServerBackAtEnd&) = delete;
    ~ServerBackAtEnd() {
        if (paused_ > 0)
            ::kill(paused_, SIGCONT);
        if (!server().isRunning())
            server().start();
    }

    // Stops the server's main process in its tracks: it takes no new connection and answers nothing,
    // as a server hung or behind a network that drops packets.
    bool pauseServer() {
        QFile pidFile(server().socketFolder() + u"/data/postmaster.pid"_s);
        if (!pidFile.open(QIODevice::ReadOnly))
            return false;
        paused_ = pid_t(pidFile.readLine().trimmed().toInt());
        return paused_ > 0 && ::kill(paused_, SIGSTOP) == 0;
    }

private:
    pid_t paused_ = 0;
};

// Every session on the database but the asker's has ended, within a bounded wait: the server noticed a
// killed workstation and rolled back what it had begun.
bool otherSessionsEnded(const TestDatabase& db) {
    const QString others = u"SELECT count(*) FROM pg_stat_activity "
                           u"WHERE datname = current_database() AND pid <> pg_backend_pid()"_s;
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (db.scalar(others) == u"0"_s)
            return true;
        QTest::qWait(50);
    }
    return false;
}

// Rows of 员工评价 missing any of what each save or import writes together with its code.
QString partRows(const TestDatabase& db) {
    return db.scalar(u"SELECT count(*) FROM 员工评价 WHERE 员工编号 IS NULL OR 其它备注 IS NULL"_s);
}

class ServerFaults : public FaultCases {
    Q_OBJECT

private Q_SLOTS:
    // The first workstation changes the row and its change is stored; the second, still holding the
    // row as it was, changes or deletes it and is refused, and the row is as the first left it.
    void twoWorkstationsOnOneRow_data() {
        QTest::addColumn<bool>("keyset");
        QTest::addColumn<Side>("first");
        QTest::addColumn<Change>("firstChange");
        QTest::addColumn<Change>("secondChange");
        for (const bool keyset : {true, false}) {
            const QString cursor = keyset ? u"keyset cursor: "_s : u"snapshot: "_s;
            const auto row = [&](const QString& name, Side first, Change firstChange, Change secondChange) {
                QTest::newRow(qPrintable(cursor + name)) << keyset << first << firstChange << secondChange;
            };
            row(u"the other saves, this one saves"_s, Side::OtherWorkstation, Change::Edit, Change::Edit);
            row(u"this one saves, the other saves"_s, Side::ThisWorkstation, Change::Edit, Change::Edit);
            row(u"the other saves, this one deletes"_s, Side::OtherWorkstation, Change::Edit, Change::Delete);
            row(u"the other deletes, this one saves"_s, Side::OtherWorkstation, Change::Delete, Change::Edit);
            row(u"this one deletes, the other saves"_s, Side::ThisWorkstation, Change::Delete, Change::Edit);
        }
    }
    void twoWorkstationsOnOneRow() {
        SKIP_WITHOUT_SERVER();
        QFETCH(bool, keyset);
        QFETCH(Side, first);
        QFETCH(Change, firstChange);
        QFETCH(Change, secondChange);
        TestDatabase db(Engine::Server);
        addEmployee(db);
        SaveLog phones(kTable, kPhone);
        const auto here = openEmployees(db, keyset);
        OtherWorkstation other(db.connectionString());
        QVERIFY_ACCEPTED(other.run(keyset ? "open keyset" : "open"));
        QCOMPARE(here->value(kPhone).toText(), kOldPhone);

        const QString firstPhone = u"5551111"_s;
        const QString secondPhone = u"5552222"_s;
        QVERIFY_ACCEPTED(first == Side::ThisWorkstation ? changeHere(*here, firstChange, firstPhone)
                                                        : changeThere(other, firstChange, firstPhone));
        if (firstChange == Change::Edit)
            phones.acknowledge(firstPhone);

        QVERIFY_REFUSED(first == Side::ThisWorkstation ? changeThere(other, secondChange, secondPhone)
                                                       : changeHere(*here, secondChange, secondPhone),
                        ErrorNumber::ChangedElsewhere, {kTable});
        QVERIFY_SURVIVED(db, phones);
        if (firstChange == Change::Delete) {
            QCOMPARE(employees(db), u"0"_s);
        } else {
            QCOMPARE(employees(db), u"1"_s);
            QCOMPARE(storedPhone(db), firstPhone);
        }
    }

    // An import of many rows in one transaction, its workstation killed (SIGKILL) before the commit:
    // the server ends the session and rolls it back, and the table holds none of the rows. Let to
    // commit, it holds all of them.
    void anImportKilledBeforeItsCommit_data() {
        QTest::addColumn<bool>("killed");
        QTest::newRow("killed") << true;
        QTest::newRow("committed") << false;
    }
    void anImportKilledBeforeItsCommit() {
        SKIP_WITHOUT_SERVER();
        QFETCH(bool, killed);
        constexpr int rows = 400;
        TestDatabase db(Engine::Server);
        SaveLog imported(QString::fromUtf8(protocol::BurstTable), QString::fromUtf8(protocol::BurstColumn));
        const auto writer = startFaultWriter({u"import"_s, db.connectionString(), QString::number(rows)});
        const std::optional<QByteArray> holding = writer->readLine(30s);
        QVERIFY2(holding == QByteArray(protocol::Holding), qPrintable(writer->diagnostics()));
        if (killed) {
            writer->kill();
        } else {
            writer->send("commit");
            QVERIFY2(writer->readLine() == QByteArray(protocol::Released), qPrintable(writer->diagnostics()));
            for (int number = 1; number <= rows; ++number)
                imported.acknowledge(protocol::burstCode(number));
        }
        QVERIFY2(otherSessionsEnded(db), "the killed workstation's session is still open on the server");
        QCOMPARE(db.scalar(u"SELECT count(*) FROM 员工评价"_s), QString::number(killed ? 0 : rows));
        QVERIFY_SURVIVED(db, imported);
    }

    // A workstation killed during a burst of saves, each a row of its own: every save it had reported
    // is stored once, and no row is stored in part.
    void killedDuringABurstOfSaves_data() {
        QTest::addColumn<bool>("keyset");
        addCursorRows("killed during saves");
    }
    void killedDuringABurstOfSaves() {
        SKIP_WITHOUT_SERVER();
        QFETCH(bool, keyset);
        TestDatabase db(Engine::Server);
        SaveLog saves(QString::fromUtf8(protocol::BurstTable), QString::fromUtf8(protocol::BurstColumn));
        // Each round's kill lands wherever the next save is; the rounds' numbers never meet.
        long first = 1;
        for (const int savesBeforeKill : {60, 120, 180}) {
            const auto writer =
                startFaultWriter({u"burst"_s, db.connectionString(), keyset ? u"keyset"_s : u"snapshot"_s,
                                  QString::number(first)});
            const QString unreported = acknowledgeBurstThenKill(*writer, savesBeforeKill, saves);
            QVERIFY2(unreported.isEmpty(), qPrintable(unreported));
            QVERIFY2(otherSessionsEnded(db), "the killed workstation's session is still open on the server");
            QVERIFY_SURVIVED(db, saves);
            QCOMPARE(partRows(db), u"0"_s);
            first += 100'000;
        }
    }

    // The server restarted under a connected recordset: its next save is refused with the message of a
    // lost connection, naming the server, and what the clerk typed stays pending; its next read
    // connects again and goes through at once, since reading again changes nothing. Either way the next
    // save goes through.
    void serverRestartedUnderARecordset_data() {
        QTest::addColumn<bool>("keyset");
        QTest::addColumn<bool>("saveFirst");
        for (const bool keyset : {true, false}) {
            const QString cursor = keyset ? u"keyset cursor, "_s : u"snapshot, "_s;
            QTest::newRow(qPrintable(cursor + u"a save first"_s)) << keyset << true;
            QTest::newRow(qPrintable(cursor + u"a read first"_s)) << keyset << false;
        }
    }
    void serverRestartedUnderARecordset() {
        SKIP_WITHOUT_SERVER();
        QFETCH(bool, keyset);
        QFETCH(bool, saveFirst);
        TestDatabase db(Engine::Server);
        addEmployee(db);
        SaveLog phones(kTable, kPhone);
        const auto rows = openEmployees(db, keyset);
        server().stop();
        server().start();
        const QString newPhone = u"5553333"_s;
        if (saveFirst) {
            rows->setValue(kPhone, newPhone);
            QVERIFY_REFUSED(refusalIfAny([&] { rows->update(); }), ErrorNumber::ServerUnavailable,
                            serverNames(db) << u"连接已断开"_s);
            QCOMPARE(rows->editMode(), EditMode::Editing);
            QCOMPARE(rows->value(kPhone).toText(), newPhone);
            QCOMPARE(storedPhone(db), kOldPhone);
        } else {
            QVERIFY_STORED(rows->requery());
            QCOMPARE(rows->value(kPhone).toText(), kOldPhone);
            rows->setValue(kPhone, newPhone);
        }
        QVERIFY_STORED(rows->update());
        phones.acknowledge(newPhone);
        QVERIFY_SURVIVED(db, phones);
        QCOMPARE(storedPhone(db), newPhone);
    }

    // A save that the server is still working on when its connection is cut (it waits for another
    // workstation's lock, and its session is ended under it): whether it took effect is unknown, so it
    // is not sent again, even once the lock has gone. The clerk is told the connection was lost, the
    // change stays pending, nothing is stored, and the next save goes through on a new connection.
    void aSaveCutOffMidWayIsNotSentAgain_data() {
        QTest::addColumn<bool>("keyset");
        addCursorRows("cut off");
    }
    void aSaveCutOffMidWayIsNotSentAgain() {
        SKIP_WITHOUT_SERVER();
        QFETCH(bool, keyset);
        TestDatabase db(Engine::Server);
        addEmployee(db);
        SaveLog phones(kTable, kPhone);
        const auto rows = openEmployees(db, keyset);
        std::optional<test::WriteLock> otherWorkstation(std::in_place, db);
        const PgConnection administrator(ConnectionString::server(db.connectionString()));
        std::atomic<bool> cut{false};
        std::thread cutter([&] {
            const QString waiting = u"SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE "
                                    u"datname = current_database() AND wait_event_type = 'Lock'"_s;
            try {
                for (int attempt = 0; attempt < 200 && !cut; ++attempt) {
                    cut = administrator.execute(waiting).rowCount() > 0;
                    std::this_thread::sleep_for(20ms);
                }
            } catch (const DbError&) {
                // Not cut: the case fails below.
            }
            otherWorkstation.reset();
        });
        const QString newPhone = u"5556666"_s;
        rows->setValue(kPhone, newPhone);
        const std::optional<DbError> refusal = refusalIfAny([&] { rows->update(); });
        cutter.join();
        QVERIFY2(cut, "the save never waited for the other workstation's lock");

        QVERIFY_REFUSED(refusal, ErrorNumber::ServerUnavailable, serverNames(db) << u"连接已断开"_s);
        QCOMPARE(rows->editMode(), EditMode::Editing);
        QCOMPARE(rows->value(kPhone).toText(), newPhone);
        QCOMPARE(storedPhone(db), kOldPhone);
        QVERIFY_STORED(rows->update());
        phones.acknowledge(newPhone);
        QVERIFY_SURVIVED(db, phones);
        QCOMPARE(storedPhone(db), newPhone);
    }

    // The other workstation's save after a restart: refused with the same message, and its next save
    // goes through.
    void serverRestartedUnderTheOtherWorkstation_data() {
        QTest::addColumn<bool>("keyset");
        addCursorRows("restarted");
    }
    void serverRestartedUnderTheOtherWorkstation() {
        SKIP_WITHOUT_SERVER();
        QFETCH(bool, keyset);
        TestDatabase db(Engine::Server);
        addEmployee(db);
        SaveLog phones(kTable, kPhone);
        OtherWorkstation other(db.connectionString());
        QVERIFY_ACCEPTED(other.run(keyset ? "open keyset" : "open"));
        server().stop();
        server().start();
        const QString newPhone = u"5554444"_s;
        QVERIFY_ACCEPTED(other.run(editCommand(newPhone)));
        QVERIFY_REFUSED(other.run("save"), ErrorNumber::ServerUnavailable,
                        serverNames(db) << u"连接已断开"_s);
        QCOMPARE(storedPhone(db), kOldPhone);
        QVERIFY_ACCEPTED(other.run("save"));
        phones.acknowledge(newPhone);
        QVERIFY_SURVIVED(db, phones);
    }

    // A workstation that starts while the server is stopped, or hung and answering nothing: a clear
    // message naming the server comes within the connection's bounded wait, and no hang.
    void aWorkstationStartsWithoutItsServer_data() {
        QTest::addColumn<LostServer>("lost");
        QTest::newRow("stopped") << LostServer::Stopped;
        QTest::newRow("not answering") << LostServer::NotAnswering;
    }
    void aWorkstationStartsWithoutItsServer() {
        SKIP_WITHOUT_SERVER();
        QFETCH(LostServer, lost);
        TestDatabase db(Engine::Server);
        ServerBackAtEnd back;
        if (lost == LostServer::Stopped)
            server().stop();
        else
            QVERIFY2(back.pauseServer(), "cannot pause the test server");
        OtherWorkstation other(db.connectionString());
        QVERIFY_REFUSED(other.run("open", kHangLimit), ErrorNumber::ServerUnavailable,
                        serverNames(db) << u"无法连接"_s);
    }

    // A connected recordset whose server stopped for good: each save is refused with a message naming
    // the server, what was typed stays pending, and nothing is written.
    void serverStoppedUnderARecordset_data() {
        QTest::addColumn<bool>("keyset");
        addCursorRows("stopped");
    }
    void serverStoppedUnderARecordset() {
        SKIP_WITHOUT_SERVER();
        QFETCH(bool, keyset);
        TestDatabase db(Engine::Server);
        addEmployee(db);
        const auto rows = openEmployees(db, keyset);
        {
            const ServerBackAtEnd back;
            server().stop();
            rows->setValue(kPhone, u"5555555"_s);
            QVERIFY_REFUSED(refusalIfAny([&] { rows->update(); }), ErrorNumber::ServerUnavailable,
                            serverNames(db) << u"连接已断开"_s);
            QVERIFY_REFUSED(refusalIfAny([&] { rows->update(); }), ErrorNumber::ServerUnavailable,
                            serverNames(db) << u"无法连接"_s);
            QCOMPARE(rows->editMode(), EditMode::Editing);
        }
        QCOMPARE(storedPhone(db), kOldPhone);
    }
};

} // namespace

std::unique_ptr<QObject> serverFaults() {
    return std::make_unique<ServerFaults>();
}

} // namespace quorrin::faults

#include "ServerFaults.moc"
