#include "data/CellStore.h"

#include "data/DateKey.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <sqlite3.h>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace quorrin::data {

namespace {
// A table's first chunks: a table of a few rows keeps only the pages it writes of one.
constexpr std::size_t SmallChunkSize = 1 << 20;
constexpr std::size_t SmallChunksPerTable = 4;
// Its further chunks: one huge page each, so that a big table's memory comes in a few dozen faults
// instead of one for every 4 KiB page, where the system lets transparent huge pages serve regions that
// ask for them. Where it does not, they are ordinary pages, faulted in with one call per chunk.
constexpr std::size_t LargeChunkSize = 2 << 20;

std::atomic<std::size_t> mappedChunkBytes{0};

// Faults in the pages of fresh memory with one call instead of one fault each, which is most of what
// a first open spends in the kernel. Best effort: a kernel without it refuses, and the pages fault in
// as they are written.
void prefault(char* bytes, std::size_t size) {
#ifdef MADV_POPULATE_WRITE
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(bytes) + page - 1) & ~(page - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(bytes) + size) & ~(page - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
    (void)bytes;
    (void)size;
#endif
}

// A large chunk mapped by itself at a multiple of its size, the alignment a huge page needs: twice the
// size is mapped, then what lies outside the aligned part is unmapped again.
char* mapLargeChunk() {
    void* mapped =
        mmap(nullptr, 2 * LargeChunkSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    const auto begin = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (begin + LargeChunkSize - 1) & ~(LargeChunkSize - 1);
    if (aligned > begin)
        munmap(mapped, aligned - begin);
    const std::uintptr_t after = aligned + LargeChunkSize;
    if (begin + 2 * LargeChunkSize > after)
        munmap(reinterpret_cast<void*>(after), begin + 2 * LargeChunkSize - after);
    auto* chunk = reinterpret_cast<char*>(aligned);
#ifdef MADV_HUGEPAGE
    madvise(chunk, LargeChunkSize, MADV_HUGEPAGE); // refused where huge pages are off: then small pages
#endif
    mappedChunkBytes += LargeChunkSize;
    return chunk;
}

void unmapLargeChunk(char* chunk) {
    munmap(chunk, LargeChunkSize);
    mappedChunkBytes -= LargeChunkSize;
}

// One chunk of either standard size, freed as it was allocated.
struct ChunkMemory {
    char* bytes = nullptr;
    std::size_t size = 0;

    static ChunkMemory allocate(std::size_t size) {
        if (size == LargeChunkSize)
            return {mapLargeChunk(), size};
        return {new char[size], size};
    }
    void free() {
        if (size == LargeChunkSize)
            unmapLargeChunk(bytes);
        else
            delete[] bytes;
    }
};

// Chunks of closed snapshots, kept for the next one: a refresh then reuses memory that is already
// mapped instead of faulting in fresh pages. Shared by all threads, since a snapshot may be read on
// one thread and released on another. While a table grows through large chunks, the next one is
// mapped and faulted in ahead on a thread of the pool's own, so that the kernel clears its pages while
// the table's rows are being read.
class ChunkPool {
public:
    // A table that has filled a chunk fills the next one too: then its pages are faulted in at once. A
    // table's first chunk is not, so that a table of a few rows keeps only the pages it writes.
    char* take(std::size_t size, bool fillingUp) {
        const bool growing = fillingUp && size == LargeChunkSize;
        {
            const std::lock_guard lock(mutex_);
            std::vector<char*>& kept = keptOf(size);
            char* chunk = nullptr;
            if (!kept.empty()) {
                chunk = kept.back();
                kept.pop_back();
                keptBytes_ -= size;
            }
            if (growing)
                prepareNext();
            if (chunk)
                return chunk;
        }
        ChunkMemory chunk = ChunkMemory::allocate(size);
        if (fillingUp)
            prefault(chunk.bytes, size);
        return chunk.bytes;
    }
    void give(char* chunk, std::size_t size) {
        {
            const std::lock_guard lock(mutex_);
            if (keep(chunk, size))
                return;
        }
        ChunkMemory{chunk, size}.free();
    }
    // Also waits for a chunk being prepared, which then goes too: the pool is to start empty.
    void release() {
        std::vector<char*> small, large;
        {
            std::unique_lock lock(mutex_);
            wanted_ = false;
            idle_.wait(lock, [this] { return !preparing_; });
            small.swap(small_);
            large.swap(large_);
            keptBytes_ = 0;
        }
        for (char* chunk : small)
            ChunkMemory{chunk, SmallChunkSize}.free();
        for (char* chunk : large)
            ChunkMemory{chunk, LargeChunkSize}.free();
    }

private:
    static constexpr std::size_t MaxKeptBytes = 96 << 20;
    std::vector<char*>& keptOf(std::size_t size) { return size == LargeChunkSize ? large_ : small_; }
    bool keep(char* chunk, std::size_t size) {
        if (keptBytes_ + size > MaxKeptBytes)
            return false;
        keptOf(size).push_back(chunk);
        keptBytes_ += size;
        return true;
    }

    // With the lock held: one large chunk ready is enough, since a table fills one far more slowly than
    // the kernel clears it.
    void prepareNext() {
        if (!large_.empty() || preparing_ || keptBytes_ + LargeChunkSize > MaxKeptBytes)
            return;
        wanted_ = true;
        if (!preparer_) {
            preparer_ = true;
            std::thread([this] { prepareChunks(); }).detach(); // lives as long as the pool: for good
        }
        wake_.notify_one();
    }
    void prepareChunks() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return wanted_; });
            wanted_ = false;
            preparing_ = true;
            lock.unlock();
            ChunkMemory chunk{nullptr, LargeChunkSize};
            try {
                chunk = ChunkMemory::allocate(LargeChunkSize);
                prefault(chunk.bytes, LargeChunkSize);
            } catch (const std::bad_alloc&) {
                // the table maps its chunk itself, and reports a failure there
            }
            lock.lock();
            preparing_ = false;
            const bool kept = chunk.bytes && keep(chunk.bytes, LargeChunkSize);
            if (chunk.bytes && !kept) {
                lock.unlock();
                chunk.free();
                lock.lock();
            }
            idle_.notify_all();
        }
    }

    std::mutex mutex_;
    std::vector<char*> small_, large_;
    std::size_t keptBytes_ = 0;
    std::condition_variable wake_, idle_;
    bool preparer_ = false;  // the preparing thread is running
    bool wanted_ = false;    // a large chunk is to be prepared
    bool preparing_ = false; // one is being prepared
};

