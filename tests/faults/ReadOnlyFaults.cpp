// The database file, or its folder, read-only: at start, and appearing while a recordset has a change
// waiting. The writer runs in fault_writer as a user whom the permission bits stop.

#include "FaultChecks.h"
#include "FaultLedger.h"
#include "FaultSuite.h"
#include "WriterProcess.h"
#include "WriterProtocol.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using quorrin::data::DbError;
using quorrin::data::ErrorNumber::AccessDenied;
using quorrin::test::TestDatabase;

namespace quorrin::faults {
namespace {
enum class ReadOnly { File, Folder };
enum class Cursor { Keyset, Snapshot };
} // namespace
} // namespace quorrin::faults

Q_DECLARE_METATYPE(quorrin::faults::ReadOnly)
Q_DECLARE_METATYPE(quorrin::faults::Cursor)

namespace quorrin::faults {

namespace {

const QString kTable = u"员工职务"_s;
const QString kColumn = u"员工职务"_s;

// Sets a path's permission bits for as long as it lives, or until restore().
class ModeGuard {
public:
    ModeGuard(const QString& path, mode_t mode) : path_(QFile::encodeName(path)) {
        struct stat status {};
        if (::stat(path_.constData(), &status) == 0 && ::chmod(path_.constData(), mode) == 0)
            previous_ = status.st_mode & 07777;
    }
    ~ModeGuard() { restore(); }
    ModeGuard(const ModeGuard&) = delete;
    ModeGuard& operator=(const ModeGuard&) = delete;

    bool isSet() const { return previous_ >= 0; }
    void restore() {
        if (previous_ >= 0)
            ::chmod(path_.constData(), mode_t(previous_));
        previous_ = -1;
    }

private:
    QByteArray path_;
    int previous_ = -1;
};

std::unique_ptr<ModeGuard> makeReadOnly(const TestDatabase& db, ReadOnly what) {
    return what == ReadOnly::File ? std::make_unique<ModeGuard>(db.filePath(), 0444)
                                  : std::make_unique<ModeGuard>(QFileInfo(db.filePath()).path(), 0555);
}

// A recordset on 员工职务 in fault_writer's session: each command answered with the data layer's
// error, if any.
class WriterSession {
public:
    WriterSession(const UnprivilegedWriter& writer, const TestDatabase& db)
        : child_(writer.start({u"session"_s, db.applicationFolder(), kTable, kColumn})) {}

    std::optional<DbError> open(Cursor cursor) {
        return request(cursor == Cursor::Keyset ? "open keyset" : "open");
    }
    std::optional<DbError> add(const QString& text) { return request("add " + protocol::encodeText(text)); }
    std::optional<DbError> save() { return request("save"); }

    // The edit mode ("adding", "editing", "none") and the text of the column, as the recordset has them.
    std::pair<QByteArray, QString> pending() {
        QByteArray fields;
        request("pending", &fields);
        return {protocol::word(fields, 0), protocol::decodeText(protocol::word(fields, 1))};
    }

    std::optional<int> finish() {
        child_->closeInput();
        return child_->waitForExit();
    }

private:
    std::optional<DbError> request(const QByteArray& command, QByteArray* fields = nullptr) {
        child_->send(command);
        const std::optional<QByteArray> reply = child_->readLine();
        if (!reply)
            return DbError(0, u"fault_writer gave no answer to “%1”: %2"_s.arg(QString::fromUtf8(command),
                                                                               child_->diagnostics()));
        if (reply->startsWith("error "))
            return DbError(protocol::word(*reply, 1).toInt(),
                           QString::fromUtf8(protocol::wordsFrom(*reply, 2)));
        if (fields)
            *fields = reply->mid(3);
        return std::nullopt;
    }

