/*
 * Implements the two stores behind a recordset: one loads all rows at open, the other keeps only
 * row ids and fetches values on demand. A keyset read looks first at the held current row, then in
 * a small ring of encoded rows, and last runs the fetch statement. Writes to the store drop older
 * copies of the row before putting the new block in the ring.
 */
#include "data/RowStore.h"

#include <algorithm>
#include <sqlite3.h>

namespace quorrin::data {

SnapshotRows::SnapshotRows(Statement& select, SnapshotKey key, const std::vector<char>& dateColumns)
    : table_(select.columnCount() - (key == SnapshotKey::RowidColumn ? 1 : 0)) {
    const int first = key == SnapshotKey::RowidColumn ? 1 : 0;
    // Incremented before use, so the keys of a statement without a rowid column start at 1.
    std::int64_t sequence = 0;
    table_.beginLoading();
    while (select.step())
        table_.appendStatementRow(key == SnapshotKey::RowidColumn ? select.columnInt64(0) : ++sequence,
                                  select.handle(), first, dateColumns);
    table_.finishLoading();
}

// columns_ is read from the member fetch_, as the parameter has been moved from by then; this
// relies on fetch_ being declared before columns_.
KeysetRows::KeysetRows(Statement& keys, std::unique_ptr<Statement> fetch, std::vector<char> dateColumns)
    : fetch_(std::move(fetch)), dateColumns_(std::move(dateColumns)), columns_(fetch_->columnCount()) {
    while (keys.step())
        rowids_.append(keys.columnInt64(0));
}

KeysetRows::KeysetRows(std::vector<std::int64_t> keys, std::unique_ptr<Statement> fetch,
                       std::vector<char> dateColumns)
    : rowids_(std::move(keys)), fetch_(std::move(fetch)), dateColumns_(std::move(dateColumns)),
      columns_(fetch_->columnCount()) {}

// Looks for a neighbouring pair that does not strictly rise: 3, 5, 9 is ascending, 3, 5, 5 is not.
// An empty list counts as ascending.
KeysetKeys::KeysetKeys(std::vector<std::int64_t> keys)
    : keys_(std::move(keys)),
      ascending_(std::adjacent_find(keys_.begin(), keys_.end(), std::greater_equal<>()) == keys_.end()) {}

std::optional<std::size_t> KeysetKeys::find(std::int64_t key) const {
    const auto it = ascending_ ? std::lower_bound(keys_.begin(), keys_.end(), key)
                               : std::find(keys_.begin(), keys_.end(), key);
    if (it != keys_.end() && *it == key)
        return std::size_t(it - keys_.begin());
    return std::nullopt;
}

void KeysetKeys::append(std::int64_t key) {
    if (!keys_.empty() && key <= keys_.back())
        ascending_ = false;
    keys_.push_back(key);
}

// Removing a key cannot break a rising order, so the flag stays. A false flag stays false too,
// which costs only the slower search.
void KeysetKeys::remove(std::size_t row) {
    keys_.erase(keys_.begin() + std::ptrdiff_t(row));
}

std::optional<std::size_t> KeysetRows::find(std::int64_t key) const {
    return rowids_.find(key);
}

void KeysetRows::store(CachedRow& slot, std::int64_t rowid, const RowEncoder& row) const {
    slot.block.resize(row.blockSize());
    row.writeTo(slot.block.data());
    slot.rowid = rowid;
    slot.valid = true;
}

const KeysetRows::CachedRow& KeysetRows::fetch(std::int64_t rowid) const {
    if (held_.valid && held_.rowid == rowid)
        return held_;
    // Copies the current row out of the ring on its first read, since the slot will be overwritten
    // as other rows are fetched.
    const auto keepIfHeld = [this, rowid](const CachedRow& slot) -> const CachedRow& {
        if (heldRowid_ != rowid)
            return slot;
        held_ = slot;
        return held_;
    };
    for (const CachedRow& slot : cache_)
        if (slot.valid && slot.rowid == rowid)
            return keepIfHeld(slot);
    if (!fetch_)
        throw DbError(ErrorNumber::ObjectClosed, QStringLiteral("数据库连接已关闭。"));
    // Slots are reused in turn, so the row fetched longest ago gives way, even if it was read
    // again since.
    CachedRow& slot = cache_[nextSlot_];
    nextSlot_ = (nextSlot_ + 1) % CacheRows;
    encoder_.clear();
    fetch_->reset();
    fetch_->bindInt64(1, rowid);
    if (fetch_->step()) {
        encoder_.addStatementRow(fetch_->handle(), 0, columns_, dateColumns_);
    } else {
        // Deleted through another connection since the cursor opened: its fields read as null.
        for (int i = 0; i < columns_; ++i)
            encoder_.add(Value());
    }
    store(slot, rowid, encoder_);
    fetch_->reset();
    return keepIfHeld(slot);
}

// Only marks the row; its values are copied by the next fetch(). Naming the same row again returns
// early, so values already held are not replaced by newer ones.
void KeysetRows::holdCurrent(std::size_t row) {
    if (heldRowid_ == rowids_[row])
        return;
    heldRowid_ = rowids_[row];
    held_.valid = false;
}

void KeysetRows::releaseStatements() {
    if (!fetch_)
        return;
    // The text belongs to the statement, so it is copied before the statement is destroyed.
    fetchSql_ = QByteArray(sqlite3_sql(fetch_->handle()));
    fetch_.reset();
}

void KeysetRows::prepareStatements(sqlite3* db, const QString& filePath) {
    if (fetch_)
        return;
    fetch_ = std::make_unique<Statement>(db, QString::fromUtf8(fetchSql_), filePath);
    // held_ is left alone: the current row keeps the values first read, even across a reopen.
    for (CachedRow& slot : cache_)
        slot.valid = false; // read again through the new handle
}

CellView KeysetRows::cell(std::size_t row, int column) const {
    return RowEncoder::cell(fetch(rowids_[row]).block.data(), columns_, column);
}

void KeysetRows::append(std::int64_t key, const RowEncoder& row) {
    rowids_.append(key);
    forget(key);
    store(cache_[nextSlot_], key, row);
    nextSlot_ = (nextSlot_ + 1) % CacheRows;
}

void KeysetRows::replace(std::size_t row, const RowEncoder& encoded) {
    // Clears held_ as well, so the next read of a current row holds the new values. Forgetting
    // first also keeps an older slot from being found before the new one.
    forget(rowids_[row]);
    store(cache_[nextSlot_], rowids_[row], encoded);
    nextSlot_ = (nextSlot_ + 1) % CacheRows;
}

void KeysetRows::remove(std::size_t row) {
    forget(rowids_[row]);
    rowids_.remove(row);
}

void KeysetRows::forget(std::int64_t rowid) {
    for (CachedRow& slot : cache_)
        if (slot.rowid == rowid)
            slot.valid = false;
    if (held_.rowid == rowid)
        held_.valid = false;
}

std::size_t KeysetRows::bytesHeld() const {
    std::size_t bytes = rowids_.bytesHeld();
    for (const CachedRow& slot : cache_)
        bytes += slot.block.capacity();
    return bytes + held_.block.capacity();
}

} // namespace quorrin::data
