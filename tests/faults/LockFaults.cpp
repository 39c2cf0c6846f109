// The database locked by another process that holds a write transaction for longer than the busy
// timeout, and then commits: the save in between is refused as locked, the change waits, and the next
// try stores it once, beside the other process's row.

#include "FaultChecks.h"
#include "FaultLedger.h"
#include "FaultSuite.h"
#include "WriterProcess.h"
#include "WriterProtocol.h"
#include "data/Connection.h"
#include "data/Recordset.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace quorrin::data;
using quorrin::test::TestDatabase;

namespace quorrin::faults {

namespace {

// The program waits Connection::DefaultBusyTimeoutMs; the cases wait less, to stay quick. The other
// process holds its lock until told to let go, so any wait runs out.
constexpr int kShortBusyTimeoutMs = 300;

const QString kExisting = u"柜员"_s;
const QString kTyped = u"大堂经理"_s;

class LockFaults : public FaultCases {
    Q_OBJECT

private Q_SLOTS:
    void lockedByAnotherProcess_data() {
        QTest::addColumn<Change>("change");
        QTest::addColumn<int>("rowsAfter");
        QTest::newRow("adding a row") << Change::Add << 3;
        QTest::newRow("changing a row") << Change::Edit << 2;
        QTest::newRow("deleting a row") << Change::Delete << 1;
    }
    void lockedByAnotherProcess() {
        QFETCH(Change, change);
        QFETCH(int, rowsAfter);
        TestDatabase db;
        db.exec(u"INSERT INTO 员工职务 VALUES ('%1')"_s.arg(kExisting));
        SaveLog saves(QString::fromUtf8(protocol::HoldTable), QString::fromUtf8(protocol::HoldColumn));
        if (change != Change::Delete)
            saves.acknowledge(kExisting);

        auto connection = std::make_shared<Connection>(db.connectionString());
        connection->setBusyTimeout(kShortBusyTimeoutMs);
        QVERIFY_STORED(connection->open());
        Recordset titles;
        QVERIFY_STORED(beginTitleChange(titles, connection, change, kTyped));
        const auto apply = [&] { saveTitleChange(titles, change); };

        const auto other = startFaultWriter({u"hold"_s, db.applicationFolder()});
        QCOMPARE(other->readLine(), QByteArray(protocol::Holding));
        QVERIFY_REFUSED(refusalIfAny(apply), ErrorNumber::DatabaseLocked, {db.filePath()});
        if (change == Change::Delete) {
            QCOMPARE(titles.value(0).toText(), kExisting);
        } else {
            QCOMPARE(titles.editMode(), change == Change::Add ? EditMode::Adding : EditMode::Editing);
            QCOMPARE(titles.value(0).toText(), kTyped);
        }

        other->send("commit");
        QCOMPARE(other->readLine(), QByteArray(protocol::Released));
        QCOMPARE(other->waitForExit(), 0);
        saves.acknowledge(protocol::heldRow());

        QVERIFY_STORED(apply());
        if (change == Change::Add)
            saves.acknowledge(kTyped);
        if (change == Change::Edit)
            saves.replace(kExisting, kTyped);
        QVERIFY_SURVIVED(db, saves);
        QCOMPARE(db.scalar(u"SELECT count(*) FROM 员工职务"_s).toInt(), rowsAfter);
    }
};

} // namespace

std::unique_ptr<QObject> lockFaults() {
    return std::make_unique<LockFaults>();
}

} // namespace quorrin::faults

#include "LockFaults.moc"