    std::unique_ptr<ChildProcess> child_;
};

class ReadOnlyFaults : public FaultCases {
    Q_OBJECT

private Q_SLOTS:
    void readOnlyAtStart_data() {
        QTest::addColumn<ReadOnly>("readOnly");
        QTest::addColumn<Cursor>("cursor");
        QTest::newRow("file, snapshot") << ReadOnly::File << Cursor::Snapshot;
        QTest::newRow("file, keyset") << ReadOnly::File << Cursor::Keyset;
        QTest::newRow("folder, snapshot") << ReadOnly::Folder << Cursor::Snapshot;
        QTest::newRow("folder, keyset") << ReadOnly::Folder << Cursor::Keyset;
    }
    // A read-only file still opens, for reading; a read-only folder does not, since SQLite cannot make
    // its shared-memory file there. Either way the refusal names the file, the typed change waits, and
    // it is stored once the file is writable again.
    void readOnlyAtStart() {
        QFETCH(ReadOnly, readOnly);
        QFETCH(Cursor, cursor);
        TestDatabase db;
        const UnprivilegedWriter writer(db.applicationFolder());
        if (!writer.unavailableReason().isEmpty())
            FAULT_SKIP(writer.unavailableReason());
        SaveLog saves(kTable, kColumn);
        const auto guard = makeReadOnly(db, readOnly);
        QVERIFY(guard->isSet());
        WriterSession session(writer, db);
        if (readOnly == ReadOnly::Folder) {
            QVERIFY_REFUSED(session.open(cursor), AccessDenied, {db.filePath()});
            guard->restore();
            QVERIFY_ACCEPTED(session.open(cursor));
            QVERIFY_ACCEPTED(session.add(u"柜员"_s));
        } else {
            QVERIFY_ACCEPTED(session.open(cursor));
            QVERIFY_ACCEPTED(session.add(u"柜员"_s));
            QVERIFY_REFUSED(session.save(), AccessDenied, {db.filePath()});
            QCOMPARE(session.pending(), std::make_pair(QByteArray("adding"), u"柜员"_s));
            guard->restore();
            // SQLite keeps a file opened read-only so while any connection of the process is open
            // on it: the save opens them again.
        }
        QVERIFY_ACCEPTED(session.save());
        saves.acknowledge(u"柜员"_s);
        // The saved row is read back through the connection as it is now.
        QCOMPARE(session.pending(), std::make_pair(QByteArray("none"), u"柜员"_s));
        QCOMPARE(session.finish(), 0);
        QVERIFY_SURVIVED(db, saves);
    }

    void readOnlyWhileEditing_data() { readOnlyAtStart_data(); }
    // The bits change while the change is typed. A descriptor opened for writing keeps its access, so
    // SQLite may still store the change: what counts is that nothing typed is lost, that a refusal is
    // clear, and that the program goes on saving once the file is writable again.
    void readOnlyWhileEditing() {
        QFETCH(ReadOnly, readOnly);
        QFETCH(Cursor, cursor);
        TestDatabase db;
        const UnprivilegedWriter writer(db.applicationFolder());
        if (!writer.unavailableReason().isEmpty())
            FAULT_SKIP(writer.unavailableReason());
        SaveLog saves(kTable, kColumn);
        WriterSession session(writer, db);
        QVERIFY_ACCEPTED(session.open(cursor));
        QVERIFY_ACCEPTED(session.add(u"柜员"_s));
        const auto guard = makeReadOnly(db, readOnly);
        QVERIFY(guard->isSet());
        if (const auto refusal = session.save()) {
            QVERIFY_REFUSED(refusal, AccessDenied, {db.filePath()});
            QCOMPARE(session.pending(), std::make_pair(QByteArray("adding"), u"柜员"_s));
            guard->restore();
            QVERIFY_ACCEPTED(session.save());
        }
        saves.acknowledge(u"柜员"_s);
        guard->restore();
        QVERIFY_ACCEPTED(session.add(u"大堂经理"_s));
        QVERIFY_ACCEPTED(session.save());
        saves.acknowledge(u"大堂经理"_s);
        QCOMPARE(session.finish(), 0);
        QVERIFY_SURVIVED(db, saves);
    }
};

} // namespace

std::unique_ptr<QObject> readOnlyFaults() {
    return std::make_unique<ReadOnlyFaults>();
}

} // namespace quorrin::faults

#include "ReadOnlyFaults.moc"
