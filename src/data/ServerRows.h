#pragma once

#include "data/CellStore.h"
#include "data/Postgres.h"
#include "data/RowStore.h"
#include "data/Source.h"

#include <QStringList>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace quorrin::data {

// The fields of a server result, from column `first` on, without the tables' hidden row identity;
// their types, and how their cells become the store's values: integers, doubles, dates (as the file
// keeps them) and texts.
class ServerColumns {
public:
    explicit ServerColumns(const PgResult& result, int first = 0);
    int count() const { return int(columns_.size()); }
    QStringList names(const PgResult& result) const;
    // Whether each field holds dates, as the recordset's field list needs it.
    std::vector<char> dateColumns() const;
    void addRow(RowEncoder& row, const PgResult& result, int index) const;

private:
    std::vector<int> columns_;
    std::vector<unsigned int> types_;
};

// A keyset cursor on a server: the row identities are read at open, the rows' values in windows of
// neighbouring rows when one of them is read, so that a grid costs one round trip a screenful.
class ServerKeysetRows final : public RowStore {
public:
    // rowids: in the cursor's order; selectList: the quoted fields of `table` (quoted too).
    ServerKeysetRows(const PgConnection& server, std::vector<std::int64_t> rowids, const QString& selectList,
                     const QString& table, int columns);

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

private:
    static constexpr std::size_t WindowRows = 64;
    static constexpr std::size_t CacheRows = 1024;
    const std::vector<char>& block(std::size_t row) const;
    // Reads up to `count` rows from `row` on that are not cached yet.
    void fetchRows(std::size_t row, std::size_t count) const;
    static std::vector<char> encode(const RowEncoder& row);

    const PgConnection* server_;
    // Prepared once: a window of rows, and the one row that becomes current.
    std::unique_ptr<PgPrepared> fetchMany_;
    std::unique_ptr<PgPrepared> fetchOne_;
    int columns_;
    KeysetKeys rowids_;
    mutable std::map<std::int64_t, std::vector<char>> cache_;
    // The current row's values as first read, kept out of the cache's turnover.
    std::optional<std::int64_t> heldRowid_;
    std::vector<char> held_;
};

// The writes and reads of one table's rows on a server, by rowid, each one statement. Updates and
// deletes apply only where the row still holds the values it was read with.
class ServerTable {
public:
    ServerTable(const PgConnection& server, const QString& table, const QStringList& fields);

    // Inserts the given fields' values; the new row as the server stored it goes into `row`.
    std::int64_t insert(const std::vector<std::pair<int, Value>>& values, RowEncoder& row) const;
    // False when the row no longer holds `read` (changed or deleted elsewhere): nothing was written.
    bool update(std::int64_t rowid, const std::vector<std::pair<int, Value>>& values,
                const std::vector<Value>& read, RowEncoder& row) const;
    bool remove(std::int64_t rowid, const std::vector<Value>& read) const;
    // False when the row is gone.
    bool read(std::int64_t rowid, RowEncoder& row) const;

    QString selectList() const;

private:
    QString unchangedCondition(const std::vector<Value>& read, std::vector<Value>& bound) const;

    const PgConnection& server_;
    QString table_;
    QStringList fields_;
};

} // namespace quorrin::data
