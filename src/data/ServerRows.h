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

// The types of a server result's columns, and how its cells become the store's values: integers,
// doubles, dates (in the file's text form) and texts.
class ServerColumns {
public:
    explicit ServerColumns(const PgResult& result, int first = 0);
    int count() const { return int(types_.size()); }
    // Whether each column holds dates, as the recordset's field list needs it.
    std::vector<char> dateColumns() const;
    void addRow(RowEncoder& row, const PgResult& result, int index) const;

private:
    int first_;
    std::vector<unsigned int> types_;
};

// A keyset cursor on a server: the row identities are read at open, the rows' values in windows of
// neighbouring rows when one of them is read, so that a grid costs one round trip a screenful.
class ServerKeysetRows final : public RowStore {
public:
    // keys: the rowids in the cursor's order; fetchSql: the field list "WHERE rowid = ANY($1)".
    ServerKeysetRows(const PgConnection& server, const PgResult& keys, QString fetchSql, int columns);

    std::size_t size() const override { return rowids_.size(); }
    std::int64_t key(std::size_t row) const override { return rowids_[row]; }
    std::optional<std::size_t> find(std::int64_t key) const override;
    CellView cell(std::size_t row, int column) const override;
    void append(std::int64_t key, const RowEncoder& row) override;
    void replace(std::size_t row, const RowEncoder& encoded) override;
    void remove(std::size_t row) override;
    std::size_t bytesHeld() const override;
    void holdCurrent(std::size_t row) override;
    void releaseStatements() override { server_ = nullptr; }

private:
    static constexpr std::size_t WindowRows = 64;
    static constexpr std::size_t CacheRows = 1024;
    const std::vector<char>& block(std::size_t row) const;
    // Reads up to `count` rows from `row` on that are not cached yet.
    void fetchRows(std::size_t row, std::size_t count) const;
    static std::vector<char> encode(const RowEncoder& row);

    const PgConnection* server_;
    QString fetchSql_;
    int columns_;
    std::vector<std::int64_t> rowids_;
    bool ascending_ = true;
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

    // The field list of a table source ("*" gives every column but the row identity).
    static QStringList fieldsOf(const PgConnection& server, const Source& source);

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
