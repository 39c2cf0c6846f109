// The program killed (SIGKILL) during a burst of saves, as by a crash or the task manager: afterwards
// the file is sound and holds every save that had been reported as done. On a server, the same, and no
// row is half written. A kill leaves the system's
// cache to reach the disk, so it cannot tell a durable save from one that is not: PowerCutFaults does.

#include "FaultChecks.h"
#include "FaultLedger.h"
#include "FaultSuite.h"
#include "WriterProcess.h"
#include "WriterProtocol.h"
#include "data/Connection.h"
#include "data/Recordset.h"
#include "data/Source.h"
#include "data/Sqlite.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace quorrin::data;
using quorrin::test::Engine;
using quorrin::test::TestDatabase;

Q_DECLARE_METATYPE(quorrin::test::Engine)

namespace quorrin::faults {

namespace {

// Each round kills the writer after this many reported saves, at whatever point of its next save it is.
constexpr int kSavesBeforeEachKill[] = {150, 300, 450};
// Numbers of the rounds' saves lie this far apart, so that they never meet.
constexpr long kNumbersPerRound = 100'000;

QString pragma(Connection& connection, const QString& name) {
    Statement statement(connection.handle(), u"PRAGMA "_s + name, connection.filePath());
    return statement.step() ? statement.columnText(0) : QString();
}

class CrashFaults : public FaultCases {
    Q_OBJECT

private Q_SLOTS:
    void killedDuringABurstOfSaves_data() {
        QTest::addColumn<QString>("cursor");
        QTest::addColumn<Engine>("engine");
        QTest::newRow("keyset cursor") << u"keyset"_s << Engine::File;
        QTest::newRow("client-side snapshot") << u"snapshot"_s << Engine::File;
        QTest::newRow("keyset cursor on a server") << u"keyset"_s << Engine::Server;
        QTest::newRow("client-side snapshot on a server") << u"snapshot"_s << Engine::Server;
    }
    void killedDuringABurstOfSaves() {
        QFETCH(QString, cursor);
        QFETCH(Engine, engine);
        if (!TestDatabase::isAvailable(engine))
            QSKIP("PostgreSQL 15 is not installed: the cases on a server are skipped");
        TestDatabase db(engine);
        // The writer finds a file under the folder, or a server named by the connection string.
        const QString place = engine == Engine::File ? db.applicationFolder() : db.connectionString();
        SaveLog saves(QString::fromUtf8(protocol::BurstTable), QString::fromUtf8(protocol::BurstColumn));
        long first = 1;
        for (const int savesBeforeKill : kSavesBeforeEachKill) {
            const auto writer = startFaultWriter({u"burst"_s, place, cursor, QString::number(first)});
            const QString unreported = acknowledgeBurstThenKill(*writer, savesBeforeKill, saves);
            QVERIFY2(unreported.isEmpty(), qPrintable(unreported));
            QVERIFY_SURVIVED(db, saves);
            // Every save writes all eleven fields in one statement: none stops halfway.
            QCOMPARE(db.scalar(u"SELECT count(*) FROM 员工评价 WHERE 员工姓名 IS NULL OR 所在部门 IS NULL OR "
                               u"评价日期 IS NULL OR 顾客评语 IS NULL OR 出勤 IS NULL OR 工作业绩 IS NULL OR "
                               u"业务技能 IS NULL OR 其它备注 IS NULL OR 星级 IS NULL OR 得分 IS NULL"_s),
                     u"0"_s);
            first += kNumbersPerRound;
        }

        // The program, started again, goes on saving to the same file.
        Recordset evaluations;
        auto connection = std::make_shared<Connection>(db.connectionString());
        QVERIFY_STORED(connection->open());
        QVERIFY_STORED(evaluations.open(Source::table(QString::fromUtf8(protocol::BurstTable)), connection));
        evaluations.addNew();
        evaluations.setValue(0, u"重新启动后"_s);
        QVERIFY_STORED(evaluations.update());
        saves.acknowledge(u"重新启动后"_s);
        QVERIFY_SURVIVED(db, saves);
    }

    void everyConnectionCommitsDurably() {
        TestDatabase db;
        Connection connection(db.connectionString());
        QVERIFY_STORED(connection.open());
        QCOMPARE(pragma(connection, u"journal_mode"_s), u"wal"_s);
        QCOMPARE(pragma(connection, u"synchronous"_s), u"2"_s); // FULL
    }
};

} // namespace

std::unique_ptr<QObject> crashFaults() {
    return std::make_unique<CrashFaults>();
}

} // namespace quorrin::faults

#include "CrashFaults.moc"
