#pragma once

#include "data/CellStore.h"
#include "data/Connection.h"
#include "data/Source.h"
#include "data/TextColumn.h"
#include "data/Value.h"

#include <QObject>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace quorrin::data {

class RowStore;
class ServerTable;
class Statement;

// The description of an update or delete that found the row changed or deleted since it was read.
DbError changedElsewhere(const QString& table, const QString& outcome);

enum class CursorLocation { Server = 2, Client = 3 };
enum class CursorType { ForwardOnly = 0, Keyset = 1, Dynamic = 2, Static = 3 };
enum class LockType { ReadOnly = 1, Pessimistic = 2, Optimistic = 3, BatchOptimistic = 4 };
enum class EditMode { None, Editing, Adding };

// Positions reported by absolutePosition() when there is no current row.
namespace Position {
inline constexpr long Unknown = -1;
inline constexpr long BeforeFirst = -2;
inline constexpr long AfterLast = -3;
} // namespace Position

// A set of rows with a current row, as the windows use it: moves, bookmarks, field access by
// ordinal or name, and writes of the current row that reach the file at once.
//
// On the server side (the shared connection) it is a keyset cursor; on the client side a static
// snapshot, on a database file as on a database server. Writes go back by rowid, each as one transaction,
// with every value bound as a parameter; a source without a base table is read-only. Whatever the SQLite file
// refuses is raised as DbError, and the pending change stays, so that cancelUpdate() or a corrected update()
// recovers.
//
// Every update and delete is optimistic: it applies only where the row still holds, column by
// column, the values the recordset read (a keyset cursor keeps the current row's values as first
// read). A row changed or deleted through another connection or program, or a rowid that now belongs
// to another row, writes nothing and raises ChangedElsewhere; resyncCurrent() then reads the row as
// it now is. No write goes into a file that has been moved, replaced or truncated (FileReplaced).
//
// As in immediate update mode: moving off a row with a pending change, or beginning a new row,
// stores the pending change first. Pessimistic and optimistic locking behave alike: SQLite locks
// the file, not rows, while one write transaction runs.
class Recordset : public QObject {
    Q_OBJECT
public:
    explicit Recordset(QObject* parent = nullptr);
    ~Recordset() override;

    CursorLocation cursorLocation() const { return location_; }
    void setCursorLocation(CursorLocation location) { location_ = location; }

    void open(const Source& source, std::shared_ptr<Connection> connection,
              CursorType cursorType = CursorType::Keyset, LockType lockType = LockType::Optimistic);
    // Opens a keyset cursor on the server side whose row ids were read already (readKeysetKeys), so
    // that a long read of them need not run on this thread. A requery reads them again.
    void openKeyset(const Source& source, std::shared_ptr<Connection> connection,
                    std::vector<std::int64_t> keys, LockType lockType = LockType::Optimistic);
    void close();
    ObjectState state() const { return store_ ? ObjectState::Open : ObjectState::Closed; }
    bool isOpen() const { return store_ != nullptr; }

    CursorType cursorType() const { return cursorType_; }
    LockType lockType() const { return lockType_; }
    bool isUpdatable() const;
    const std::shared_ptr<Connection>& activeConnection() const { return connection_; }

    long recordCount() const;
    bool bof() const;
    bool eof() const;
    std::int64_t bookmark() const;
    void setBookmark(std::int64_t bookmark);
    // The bookmark of row 0..recordCount()-1 without moving there: for a grid that names a row.
    std::int64_t bookmarkAt(long row) const;
    long absolutePosition() const;
    EditMode editMode() const { return editMode_; }

    int fieldCount() const;
    QString fieldName(int ordinal) const;
    int fieldIndex(const QString& name) const; // ignores letter case; throws when unknown
    Value value(int ordinal) const;
    Value value(const QString& name) const { return value(fieldIndex(name)); }
    void setValue(int ordinal, const Value& value);
    void setValue(const QString& name, const Value& value) { setValue(fieldIndex(name), value); }

    void moveFirst();
    void moveNext();
    void movePrevious();
    void moveLast();

    void addNew();
    void update();
    void updateBatch() { update(); } // at most the current row is ever pending
    void cancelUpdate();
    void deleteCurrent();
    void requery();
    // Reads the current row again from the file and drops a pending change. Returns false when the
    // row is gone: the recordset then stands where a deleted row stood, one move from the next.
    bool resyncCurrent();

