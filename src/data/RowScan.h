#pragma once

#include "data/CellStore.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace quorrin::data {

class PgConnection;
class Recordset;
class RowStore;

// Every row of a recordset, in its order, for work that needs them all (an export): taken from the
// recordset on its own thread, then run on any thread. A keyset cursor's rows are read on a
// connection of the scan's own, in one ordered statement (one read transaction) merged with the
// cursor's row ids, never one query per row; a snapshot's rows are read from its storage, which the
// recordset's owner must leave unchanged until the scan has ended.
class RowScan {
public:
    explicit RowScan(const Recordset& recordset); // throws DbError when the recordset is closed

    long rowCount() const { return rows_; }
    int columnCount() const { return columns_; }

    // The cells of one row, valid during the visit.
    using CellAt = std::function<CellView(int column)>;
    // Calls visit(row, cells) for each row in turn until it returns false. A row deleted elsewhere
    // since the cursor opened has null cells. Throws DbError.
    void run(const std::function<bool(long row, const CellAt& cells)>& visit) const;

private:
    // A keyset's rows are read and encoded on a thread of their own while the caller visits them.
    void runOnKeys(const std::function<bool(long, const CellAt&)>& visit) const;
    void readKeyedRows(const std::function<bool(const std::vector<char>& block)>& handOver) const;
    void readKeyedRowsOnServer(const PgConnection& server,
                               const std::function<bool(const std::vector<char>& block)>& handOver) const;

    long rows_ = 0;
    int columns_ = 0;
    const RowStore* snapshot_ = nullptr; // null for a keyset cursor
    QString connectionString_;
    QString table_;
    QString selectList_;
    std::vector<std::int64_t> keys_;
    std::vector<char> dateColumns_;
};

} // namespace quorrin::data
