#include "RecordsetMeasures.h"

#include "BareSqlite.h"
#include "ProcessMemory.h"
#include "data/CellStore.h"
#include "data/Connection.h"
#include "data/Recordset.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <memory>
#include <stdexcept>
#include <vector>

namespace quorrin::bench {

namespace {

using data::Recordset;

const QString Employees = QStringLiteral("员工档案");
const QString Evaluations = QStringLiteral("员工评价");

std::shared_ptr<data::Connection> connect(const BenchDatabase& database) {
    auto connection = std::make_shared<data::Connection>(database.connectionString());
    connection->open();
    return connection;
}

// As OpenRecordset gives it: a client-side snapshot on a connection of its own.
std::unique_ptr<Recordset> openSnapshot(const BenchDatabase& database, const QString& table) {
    auto recordset = std::make_unique<Recordset>();
    recordset->setCursorLocation(data::CursorLocation::Client);
    recordset->open(data::Source::table(table), connect(database), data::CursorType::Dynamic,
                    data::LockType::Optimistic);
    return recordset;
}

Checksum snapshotOfEmployees(const BenchDatabase& database) {
    return visitEveryCell(*openSnapshot(database, Employees));
}

// As a window on the shared connection reads it: moved from the first row to the last, every field
// of the current row read once.
Checksum keysetWalkOfEvaluations(const BenchDatabase& database) {
    Recordset recordset;
    recordset.open(data::Source::table(Evaluations), connect(database), data::CursorType::Keyset,
                   data::LockType::Optimistic);
    Checksum sum = 0;
    const int columns = recordset.fieldCount();
    if (recordset.recordCount() > 0)
        recordset.moveFirst();
    while (!recordset.eof()) {
        const long row = recordset.currentIndex();
        for (int column = 0; column < columns; ++column)
            sum += touch(recordset.cellAt(row, column));
        recordset.moveNext();
    }
    return sum;
}

// The same walk by hand: the row ids in rowid order, as the cursor keeps them, then one fetch per row,
// each value read in its own type.
Checksum bareKeysetWalkOfEvaluations(const BenchDatabase& database) {
    const BareFile file(database);
    std::vector<std::int64_t> rowids;
    {
        data::Statement keys = file.prepare("SELECT rowid FROM 员工评价 ORDER BY rowid");
        while (keys.step())
            rowids.push_back(keys.columnInt64(0));
    }
    data::Statement fetch = file.prepare("SELECT * FROM 员工评价 WHERE rowid = ?1");
    Checksum sum = 0;
    for (const std::int64_t rowid : rowids) {
        sqlite3_bind_int64(fetch.handle(), 1, rowid);
        if (fetch.step())
            sum += readTypedRow(fetch.handle());
        sqlite3_reset(fetch.handle());
    }
    return sum;
}

// What the process really holds for a snapshot: the allocator's bytes in use, mapped blocks
// included, and the chunks that the store maps itself, before and after the open, with no pooled
// chunk left to reuse.
std::size_t bytesInUse() {
    return heapBytesInUse() + data::CellTable::mappedBytes();
}

double heldBytesOfEmployeeSnapshot(const BenchDatabase& database) {
    data::CellTable::releasePooledChunks();
    const std::size_t before = bytesInUse();
    const std::unique_ptr<Recordset> snapshot = openSnapshot(database, Employees);
    return double(bytesInUse() - before);
}

double payloadBytesOfEmployees(const BenchDatabase& database) {
    const BareFile file(database);
    data::Statement select = file.prepare("SELECT * FROM 员工档案");
    double bytes = 0;
    while (select.step())
        forEachTextCell(select.handle(), [&bytes](const char*, std::size_t size) { bytes += double(size); });
    return bytes;
}

// What a Qt developer would write instead: Qt SQL's SQLite driver, a forward-only query, every value
// kept as a QVariant in a list of rows.
Checksum qtSqlRowsOfEmployees(const BenchDatabase& database) {
    static int connections = 0;
    const QString name = QStringLiteral("quorrin-bench-%1").arg(++connections);
    Checksum sum = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(database.filePath());
        if (!db.open())
            throw std::runtime_error("Qt SQL cannot open the file: " + db.lastError().text().toStdString());
        QList<QVariantList> rows;
        {
            QSqlQuery query(db);
            query.setForwardOnly(true);
            if (!query.exec(QStringLiteral("SELECT * FROM 员工档案")))
                throw std::runtime_error("Qt SQL query failed: " + query.lastError().text().toStdString());
            const int columns = query.record().count();
            while (query.next()) {
                QVariantList row;
                row.reserve(columns);
                for (int column = 0; column < columns; ++column)
                    row.append(query.value(column));
                rows.append(std::move(row));
            }
        }
        // The same visit as ours: every value's size, read without converting it.
        for (const QVariantList& row : rows)
            for (const QVariant& value : row)
                if (value.typeId() == QMetaType::QString)
                    sum += std::size_t(static_cast<const QString*>(value.constData())->size());
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return sum;
}

} // namespace

void addRecordsetMeasures(Registry& registry, const BenchDatabase& database) {
    registry.add(TimedComparison{"open_snapshot_employees",
                                 [&database] { return snapshotOfEmployees(database); },
                                 [&database] { return bareScanOfEmployees(database); }});
    // A first open: no chunk or row list left by an earlier snapshot, and the allocator has given its
    // free memory back, so every block is a new page.
    registry.add(TimedComparison{"open_snapshot_employees_cold",
                                 [&database] { return snapshotOfEmployees(database); },
                                 [&database] { return bareScanOfEmployees(database); },
                                 [] {
                                     data::CellTable::releasePooledChunks();
                                     releaseFreeHeap();
                                 }});
    registry.add(TimedComparison{"open_keyset_evaluations",
                                 [&database] { return keysetWalkOfEvaluations(database); },
                                 [&database] { return bareKeysetWalkOfEvaluations(database); }});
    registry.add(TimedComparison{"peer_qtsql_employees",
                                 [&database] { return snapshotOfEmployees(database); },
                                 [&database] { return qtSqlRowsOfEmployees(database); }});
    registry.add(MemoryComparison{"snapshot_bytes_employees",
                                  [&database] { return heldBytesOfEmployeeSnapshot(database); },
                                  [&database] { return payloadBytesOfEmployees(database); }});
}

} // namespace quorrin::bench
