// The power cut in the middle of a burst of saves through the data layer, staged by FaultVfs: what was
// not synced is gone (or partly on the disk, or torn), the machine starts again, and the file passes
// integrity_check and holds every save that had been reported as done. A kill (CrashFaults) never
// drops the system's cache; this is what finds a save reported before it was durable.

#include "EvaluationBurst.h"
#include "FaultChecks.h"
#include "FaultLedger.h"
#include "FaultSuite.h"
#include "FaultVfs.h"
#include "WriterProtocol.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/Recordset.h"
#include "data/Source.h"
#include "data/Sqlite.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace quorrin::data;
using quorrin::test::TestDatabase;

Q_DECLARE_METATYPE(quorrin::faults::PowerCut)

namespace quorrin::faults {

namespace {

// Each round cuts the power after this many writes, wherever that falls: in a save's log frames, its
// commit, a checkpoint into the file or the restart of the log.
constexpr int kWritesBeforeEachCut[] = {7, 26, 60, 173, 311, 509};
// A save writes a few pages: a round that saves this often has lost its cut.
constexpr int kMostSavesPerRound = 2000;
// Numbers of the rounds' saves lie this far apart, so that they never meet.
constexpr long kNumbersPerRound = 100'000;
// Pages in the log before a save folds it into the file: small, so that cuts land in checkpoints too.
constexpr char kFrequentCheckpoints[] = "PRAGMA wal_autocheckpoint=16";

class PowerCutFaults : public FaultCases {
    Q_OBJECT

private Q_SLOTS:
    void powerCutDuringABurstOfSaves_data() {
        QTest::addColumn<PowerCut>("cut");
        QTest::addColumn<QString>("cursor");
        for (const char* cursor : {"keyset", "snapshot"}) {
            QTest::addRow("unsynced writes lost, %s", cursor) << PowerCut::UnsyncedWritesLost << cursor;
            QTest::addRow("some unsynced writes kept, %s", cursor)
                << PowerCut::SomeUnsyncedWritesKept << cursor;
            QTest::addRow("last sector torn, %s", cursor) << PowerCut::LastSectorTorn << cursor;
        }
    }
    void powerCutDuringABurstOfSaves() {
        QFETCH(PowerCut, cut);
        QFETCH(QString, cursor);
        TestDatabase db;
        FaultVfs vfs;
        SaveLog saves(QString::fromUtf8(protocol::BurstTable), QString::fromUtf8(protocol::BurstColumn));
        long first = 1;
        for (const int writesBeforeCut : kWritesBeforeEachCut) {
            {
                auto connection = std::make_shared<Connection>(db.connectionString());
                connection->setVfsName(FaultVfs::Name);
                QVERIFY_STORED(connection->open());
                QVERIFY_STORED(execute(connection->handle(), kFrequentCheckpoints, db.filePath()));
                Recordset evaluations;
                evaluations.setCursorLocation(cursor == u"keyset"_s ? CursorLocation::Server
                                                                    : CursorLocation::Client);
                QVERIFY_STORED(
                    evaluations.open(Source::table(QString::fromUtf8(protocol::BurstTable)), connection,
                                     cursor == u"keyset"_s ? CursorType::Keyset : CursorType::Dynamic));
                vfs.cutPowerAfterWrites(writesBeforeCut, cut);
                for (long number = first; number < first + kMostSavesPerRound && !vfs.powerIsOff(); ++number)
                    if (!refusalIfAny([&] { addEvaluation(evaluations, number); }))
                        saves.acknowledge(protocol::burstCode(number));
                QVERIFY2(vfs.powerIsOff(), "the saves did not go through the faulty disk");
                QVERIFY(vfs.cutIsStaged());
            } // the machine is off: every connection goes
            vfs.restorePower();
            QVERIFY_SURVIVED(db, saves);
            first += kNumbersPerRound;
        }
        QVERIFY(vfs.syncs() > 0);
    }
};

} // namespace

std::unique_ptr<QObject> powerCutFaults() {
    return std::make_unique<PowerCutFaults>();
}

} // namespace quorrin::faults

#include "PowerCutFaults.moc"
