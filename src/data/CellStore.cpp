#include "data/CellStore.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <sqlite3.h>
#include <utility>

namespace quorrin::data {

namespace {
constexpr std::size_t ChunkSize = 1 << 20;

// Chunks of closed snapshots, kept for the next one: a refresh then reuses memory that is already
// mapped instead of faulting in fresh pages. Shared by all threads, since a snapshot may be read on
// one thread and released on another.
class ChunkPool {
public:
    std::unique_ptr<char[]> take() {
        {
            const std::lock_guard lock(mutex_);
            if (!kept_.empty()) {
                auto chunk = std::move(kept_.back());
                kept_.pop_back();
                return chunk;
            }
        }
        return std::make_unique_for_overwrite<char[]>(ChunkSize);
    }
    void give(std::unique_ptr<char[]> chunk) {
        const std::lock_guard lock(mutex_);
        if (kept_.size() < MaxKept)
            kept_.push_back(std::move(chunk));
    }
    void release() {
        const std::lock_guard lock(mutex_);
        kept_.clear();
    }

private:
    static constexpr std::size_t MaxKept = 96; // MiB
    std::mutex mutex_;
    std::vector<std::unique_ptr<char[]>> kept_;
};

// Never destroyed, so that a snapshot released during shutdown still has somewhere to return to.
ChunkPool& pool() {
    static ChunkPool* const instance = new ChunkPool;
    return *instance;
}

// A chunk of the usual size goes back to the pool when the last table that holds it lets go.
std::shared_ptr<char[]> newChunk(std::size_t size) {
    if (size != ChunkSize)
        return std::make_unique_for_overwrite<char[]>(size);
    return {pool().take().release(), [](char* bytes) { pool().give(std::unique_ptr<char[]>(bytes)); }};
}

std::int64_t readInt64(const char* p) {
    std::int64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
} // namespace

std::int64_t CellView::integer() const {
    switch (type) {
    case ValueType::Integer:
        return readInt64(data);
    case ValueType::Double:
        return static_cast<std::int64_t>(real());
    default:
        return toValue().toInteger();
    }
}

double CellView::real() const {
    if (type == ValueType::Double) {
        double v;
        std::memcpy(&v, data, sizeof v);
        return v;
    }
    return toValue().toDouble();
}

QDateTime CellView::dateTime() const {
    return type == ValueType::DateTime ? DateText::fromKey(readInt64(data)) : toValue().toDateTime();
}

std::int64_t CellView::dateKey() const {
    return readInt64(data);
}

Value CellView::toValue() const {
    switch (type) {
    case ValueType::Null:
        return {};
    case ValueType::Integer:
        return Value(readInt64(data));
    case ValueType::Double: {
        double v;
        std::memcpy(&v, data, sizeof v);
        return Value(v);
    }
    case ValueType::Text:
        return Value(QString::fromUtf8(data, size));
    case ValueType::DateTime:
        return Value::fromDateTime(DateText::fromKey(readInt64(data)));
    }
    return {};
}

void RowEncoder::add(const Value& value) {
    switch (value.type()) {
    case ValueType::Null:
        cells_.push_back({ValueType::Null, nullptr, 0, 0});
        break;
    case ValueType::Integer:
        cells_.push_back({ValueType::Integer, nullptr, 8, value.toInteger()});
        break;
    case ValueType::Double: {
        const double d = value.toDouble();
        std::int64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        cells_.push_back({ValueType::Double, nullptr, 8, bits});
        break;
    }
    case ValueType::Text: {
        keepAlive_.push_back(value.toText().toUtf8());
        const QByteArray& utf8 = keepAlive_.back();
        cells_.push_back({ValueType::Text, utf8.constData(), std::uint32_t(utf8.size()), 0});
        break;
    }
    case ValueType::DateTime:
        cells_.push_back({ValueType::DateTime, nullptr, 8, DateText::toKey(value.toDateTime())});
        break;
    }
}

void RowEncoder::addStatementRow(sqlite3_stmt* statement, int first, int count,
                                 const std::vector<char>& dateColumns) {
    const std::size_t base = cells_.size();
    cells_.resize(base + std::size_t(count));
    Pending* out = cells_.data() + base;
    for (int i = 0; i < count; ++i) {
        Pending& cell = out[i];
        // One column call per cell: the value calls below skip the per-call locking and error
        // bookkeeping of sqlite3_column_*(); a connection is used by one thread at a time.
        sqlite3_value* value = sqlite3_column_value(statement, first + i);
        switch (sqlite3_value_type(value)) {
        case SQLITE_NULL:
            cell = {ValueType::Null, nullptr, 0, 0};
            break;
        case SQLITE_INTEGER:
            cell = {ValueType::Integer, nullptr, 8, sqlite3_value_int64(value)};
            break;
        case SQLITE_FLOAT: {
            const double d = sqlite3_value_double(value);
            std::int64_t bits;
            std::memcpy(&bits, &d, sizeof bits);
            cell = {ValueType::Double, nullptr, 8, bits};
            break;
        }
        default: {
            const char* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
            const auto size = std::uint32_t(sqlite3_value_bytes(value));
            if (dateColumns[std::size_t(i)]) {
                if (auto key = DateText::parseKey(std::string_view(text, size))) {
                    cell = {ValueType::DateTime, nullptr, 8, *key};
                    break;
                }
            }
            cell = {ValueType::Text, text, size, 0};
            break;
        }
        }
    }
}

void RowEncoder::ownData() {
    for (Pending& cell : cells_) {
        if (cell.data) {
            keepAlive_.emplace_back(cell.data, qsizetype(cell.size));
            cell.data = keepAlive_.back().constData();
        }
    }
}

std::size_t RowEncoder::blockSize() const {
    std::size_t bytes = RowEncoder::headerSize(int(cells_.size()));
    for (const Pending& cell : cells_)
        bytes += cell.size;
    return bytes;
}

void RowEncoder::writeTo(char* block) const {
    const std::size_t n = cells_.size();
    auto* ends = reinterpret_cast<std::uint32_t*>(block);
    auto* types = reinterpret_cast<std::uint8_t*>(block + n * 4);
    char* data = block + headerSize(int(n));
    std::uint32_t offset = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Pending& cell = cells_[i];
        if (cell.data)
            std::memcpy(data + offset, cell.data, cell.size);
        else if (cell.size == 8)
            std::memcpy(data + offset, &cell.number, 8);
        offset += cell.size;
        ends[i] = offset;
        types[i] = std::uint8_t(cell.type);
    }
}

char* CellTable::allocate(std::size_t bytes) {
    bytes = (bytes + 3) & ~std::size_t(3);
    if (bytes > freeLeft_) {
        const std::size_t size = std::max(bytes, ChunkSize);
        chunks_.push_back({newChunk(size), size});
        chunkBytes_ += size;
        free_ = chunks_.back().bytes.get();
        freeLeft_ = size;
    }
    char* block = free_;
    free_ += bytes;
    freeLeft_ -= bytes;
    return block;
}

void CellTable::append(std::int64_t key, const RowEncoder& row) {
    char* block = allocate(row.blockSize());
    row.writeTo(block);
    if (!rows_.empty() && key <= rows_.back().key)
        keysAscending_ = false;
    rows_.push_back({key, block});
}

std::unique_ptr<CellTable> CellTable::copy() const {
    // Blocks are never written once stored, so the copy shares them: a change on either side writes
    // a new block into chunks of its own. The copy never allocates from a shared chunk; this table
    // goes on filling the free end of its last one, which no row of the copy points into.
    auto table = std::make_unique<CellTable>(columns_);
    table->rows_ = rows_;
    table->chunks_ = chunks_;
    table->chunkBytes_ = chunkBytes_;
    table->keysAscending_ = keysAscending_;
    return table;
}

void CellTable::replace(std::size_t row, const RowEncoder& encoded) {
    char* block = allocate(encoded.blockSize());
    encoded.writeTo(block);
    rows_[row].block = block;
}

void CellTable::remove(std::size_t row) {
    rows_.erase(rows_.begin() + std::ptrdiff_t(row));
}

void CellTable::releasePooledChunks() {
    pool().release();
}

CellTable::~CellTable() {
    clear();
}

// The blocks stay where they are: only their owner changes.
CellTable::CellTable(CellTable&& other) noexcept
    : columns_(other.columns_), rows_(std::move(other.rows_)), chunks_(std::move(other.chunks_)),
      chunkBytes_(std::exchange(other.chunkBytes_, 0)), free_(std::exchange(other.free_, nullptr)),
      freeLeft_(std::exchange(other.freeLeft_, 0)), keysAscending_(other.keysAscending_) {
    other.rows_.clear();
    other.chunks_.clear();
}

void CellTable::clear() {
    rows_.clear();
    chunks_.clear(); // a chunk no other table shares goes back to the pool
    chunkBytes_ = 0;
    free_ = nullptr;
    freeLeft_ = 0;
    keysAscending_ = true;
}

std::optional<std::size_t> CellTable::find(std::int64_t key) const {
    if (keysAscending_) {
        const auto it = std::lower_bound(rows_.begin(), rows_.end(), key,
                                         [](const RowRef& row, std::int64_t k) { return row.key < k; });
        if (it != rows_.end() && it->key == key)
            return std::size_t(it - rows_.begin());
        return std::nullopt;
    }
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].key == key)
            return i;
    return std::nullopt;
}

std::size_t CellTable::bytesHeld() const {
    return chunkBytes_ + rows_.capacity() * sizeof(RowRef);
}

} // namespace quorrin::data
