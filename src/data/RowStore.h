#pragma once

#include "data/CellStore.h"
#include "data/Sqlite.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace quorrin::data {

// Where a recordset's rows live. Rows are addressed by index 0..size()-1 and identified by a key:
// the rowid for a table, a sequence number for a free statement.
class RowStore {
public:
    virtual ~RowStore() = default;
    virtual std::size_t size() const = 0;
    virtual std::int64_t key(std::size_t row) const = 0;
    virtual std::optional<std::size_t> find(std::int64_t key) const = 0;
    // Valid until the next call on the store.
    virtual CellView cell(std::size_t row, int column) const = 0;
    virtual void append(std::int64_t key, const RowEncoder& row) = 0;
    virtual void replace(std::size_t row, const RowEncoder& encoded) = 0;
    virtual void remove(std::size_t row) = 0;
    virtual std::size_t bytesHeld() const = 0;
    // The row that is current from now on. Its values, once read, stay as they were read until the
    // row is replaced or another row becomes current: they are what an update or delete of the row
    // checks the file against. A snapshot keeps every row as read anyway.
    virtual void holdCurrent(std::size_t) {}
    // Around a reopen of the connection: statements held on its handle are let go, then prepared
    // again on the new one.
    virtual void releaseStatements() {}
    virtual void prepareStatements(sqlite3* /*db*/, const QString& /*filePath*/) {}
};

// What identifies a snapshot's rows: the rowid that the statement reads as its first column, or, for a
// statement without a base table, the rows' order.
enum class SnapshotKey { RowidColumn, Sequence };

// A client-side static snapshot: every value read at open, detached from the file until it writes.
class SnapshotRows final : public RowStore {
public:
    // Steps the statement to its end.
    SnapshotRows(Statement& select, SnapshotKey key, const std::vector<char>& dateColumns);
    explicit SnapshotRows(std::unique_ptr<CellTable> table) : table_(std::move(*table)) {}
    std::unique_ptr<SnapshotRows> copy() const { return std::make_unique<SnapshotRows>(table_.copy()); }
    const CellTable& table() const { return table_; }

    std::size_t size() const override { return table_.size(); }
    std::int64_t key(std::size_t row) const override { return table_.key(row); }
    std::optional<std::size_t> find(std::int64_t key) const override { return table_.find(key); }
    CellView cell(std::size_t row, int column) const override { return table_.cell(row, column); }
    void append(std::int64_t key, const RowEncoder& row) override { table_.append(key, row); }
    void replace(std::size_t row, const RowEncoder& encoded) override { table_.replace(row, encoded); }
    void remove(std::size_t row) override { table_.remove(row); }
    std::size_t bytesHeld() const override { return table_.bytesHeld(); }

private:
    CellTable table_;
};

// The row identities of a keyset cursor in the cursor's order. A key is found by halving while they
// ascend (the rowid order of a plain table), by a walk through them once a key breaks the order.
class KeysetKeys {
public:
    KeysetKeys() = default;
    explicit KeysetKeys(std::vector<std::int64_t> keys);

    std::size_t size() const { return keys_.size(); }
    std::int64_t operator[](std::size_t row) const { return keys_[row]; }
    std::optional<std::size_t> find(std::int64_t key) const;
    void append(std::int64_t key);
    void remove(std::size_t row);
    std::size_t bytesHeld() const { return keys_.capacity() * sizeof(std::int64_t); }

private:
    std::vector<std::int64_t> keys_;
    bool ascending_ = true;
};

// A keyset cursor: the row identities are read at open, a row's values when it is read, so that a
// million rows cost a million integers. Recently read rows are kept for a grid's repaint.
class KeysetRows final : public RowStore {
public:
    // keys: "SELECT rowid FROM ..." in the cursor's order; fetch: the field list "WHERE rowid = ?1".
    KeysetRows(Statement& keys, std::unique_ptr<Statement> fetch, std::vector<char> dateColumns);
    // The row ids read already, in the cursor's order.
    KeysetRows(std::vector<std::int64_t> keys, std::unique_ptr<Statement> fetch,
               std::vector<char> dateColumns);

    std::size_t size() const override { return rowids_.size(); }
    std::int64_t key(std::size_t row) const override { return rowids_[row]; }
    std::optional<std::size_t> find(std::int64_t key) const override;
    CellView cell(std::size_t row, int column) const override;
    void append(std::int64_t key, const RowEncoder& row) override;
    void replace(std::size_t row, const RowEncoder& encoded) override;
    void remove(std::size_t row) override;
    std::size_t bytesHeld() const override;
    void holdCurrent(std::size_t row) override;
    void releaseStatements() override;
    void prepareStatements(sqlite3* db, const QString& filePath) override;

private:
    struct CachedRow {
        std::int64_t rowid = 0;
        bool valid = false;
        std::vector<char> block;
    };
    static constexpr std::size_t CacheRows = 64;
    const CachedRow& fetch(std::int64_t rowid) const;
    void store(CachedRow& slot, std::int64_t rowid, const RowEncoder& row) const;
    void forget(std::int64_t rowid);

    KeysetKeys rowids_;
    std::unique_ptr<Statement> fetch_;
    QByteArray fetchSql_; // while released
    std::vector<char> dateColumns_;
    int columns_;
    mutable std::array<CachedRow, CacheRows> cache_;
    // The current row's values as first read, kept out of the cache's turnover.
    std::optional<std::int64_t> heldRowid_;
    mutable CachedRow held_;
    mutable std::size_t nextSlot_ = 0;
    mutable RowEncoder encoder_;
};

} // namespace quorrin::data
