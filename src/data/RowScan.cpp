/*
 * Takes what a full read of a recordset needs and later feeds the rows to a visitor in the
 * recordset's order. Stored rows are read in place on the calling thread. For a keyset the
 * constructor copies the connection string, table, field list and keys, and a reader thread
 * encodes each row into a block and pushes it through a bounded pipe, while the calling thread
 * takes batches out and shows the visitor one block at a time. The visitor's stop travels back to
 * the reader as a false result; a reader's exception is rethrown on the calling thread after the
 * join.
 */
#include "data/RowScan.h"

#include "data/Connection.h"
#include "data/Recordset.h"
#include "data/RowStore.h"
#include "data/ServerRows.h"
#include "data/Sqlite.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <sqlite3.h>
#include <thread>
#include <unordered_map>

namespace quorrin::data {

RowScan::RowScan(const Recordset& recordset)
    : rows_(recordset.recordCount()), columns_(recordset.fieldCount()), dateColumns_(recordset.dateColumns_) {
    // Only the two keyset stores need their rows fetched again by key; a store of another type is
    // read in place through the pointer kept in snapshot_.
    const bool onServer = dynamic_cast<const ServerKeysetRows*>(recordset.store_.get()) != nullptr;
    if (!onServer && !dynamic_cast<const KeysetRows*>(recordset.store_.get())) {
        snapshot_ = recordset.store_.get();
        return;
    }
    connectionString_ = recordset.connection_->connectionString();
    table_ = recordset.source_->baseTable();
    // A server's "*" would read its hidden row identity too.
    selectList_ = onServer ? recordset.serverTable().selectList() : recordset.source_->selectList();
    // The keys are copied, so a keyset scan no longer touches the recordset once it is
    // constructed.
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

namespace {

// Encoded rows handed from the thread that reads the file to the thread that visits them, in batches,
// so that reading and visiting (writing a workbook) overlap. At most a few batches wait at a time.
class RowPipe {
public:
    // Blocks are kept as offsets, not pointers, because growing bytes may move the buffer.
    struct Batch {
        std::vector<char> bytes;
        std::vector<std::size_t> starts; // each block begins 8-byte aligned
    };

    // On the reading thread; false once the visitor has stopped.
    bool push(const std::vector<char>& block) {
        if (!filling_)
            filling_ = std::make_unique<Batch>();
        // Rounds the end of the last block up to a multiple of 8: after 13 bytes the next block
        // starts at (13 + 7) & ~7 = 16, and after 16 bytes it starts at 16 as well.
        const std::size_t start = (filling_->bytes.size() + 7) & ~std::size_t(7);
        filling_->bytes.resize(start + block.size());
        std::memcpy(filling_->bytes.data() + start, block.data(), block.size());
        filling_->starts.push_back(start);
        if (filling_->starts.size() >= RowsPerBatch)
            return hand(std::move(filling_));
        return !stopped_;
    }
    // Hands over the last, partly filled batch before setting closed_, so the visitor gets it
    // before next() reports the end.
    void close() {
        if (filling_)
            hand(std::move(filling_));
        const std::lock_guard lock(mutex_);
        closed_ = true;
        changed_.notify_all();
    }
    // On the visiting thread: the next batch, or null at the end.
    std::unique_ptr<Batch> next() {
        std::unique_lock lock(mutex_);
        // Closing alone does not end the visit: batches still waiting are delivered first, and
        // null is returned only once the queue is empty.
        changed_.wait(lock, [this] { return !waiting_.empty() || closed_; });
        if (waiting_.empty())
            return nullptr;
        auto batch = std::move(waiting_.front());
        waiting_.pop_front();
        // Taking a batch makes room, which a reader blocked in hand() may be waiting for.
        changed_.notify_all();
        return batch;
    }
    // Also wakes a reader waiting for room in hand(); its batch is then dropped and push() returns
    // false.
    void stop() {
        const std::lock_guard lock(mutex_);
        stopped_ = true;
        changed_.notify_all();
    }

private:
    static constexpr std::size_t RowsPerBatch = 2048;
    // Together with RowsPerBatch this bounds the queue to 4 * 2048 = 8192 rows, besides the batch
    // being filled and the one being visited.
    static constexpr std::size_t MaxWaiting = 4;

    bool hand(std::unique_ptr<Batch> batch) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return waiting_.size() < MaxWaiting || stopped_; });
        if (!stopped_)
            waiting_.push_back(std::move(batch));
        changed_.notify_all();
        return !stopped_;
    }

