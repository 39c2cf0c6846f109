#include "CellStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

namespace quorrin::data {

namespace {
constexpr std::size_t ChunkSize = 1 << 20;

std::size_t headerSize(int cells) { return (std::size_t(cells) * 5 + 3) & ~std::size_t(3); }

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

void RowEncoder::addStatementRow(sqlite3_stmt* statement, int first, int count, const std::vector<char>& dateColumns) {
    for (int i = 0; i < count; ++i) {
        const int column = first + i;
        switch (sqlite3_column_type(statement, column)) {
        case SQLITE_NULL:
            cells_.push_back({ValueType::Null, nullptr, 0, 0});
            break;
        case SQLITE_INTEGER:
            cells_.push_back({ValueType::Integer, nullptr, 8, sqlite3_column_int64(statement, column)});
            break;
        case SQLITE_FLOAT: {
            const double d = sqlite3_column_double(statement, column);
            std::int64_t bits;
            std::memcpy(&bits, &d, sizeof bits);
            cells_.push_back({ValueType::Double, nullptr, 8, bits});
            break;
        }
        default: {
            const char* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
            const auto size = std::uint32_t(sqlite3_column_bytes(statement, column));
            if (dateColumns[std::size_t(i)]) {
                if (auto key = DateText::parseKey(std::string_view(text, size))) {
                    cells_.push_back({ValueType::DateTime, nullptr, 8, *key});
                    break;
                }
            }
            cells_.push_back({ValueType::Text, text, size, 0});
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
    std::size_t bytes = headerSize(int(cells_.size()));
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

CellView RowEncoder::cell(const char* block, int cellCount, int index) {
    const auto* ends = reinterpret_cast<const std::uint32_t*>(block);
    const auto* types = reinterpret_cast<const std::uint8_t*>(block + std::size_t(cellCount) * 4);
    const std::uint32_t begin = index == 0 ? 0 : ends[index - 1];
    return {ValueType(types[index]), block + headerSize(cellCount) + begin, ends[index] - begin};
}

char* CellTable::allocate(std::size_t bytes) {
    bytes = (bytes + 3) & ~std::size_t(3);
    if (bytes > freeLeft_) {
        const std::size_t size = std::max(bytes, ChunkSize);
        chunks_.push_back(std::make_unique_for_overwrite<char[]>(size));
        chunkBytes_ += size;
        free_ = chunks_.back().get();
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

void CellTable::replace(std::size_t row, const RowEncoder& encoded) {
    char* block = allocate(encoded.blockSize());
    encoded.writeTo(block);
    rows_[row].block = block;
}

void CellTable::remove(std::size_t row) { rows_.erase(rows_.begin() + std::ptrdiff_t(row)); }

void CellTable::clear() {
    rows_.clear();
    chunks_.clear();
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

std::size_t CellTable::bytesHeld() const { return chunkBytes_ + rows_.capacity() * sizeof(RowRef); }

} // namespace quorrin::data