    // Reading without moving, for grids and exports: row 0..recordCount()-1, as stored.
    // A snapshot's cells are read inline: a grid or an export reads every one of them.
    CellView cellAt(long row, int column) const {
        // A row or column below 0 turns into a number beyond every count.
        if (snapshotTable_ && std::size_t(row) < snapshotTable_->size() &&
            unsigned(column) < unsigned(snapshotTable_->columnCount()))
            return snapshotTable_->cell(std::size_t(row), column);
        return storedCellAt(row, column);
    }
    // The current row's index, or -1 when there is none (before the first, after the last, a new
    // row being added, or the current row deleted).
    long currentIndex() const;
    std::size_t bytesHeld() const;
    // The non-null values of one field, as texts, of the rows that still exist, in the recordset's
    // order: for lists. A keyset cursor reads them in one ordered scan of its table, not row by row.
    TextColumn listValues(int ordinal) const;
    // A second client-side snapshot of the same rows, copied in memory, on the same connection: for
    // a grid that shows what a snapshot read without reading the table again. Only a snapshot has it.
    std::unique_ptr<Recordset> snapshotCopy() const;

Q_SIGNALS:
    void moveComplete();
    // Each change of the row set is announced before it happens and reported after, as item
    // models need it.
    void rowsAboutToReset();
    void rowsReset(); // opened, requeried or closed
    void rowAboutToBeInserted(long row);
    void rowInserted(long row);
    void rowAboutToBeRemoved(long row);
    void rowRemoved(long row);
    void rowChanged(long row);

private:
    friend class Connection;
    void releaseStatements();
    void prepareStatements();

    friend class RowScan;
    void requireOpen() const;
    CellView storedCellAt(long row, int column) const;
    void requireCurrentRow() const;
    void requireUpdatable() const;
    void openWith(CursorLocation location, const Source& source, std::shared_ptr<Connection> connection,
                  CursorType cursorType, LockType lockType, std::optional<std::vector<std::int64_t>> keys);
    void load(std::optional<std::vector<std::int64_t>> keys = std::nullopt);
    std::unique_ptr<RowStore> loadFromFile(std::optional<std::vector<std::int64_t>> keys);
    std::unique_ptr<RowStore> loadFromServer(std::optional<std::vector<std::int64_t>> keys);
    std::int64_t insertInFile(RowEncoder& row);
    void updateInFile(std::int64_t rowid, RowEncoder& row);
    void deleteInFile();
    // The same on a server connection (RecordsetOnServer.cpp).
    std::int64_t insertOnServer(RowEncoder& row);
    void updateOnServer(std::int64_t rowid, RowEncoder& row);
    void deleteOnServer();
    bool rereadOnServer(RowEncoder& row);
    ServerTable serverTable() const;
    std::vector<Value> currentValuesAsRead() const;
    void storePendingBeforeMove();
    void positionAt(long index);
    void readRowBack(std::int64_t rowid, RowEncoder& row);
    std::int64_t insertPending();
    void updatePending(std::int64_t rowid);
    // " AND column = ?n ..." for every field of the current row, with the values it was read with
    // appended to `bound`.
    QString readValuesCondition(std::vector<Value>& bound) const;
    void removeCurrentFromStore();
    QString rowSelectSql() const;

    CursorLocation location_ = CursorLocation::Server;
    CursorType cursorType_ = CursorType::Keyset;
    LockType lockType_ = LockType::Optimistic;
    std::optional<Source> source_;
    std::shared_ptr<Connection> connection_;
    std::unique_ptr<RowStore> store_;
    // The cells of the store when it is a snapshot.
    const CellTable* snapshotTable_ = nullptr;
    QStringList fields_;
    std::vector<char> dateColumns_;

    long position_ = 0;
    bool currentDeleted_ = false;
    EditMode editMode_ = EditMode::None;
    std::vector<std::optional<Value>> pending_;
    long positionBeforeAdd_ = 0;
};

// The row ids of the rows of a table source that a keyset cursor on it holds, in its order, read on a
// connection of their own: on any thread. Throws DbError.
std::vector<std::int64_t> readKeysetKeys(const QString& connectionString, const Source& source);

} // namespace quorrin::data
