#pragma once

#include "data/Value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

struct sqlite3_stmt;

namespace quorrin::data {

// One stored cell, read in place: text is UTF-8 in the store's own memory, valid while the row is.
// Sixteen bytes, so that it comes back from a call in registers.
struct CellView {
    const char* data = nullptr;
    std::uint32_t size = 0;
    ValueType type = ValueType::Null;

    std::string_view text() const { return {data, size}; }
    std::int64_t integer() const;
    double real() const;
    QDateTime dateTime() const;
    // A date's stored key, which orders as the dates do; only for a DateTime cell.
    std::int64_t dateKey() const;
    Value toValue() const;
};

// Where the parts of a row's block lie, for a row of a given number of cells: uint8 types[n] first,
// padding to 4 bytes, then end offsets, uint16 each, or uint32 for a row of 64 KiB of data or more
// (the first type's high bit says which), then the cell bytes (UTF-8 text, 8-byte integers, doubles
// and date keys; nothing for null).
struct BlockLayout {
    std::uint32_t endsAt;
    std::uint32_t narrowDataAt; // after two-byte ends
    std::uint32_t wideDataAt;   // after four-byte ends

    static constexpr std::uint8_t WideEnds = 0x80;
    static constexpr std::uint8_t TypeBits = 0x7F;
    static constexpr std::size_t NarrowLimit = 0xFFFF; // the most data that two-byte ends reach

    static BlockLayout of(int cells) {
        const auto endsAt = std::uint32_t((unsigned(cells) + 3) & ~3u);
        return {endsAt, endsAt + 2 * std::uint32_t(cells), endsAt + 4 * std::uint32_t(cells)};
    }
};

// Collects the cells of one row and writes them as one compact block, laid out as BlockLayout says.
class RowEncoder {
public:
    // The cells' slots stay allocated for the next row.
    void clear() {
        count_ = 0;
        payload_ = 0;
        keepAlive_.clear();
    }
    void add(const Value& value);
    // Cells read from elsewhere without a Value in between, such as a server's result. The text's
    // bytes must stay valid until writeTo, or ownData.
    void addText(const char* utf8, std::uint32_t size) { addPending({ValueType::Text, utf8, size, 0}); }
    void addInteger(std::int64_t value) { addPending({ValueType::Integer, nullptr, 8, value}); }
    void addDateKey(std::int64_t key) { addPending({ValueType::DateTime, nullptr, 8, key}); }
    // Reads columns [first, first + count) of the statement's current row; dateColumns[i] says
    // whether column first + i is declared as a date. The statement must not step before writeTo.
    void addStatementRow(sqlite3_stmt* statement, int first, int count, const std::vector<char>& dateColumns);

    // Copies text that still points into a statement, so that the statement may step or go.
    void ownData();

    std::size_t blockSize() const {
        const BlockLayout layout = BlockLayout::of(int(count_));
        return (payload_ > BlockLayout::NarrowLimit ? layout.wideDataAt : layout.narrowDataAt) + payload_;
    }
    void writeTo(char* block) const;
    int cellCount() const { return int(count_); }

    static CellView cell(const char* block, int cellCount, int index) {
        return cell(block, BlockLayout::of(cellCount), index);
    }
    // The same, where the layout of a row of this many cells is known.
    static CellView cell(const char* block, const BlockLayout& layout, int index) {
        const auto* types = reinterpret_cast<const std::uint8_t*>(block);
        const auto type = ValueType(types[index] & BlockLayout::TypeBits);
        if (types[0] & BlockLayout::WideEnds) [[unlikely]] {
            const auto* ends = reinterpret_cast<const std::uint32_t*>(block + layout.endsAt);
            const std::uint32_t begin = index == 0 ? 0 : ends[index - 1];
            return {block + layout.wideDataAt + begin, ends[index] - begin, type};
        }
        const auto* ends = reinterpret_cast<const std::uint16_t*>(block + layout.endsAt);
        const std::uint32_t begin = index == 0 ? 0 : ends[index - 1];
        return {block + layout.narrowDataAt + begin, ends[index] - begin, type};
    }

    // One cell before it is written: its type and either its text or its 8 bytes.
    struct Pending {
        ValueType type;
        const char* data; // text, or null for the fixed-size kinds
        std::uint32_t size;
        std::int64_t number; // integer, double bits or date key
    };

private:
    Pending& next();
    void addPending(const Pending& cell) {
        next() = cell;
        payload_ += cell.size;
    }

    std::vector<Pending> cells_; // the first count_ are this row's
    std::size_t count_ = 0;
    std::size_t payload_ = 0;           // bytes of the cells' data
    std::vector<QByteArray> keepAlive_; // UTF-8 of texts added from Values
};

// Compact storage of many rows, in blocks allocated from chunks of 1 MiB, past the first few of 2 MiB:
// a million rows cost their payload plus a few bytes a cell, not a heap object per value.
class CellTable {
public:
    explicit CellTable(int columns) : columns_(columns), layout_(BlockLayout::of(columns)) {}
    ~CellTable();
    CellTable(const CellTable&) = delete;
    CellTable& operator=(const CellTable&) = delete;
    CellTable(CellTable&& other) noexcept;
    CellTable& operator=(CellTable&&) = delete;

    int columnCount() const { return columns_; }
    std::size_t size() const { return rows_.size(); }
    std::int64_t key(std::size_t row) const { return rows_[row].key; }
    CellView cell(std::size_t row, int column) const {
        return RowEncoder::cell(rows_[row].block, layout_, column);
    }
    std::optional<std::size_t> find(std::int64_t key) const;

    void append(std::int64_t key, const RowEncoder& row);
    // Reads columns [first, first + columnCount()) of the statement's current row straight into the
    // table's storage, with nothing in between; dateColumns as for RowEncoder::addStatementRow.
    void appendStatementRow(std::int64_t key, sqlite3_stmt* statement, int first,
                            const std::vector<char>& dateColumns);
    void replace(std::size_t row, const RowEncoder& encoded); // the old block becomes garbage
    void remove(std::size_t row);
    void clear();
    // Around a load of many rows: the list of rows starts from one that a released table left, so that
    // a refresh of the same table neither grows it step by step nor faults in fresh pages, and ends
    // no longer than the rows need.
    void beginLoading();
    void finishLoading();
    // A table of the same rows, made without reading the file: it shares the stored blocks with this
    // one, and either side's changes stay its own.
    std::unique_ptr<CellTable> copy() const;

    // What this table keeps alive; chunks shared with a copy count in both.
    std::size_t bytesHeld() const;
    // Gives the chunks and row lists that released tables left for the next ones back to the allocator.
    static void releasePooledChunks();
    // The size of a table's next chunk after this many, unless a row needs more.
    static std::size_t standardChunkSize(std::size_t chunksBefore);
    // Bytes of chunks mapped from the system directly, past the allocator, pooled ones included.
    static std::size_t mappedBytes();

private:
    struct RowRef {
        std::int64_t key;
        const char* block;
    };
    class RowListPool;
    static RowListPool& rowLists();
    char* allocate(std::size_t bytes);
    void startChunk(std::size_t atLeast);

    int columns_;
    BlockLayout layout_;
    std::vector<RowRef> rows_;
    struct Chunk {
        std::shared_ptr<char[]> bytes; // shared with copies of the table
        std::size_t size;
    };
    std::vector<Chunk> chunks_;
    std::size_t chunkBytes_ = 0; // bytes of all chunks
    char* free_ = nullptr;
    std::size_t freeLeft_ = 0;
    bool keysAscending_ = true;
};

} // namespace quorrin::data