    std::unique_ptr<Batch> filling_; // the reading thread's alone
    std::mutex mutex_;
    // Shared by both threads, which wait on different conditions, so each change of state notifies
    // all waiters and they test their own predicate again.
    std::condition_variable changed_;
    std::deque<std::unique_ptr<Batch>> waiting_;
    bool closed_ = false;
    bool stopped_ = false;
};

} // namespace

void RowScan::runOnKeys(const std::function<bool(long, const CellAt&)>& visit) const {
    if (keys_.empty())
        return;
    RowPipe pipe;
    std::exception_ptr failure;
    // An exception leaving a thread's function would end the program, so it is carried out in
    // failure. The pipe is closed after a failure too; otherwise next() would wait forever.
    std::thread reader([&] {
        try {
            readKeyedRows([&pipe](const std::vector<char>& block) { return pipe.push(block); });
        } catch (...) {
            failure = std::current_exception();
        }
        pipe.close();
    });
    long row = 0;
    const char* block = nullptr;
    // Captures block by reference, so this one function serves every row as block moves on; that
    // is why the cells hold only during the visit.
    const CellAt cells = [&](int column) { return RowEncoder::cell(block, columns_, column); };
    bool visiting = true;
    while (visiting) {
        const std::unique_ptr<RowPipe::Batch> batch = pipe.next();
        if (!batch)
            break;
        for (const std::size_t start : batch->starts) {
            block = batch->bytes.data() + start;
            if (!visit(row++, cells)) {
                visiting = false;
                break;
            }
        }
    }
    // Must come before the join: if the visitor stopped early, the reader may be blocked on a full
    // queue and would never finish.
    pipe.stop();
    reader.join();
    // Read only after the join, so failure needs no lock. Rows encoded before the error may have
    // been visited already.
    if (failure)
        std::rethrow_exception(failure);
}

void RowScan::readKeyedRowsOnServer(
    const PgConnection& server, const std::function<bool(const std::vector<char>& block)>& handOver) const {
    // A thousand of the cursor's rows a statement, handed over in the cursor's order.
    constexpr std::size_t RowsPerRead = 1000;
    // The row id comes first so that results can be matched to keys. Passing both names to one
    // arg() call keeps a percent sign in the field list from being taken as a placeholder.
    const QString sql = QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid = ANY($1::bigint[])")
                            .arg(selectList_, quoteIdentifier(table_));
    std::vector<char> block;
    RowEncoder encoder;
    for (std::size_t first = 0; first < keys_.size(); first += RowsPerRead) {
        const std::size_t end = std::min(keys_.size(), first + RowsPerRead);
        QString list = QStringLiteral("{");
        for (std::size_t row = first; row < end; ++row)
            list += (row == first ? QString() : QStringLiteral(",")) + QString::number(keys_[row]);
        const PgResult result = server.read(sql, {Value(list + QLatin1Char('}'))});
        const ServerColumns columns(result, 1);
        // The statement has no ORDER BY, so the result may come in any order; this map from row id
        // to result row lets the loop below restore the cursor's order.
        std::unordered_map<std::int64_t, int> found;
        for (int i = 0; i < result.rowCount(); ++i)
            found.emplace(result.int64(i, 0), i);
        for (std::size_t row = first; row < end; ++row) {
            encoder.clear();
            if (const auto it = found.find(keys_[row]); it != found.end())
                columns.addRow(encoder, result, it->second);
            else
                for (int column = 0; column < columns_; ++column)
                    encoder.add(Value()); // deleted elsewhere
            block.resize(encoder.blockSize());
            encoder.writeTo(block.data());
            if (!handOver(block))
                return;
        }
    }
}

// Runs on the reader thread and opens a connection there. It hands over exactly one block per key,
// whether or not the row still exists, since runOnKeys() numbers the rows by counting blocks.
void RowScan::readKeyedRows(const std::function<bool(const std::vector<char>& block)>& handOver) const {
    Connection connection(connectionString_);
    connection.open();
    if (connection.isServer()) {
        readKeyedRowsOnServer(connection.server(), handOver);
        return;
    }
    sqlite3* db = connection.handle();
    const QString& file = connection.filePath();
    std::vector<char> block;
    RowEncoder encoder;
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
    // The merge below only moves forward, so it needs keys that never descend.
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
            if (!handOver(block))
                break;
        }
        // The loop can end with the fetch still on a row; resetting it ends that read before the
        // transaction is closed.
        fetch.reset();
        execute(db, "COMMIT", file);
        return;
    }
    // Merges the table with the keys. With keys 3, 5, 9 and rows 3, 4, 9: 3 matches, 4 is skipped,
    // 5 gets nulls because the scan already stands on 9, and 9 matches. front() and back() rely on
    // runOnKeys() having returned early for no keys.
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
        if (!handOver(block))
            return;
    }
}

} // namespace quorrin::data