// Never destroyed, so that a snapshot released during shutdown still has somewhere to return to.
ChunkPool& pool() {
    static ChunkPool* const instance = new ChunkPool;
    return *instance;
}
} // namespace

// The row lists of released tables, for the next tables that load many rows.
class CellTable::RowListPool {
public:
    std::vector<RowRef> take() {
        const std::lock_guard lock(mutex_);
        if (kept_.empty())
            return {};
        std::vector<RowRef> rows = std::move(kept_.back());
        kept_.pop_back();
        keptBytes_ -= rows.capacity() * sizeof(RowRef);
        return rows;
    }
    void give(std::vector<RowRef>& rows) {
        const std::size_t bytes = rows.capacity() * sizeof(RowRef);
        if (bytes < MinBytes)
            return;
        rows.clear();
        const std::lock_guard lock(mutex_);
        if (kept_.size() < MaxLists && keptBytes_ + bytes <= MaxBytes) {
            keptBytes_ += bytes;
            kept_.push_back(std::move(rows));
        }
    }
    void release() {
        const std::lock_guard lock(mutex_);
        kept_.clear();
        keptBytes_ = 0;
    }

private:
    static constexpr std::size_t MinBytes = 64 << 10; // smaller lists cost little to grow
    static constexpr std::size_t MaxBytes = 32 << 20;
    static constexpr std::size_t MaxLists = 4;
    std::mutex mutex_;
    std::vector<std::vector<RowRef>> kept_;
    std::size_t keptBytes_ = 0;
};

