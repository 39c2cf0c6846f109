#include "data/RowStore.h"

#include <algorithm>
#include <sqlite3.h>

namespace quorrin::data {

SnapshotRows::SnapshotRows(Statement& select, SnapshotKey key, const std::vector<char>& dateColumns)
    : table_(select.columnCount() - (key == SnapshotKey::RowidColumn ? 1 : 0)) {
    const int first = key == SnapshotKey::RowidColumn ? 1 : 0;
    std::int64_t sequence = 0;
    table_.beginLoading();
    while (select.step())
        table_.appendStatementRow(key == SnapshotKey::RowidColumn ? select.columnInt64(0) : ++sequence,
                                  select.handle(), first, dateColumns);
    table_.finishLoading();
}

KeysetRows::KeysetRows(Statement& keys, std::unique_ptr<Statement> fetch, std::vector<char> dateColumns)
    : fetch_(std::move(fetch)), dateColumns_(std::move(dateColumns)), columns_(fetch_->columnCount()) {
    while (keys.step()) {
        const std::int64_t rowid = keys.columnInt64(0);
        if (!rowids_.empty() && rowid <= rowids_.back())
            ascending_ = false;
        rowids_.push_back(rowid);
    }
}

KeysetRows::KeysetRows(std::vector<std::int64_t> keys, std::unique_ptr<Statement> fetch,
                       std::vector<char> dateColumns)
    : rowids_(std::move(keys)),
      ascending_(std::adjacent_find(rowids_.begin(), rowids_.end(), std::greater_equal<>()) == rowids_.end()),
      fetch_(std::move(fetch)), dateColumns_(std::move(dateColumns)), columns_(fetch_->columnCount()) {}

std::optional<std::size_t> KeysetRows::find(std::int64_t key) const {
    if (ascending_) {
        const auto it = std::lower_bound(rowids_.begin(), rowids_.end(), key);
        if (it != rowids_.end() && *it == key)
            return std::size_t(it - rowids_.begin());
        return std::nullopt;
    }
    const auto it = std::find(rowids_.begin(), rowids_.end(), key);
    return it == rowids_.end() ? std::nullopt : std::optional<std::size_t>(std::size_t(it - rowids_.begin()));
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

void KeysetRows::holdCurrent(std::size_t row) {
    if (heldRowid_ == rowids_[row])
        return;
    heldRowid_ = rowids_[row];
    held_.valid = false;
}

void KeysetRows::releaseStatements() {
    if (!fetch_)
        return;
    fetchSql_ = QByteArray(sqlite3_sql(fetch_->handle()));
    fetch_.reset();
}

void KeysetRows::prepareStatements(sqlite3* db, const QString& filePath) {
    if (fetch_)
        return;
    fetch_ = std::make_unique<Statement>(db, QString::fromUtf8(fetchSql_), filePath);
    for (CachedRow& slot : cache_)
        slot.valid = false; // read again through the new handle
}

CellView KeysetRows::cell(std::size_t row, int column) const {
    return RowEncoder::cell(fetch(rowids_[row]).block.data(), columns_, column);
}

void KeysetRows::append(std::int64_t key, const RowEncoder& row) {
    if (!rowids_.empty() && key <= rowids_.back())
        ascending_ = false;
    rowids_.push_back(key);
    forget(key);
    store(cache_[nextSlot_], key, row);
    nextSlot_ = (nextSlot_ + 1) % CacheRows;
}

void KeysetRows::replace(std::size_t row, const RowEncoder& encoded) {
    forget(rowids_[row]);
    store(cache_[nextSlot_], rowids_[row], encoded);
    nextSlot_ = (nextSlot_ + 1) % CacheRows;
}

void KeysetRows::remove(std::size_t row) {
    forget(rowids_[row]);
    rowids_.erase(rowids_.begin() + std::ptrdiff_t(row));
}

void KeysetRows::forget(std::int64_t rowid) {
    for (CachedRow& slot : cache_)
        if (slot.rowid == rowid)
            slot.valid = false;
    if (held_.rowid == rowid)
        held_.valid = false;
}

std::size_t KeysetRows::bytesHeld() const {
    std::size_t bytes = rowids_.capacity() * sizeof(std::int64_t);
    for (const CachedRow& slot : cache_)
        bytes += slot.block.capacity();
    return bytes + held_.block.capacity();
}

} // namespace quorrin::data
