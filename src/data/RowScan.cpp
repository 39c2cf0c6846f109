#include "RowScan.h"

#include "Connection.h"
#include "Recordset.h"
#include "RowStore.h"
#include "Sqlite.h"

#include <algorithm>
#include <sqlite3.h>

namespace quorrin::data {

RowScan::RowScan(const Recordset& recordset)
    : rows_(recordset.recordCount()), columns_(recordset.fieldCount()), dateColumns_(recordset.dateColumns_) {
    if (!dynamic_cast<const KeysetRows*>(recordset.store_.get())) {
        snapshot_ = recordset.store_.get();
        return;
    }
    connectionString_ = recordset.connection_->connectionString();
    table_ = recordset.source_->baseTable();
    selectList_ = recordset.source_->selectList();
    keys_.reserve(std::size_t(rows_));
    for (long row = 0; row < rows_; ++row)
        keys_.push_back(recordset.store_->key(std::size_t(row)));
}

void RowScan::run(const std::function<bool(long, const CellAt&)>& visit) const {
    if (!snapshot_) {
        runOnKeys(visit);
        return;
    }
    for (long row = 0; row < rows_; ++row) {
        const CellAt cells = [this, row](int column) { return snapshot_->cell(std::size_t(row), column); };
        if (!visit(row, cells))
            return;
    }
}

void RowScan::runOnKeys(const std::function<bool(long, const CellAt&)>& visit) const {
    if (keys_.empty())
        return;
    Connection connection(connectionString_);
    connection.open();
    sqlite3* db = connection.handle();
    const QString& file = connection.filePath();
    std::vector<char> block;
    RowEncoder encoder;
    const CellAt cells = [&](int column) { return RowEncoder::cell(block.data(), columns_, column); };
    const auto encodeCurrent = [&](Statement& statement) {
        encoder.clear();
        encoder.addStatementRow(statement.handle(), 1, columns_, dateColumns_);
        block.resize(encoder.blockSize());
        encoder.writeTo(block.data());
    };
    const auto encodeMissing = [&] {
        encoder.clear();
        for (int column = 0; column < columns_; ++column)
            encoder.add(Value());
        block.resize(encoder.blockSize());
        encoder.writeTo(block.data());
    };
    const QString fields =
        QStringLiteral("SELECT rowid, ") + selectList_ + QStringLiteral(" FROM ") + quoteIdentifier(table_);
    if (!std::is_sorted(keys_.begin(), keys_.end())) {
        // Rows appended out of rowid order: one fetch per row, all in one read transaction.
        execute(db, "BEGIN", file);
        Statement fetch(db, fields + QStringLiteral(" WHERE rowid = ?1"), file);
        for (std::size_t row = 0; row < keys_.size(); ++row) {
            fetch.reset();
            fetch.bindInt64(1, keys_[row]);
            if (fetch.step())
                encodeCurrent(fetch);
            else
                encodeMissing();
            if (!visit(long(row), cells))
                break;
        }
        fetch.reset();
        execute(db, "COMMIT", file);
        return;
    }
    Statement scan(db, fields + QStringLiteral(" WHERE rowid BETWEEN ?1 AND ?2 ORDER BY rowid"), file);
    scan.bindInt64(1, keys_.front());
    scan.bindInt64(2, keys_.back());
    bool more = scan.step();
    for (std::size_t row = 0; row < keys_.size(); ++row) {
        while (more && scan.columnInt64(0) < keys_[row])
            more = scan.step(); // a row added elsewhere: not the cursor's
        if (more && scan.columnInt64(0) == keys_[row])
            encodeCurrent(scan);
        else
            encodeMissing(); // deleted elsewhere
        if (!visit(long(row), cells))
            return;
    }
}

} // namespace quorrin::data