// Never destroyed, as the chunk pool.
CellTable::RowListPool& CellTable::rowLists() {
    static RowListPool* const instance = new RowListPool;
    return *instance;
}

namespace {

// A cell of a statement's current row as the store keeps it: a text of a date column becomes a date
// key where it reads as a date.
[[gnu::always_inline]] inline RowEncoder::Pending readCell(sqlite3_value* value, bool dateColumn) {
    switch (sqlite3_value_type(value)) {
    case SQLITE_NULL:
        return {ValueType::Null, nullptr, 0, 0};
    case SQLITE_INTEGER:
        return {ValueType::Integer, nullptr, 8, sqlite3_value_int64(value)};
    case SQLITE_FLOAT: {
        const double d = sqlite3_value_double(value);
        std::int64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        return {ValueType::Double, nullptr, 8, bits};
    }
    default: {
        const char* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
        const auto size = std::uint32_t(sqlite3_value_bytes(value));
        std::int64_t key;
        if (dateColumn && (size == 19 ? dateKey::canonical(text, key)
                                      : DateText::parseKey(std::string_view(text, size), key)))
            return {ValueType::DateTime, nullptr, 8, key};
        return {ValueType::Text, text, size, 0};
    }
    }
}

// Most cells are short texts: copied inline, without a library call each. Reads exactly the source's
// bytes; the overlapping moves write within them.
[[gnu::always_inline]] inline void copyCell(char* to, const char* from, std::size_t size) {
    const auto move = [](char* out, const char* in, auto word) {
        std::memcpy(&word, in, sizeof word);
        std::memcpy(out, &word, sizeof word);
    };
    if (size >= 16 && size <= 32) {
        struct Sixteen {
            char bytes[16];
        };
        move(to, from, Sixteen{});
        move(to + size - 16, from + size - 16, Sixteen{});
    } else if (size >= 8 && size < 16) {
        move(to, from, std::uint64_t{});
        move(to + size - 8, from + size - 8, std::uint64_t{});
    } else if (size >= 4 && size < 8) {
        move(to, from, std::uint32_t{});
        move(to + size - 4, from + size - 4, std::uint32_t{});
    } else if (size < 4) {
        for (std::size_t i = 0; i < size; ++i)
            to[i] = from[i];
    } else {
        std::memcpy(to, from, size);
    }
}

// A chunk of a standard size goes back to the pool when the last table that holds it lets go; a
// bigger one, for a row that fits no standard chunk, back to the allocator.
std::shared_ptr<char[]> newChunk(std::size_t size, bool fillingUp) {
    if (size != SmallChunkSize && size != LargeChunkSize)
        return std::make_unique_for_overwrite<char[]>(size);
    return {pool().take(size, fillingUp), [size](char* bytes) { pool().give(bytes, size); }};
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

RowEncoder::Pending& RowEncoder::next() {
    if (count_ == cells_.size())
        cells_.emplace_back();
    return cells_[count_++];
}

void RowEncoder::add(const Value& value) {
    Pending& cell = next();
    switch (value.type()) {
    case ValueType::Null:
        cell = {ValueType::Null, nullptr, 0, 0};
        break;
    case ValueType::Integer:
        cell = {ValueType::Integer, nullptr, 8, value.toInteger()};
        break;
    case ValueType::Double: {
        const double d = value.toDouble();
        std::int64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        cell = {ValueType::Double, nullptr, 8, bits};
        break;
    }
    case ValueType::Text: {
        keepAlive_.push_back(value.toText().toUtf8());
        const QByteArray& utf8 = keepAlive_.back();
        cell = {ValueType::Text, utf8.constData(), std::uint32_t(utf8.size()), 0};
        break;
    }
    case ValueType::DateTime:
        cell = {ValueType::DateTime, nullptr, 8, DateText::toKey(value.toDateTime())};
        break;
    }
    payload_ += cell.size;
}

void RowEncoder::addStatementRow(sqlite3_stmt* statement, int first, int count,
                                 const std::vector<char>& dateColumns) {
    const std::size_t base = count_;
    count_ += std::size_t(count);
    if (cells_.size() < count_)
        cells_.resize(count_); // once: the slots are reused for every further row
    Pending* out = cells_.data() + base;
    std::size_t payload = 0;
    for (int i = 0; i < count; ++i) {
        // One column call per cell: the value calls skip the per-call locking and error bookkeeping
        // of sqlite3_column_*(); a connection is used by one thread at a time.
        out[i] = readCell(sqlite3_column_value(statement, first + i), dateColumns[std::size_t(i)]);
        payload += out[i].size;
    }
    payload_ += payload;
}

void RowEncoder::ownData() {
    for (std::size_t i = 0; i < count_; ++i) {
        Pending& cell = cells_[i];
        if (cell.data) {
            keepAlive_.emplace_back(cell.data, qsizetype(cell.size));
            cell.data = keepAlive_.back().constData();
        }
    }
}

void RowEncoder::writeTo(char* block) const {
    const std::size_t n = count_;
    const BlockLayout layout = BlockLayout::of(int(n));
    const bool wide = payload_ > BlockLayout::NarrowLimit;
    auto* types = reinterpret_cast<std::uint8_t*>(block);
    char* ends = block + layout.endsAt;
    char* data = block + (wide ? layout.wideDataAt : layout.narrowDataAt);
    std::uint32_t offset = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Pending& cell = cells_[i];
        if (cell.data)
            std::memcpy(data + offset, cell.data, cell.size);
        else if (cell.size == 8)
            std::memcpy(data + offset, &cell.number, 8);
        offset += cell.size;
        if (wide)
            reinterpret_cast<std::uint32_t*>(ends)[i] = offset;
        else
            reinterpret_cast<std::uint16_t*>(ends)[i] = std::uint16_t(offset);
        types[i] = std::uint8_t(cell.type);
    }
    if (wide)
        types[0] |= BlockLayout::WideEnds;
}

std::size_t CellTable::standardChunkSize(std::size_t chunksBefore) {
    return chunksBefore < SmallChunksPerTable ? SmallChunkSize : LargeChunkSize;
}

std::size_t CellTable::mappedBytes() {
    return mappedChunkBytes;
}

void CellTable::startChunk(std::size_t atLeast) {
    const std::size_t size = std::max((atLeast + 3) & ~std::size_t(3), standardChunkSize(chunks_.size()));
    chunks_.push_back({newChunk(size, !chunks_.empty()), size});
    chunkBytes_ += size;
    free_ = chunks_.back().bytes.get();
    freeLeft_ = size;
}

char* CellTable::allocate(std::size_t bytes) {
    bytes = (bytes + 3) & ~std::size_t(3);
    if (bytes > freeLeft_)
        startChunk(bytes);
    char* block = free_;
    free_ += bytes;
    freeLeft_ -= bytes;
    return block;
}

void CellTable::appendStatementRow(std::int64_t key, sqlite3_stmt* statement, int first,
                                   const std::vector<char>& dateColumns) {
    const auto n = std::size_t(columns_);
    std::size_t header = layout_.narrowDataAt; // until the row's data passes what two-byte ends reach
    if (header > freeLeft_)
        startChunk(header);
    // Kept in locals: every store into the block or call into SQLite would otherwise make the
    // compiler read the members again.
    char* block = free_;
    std::size_t room = freeLeft_; // from the block to the end of its chunk
    const char* dates = dateColumns.data();
    auto* types = reinterpret_cast<std::uint8_t*>(block);
    auto* narrowEnds = reinterpret_cast<std::uint16_t*>(block + layout_.endsAt);
    std::uint32_t* wideEnds = nullptr; // once the row is wide
    std::size_t used = header;         // bytes of the block written so far
    // Past this the row needs a new chunk or four-byte ends: one test a cell for both.
    std::size_t limit = std::min(room, header + BlockLayout::NarrowLimit);
    for (std::size_t i = 0; i < n; ++i) {
        const RowEncoder::Pending cell = readCell(sqlite3_column_value(statement, first + int(i)), dates[i]);
        if (used + cell.size > limit) [[unlikely]] {
            const bool widening = !wideEnds && used - header + cell.size > BlockLayout::NarrowLimit;
            const std::size_t needed = used + cell.size + (widening ? layout_.wideDataAt - header : 0);
            if (needed > room) {
                // The rest of the chunk is too small for the row: what is written of it moves to a new one.
                const char* written = block;
                startChunk(needed);
                std::memcpy(free_, written, used);
                block = free_;
                room = freeLeft_;
                types = reinterpret_cast<std::uint8_t*>(block);
                narrowEnds = reinterpret_cast<std::uint16_t*>(block + layout_.endsAt);
                if (wideEnds)
                    wideEnds = reinterpret_cast<std::uint32_t*>(block + layout_.endsAt);
            }
            if (widening) {
                // The data moves up to make room for four-byte ends, then the ends written so far widen
                // in place, the last first: each four-byte end covers two-byte ones that are read already.
                std::memmove(block + layout_.wideDataAt, block + header, used - header);
                wideEnds = reinterpret_cast<std::uint32_t*>(block + layout_.endsAt);
                for (std::size_t j = i; j-- > 0;) {
                    const std::uint32_t end = narrowEnds[j];
                    wideEnds[j] = end;
                }
                used += layout_.wideDataAt - header;
                header = layout_.wideDataAt;
            }
            limit = wideEnds ? room : std::min(room, header + BlockLayout::NarrowLimit);
        }
        if (cell.data)
            copyCell(block + used, cell.data, cell.size);
        else if (cell.size == 8)
            std::memcpy(block + used, &cell.number, 8);
        used += cell.size;
        if (wideEnds) [[unlikely]]
            wideEnds[i] = std::uint32_t(used - header);
        else
            narrowEnds[i] = std::uint16_t(used - header);
        types[i] = std::uint8_t(cell.type);
    }
    if (wideEnds)
        types[0] |= BlockLayout::WideEnds;
    // Chunks and blocks are whole multiples of 4 bytes, so the rounding stays within the chunk.
    const std::size_t bytes = (used + 3) & ~std::size_t(3);
    free_ = block + bytes;
    freeLeft_ = room - bytes;
    if (!rows_.empty() && key <= rows_.back().key)
        keysAscending_ = false;
    rows_.push_back({key, block});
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
    rowLists().release();
}

void CellTable::beginLoading() {
    if (rows_.capacity() == 0)
        rows_ = rowLists().take();
}

void CellTable::finishLoading() {
    // Growth by doubling, or a list left by a bigger table, can leave much unused. A list at most half
    // used was a bigger table's and goes back for the next one; the slack of growth is given back to
    // the allocator, so that what a table holds stays what it needs.
    if (rows_.capacity() - rows_.size() > rows_.size() / 16) {
        std::vector<RowRef> fitting(rows_.begin(), rows_.end());
        if (rows_.size() <= rows_.capacity() / 2)
            rowLists().give(rows_);
        rows_ = std::move(fitting);
    }
}

CellTable::~CellTable() {
    clear();
}

// The blocks stay where they are: only their owner changes.
CellTable::CellTable(CellTable&& other) noexcept
    : columns_(other.columns_), layout_(other.layout_), rows_(std::move(other.rows_)),
      chunks_(std::move(other.chunks_)), chunkBytes_(std::exchange(other.chunkBytes_, 0)),
      free_(std::exchange(other.free_, nullptr)), freeLeft_(std::exchange(other.freeLeft_, 0)),
      keysAscending_(other.keysAscending_) {
    other.rows_.clear();
    other.chunks_.clear();
}

void CellTable::clear() {
    rowLists().give(rows_);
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
