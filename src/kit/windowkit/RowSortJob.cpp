#include "kit/windowkit/RowSortJob.h"

#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <string_view>
#include <utility>

namespace quorrin::app {

namespace {

// One value as it sorts: its kind first, then the number, the date key or the text in `texts`.
struct SortKey {
    enum Kind : std::uint8_t { Empty, Integer, Real, Date, Text } kind = Empty;
    std::int64_t integer = 0; // the integer, the date key, or the text's offset
    double real = 0;          // the real number, or the text's length
};

class KeyTable {
public:
    explicit KeyTable(long rows) { keys_.reserve(std::size_t(rows)); }

    void add(const data::CellView& cell) {
        SortKey key;
        switch (cell.type) {
        case data::ValueType::Null:
            break;
        case data::ValueType::Integer:
            key = {SortKey::Integer, cell.integer(), 0};
            break;
        case data::ValueType::Double:
            key = {SortKey::Real, 0, cell.real()};
            break;
        case data::ValueType::DateTime:
            key = {SortKey::Date, cell.dateKey(), 0};
            break;
        case data::ValueType::Text:
            key = {SortKey::Text, std::int64_t(texts_.size()), double(cell.size)};
            texts_.append(cell.data, cell.size);
            break;
        }
        keys_.push_back(key);
    }

    // A total order: a < b, rows of equal value compare equal.
    bool less(int a, int b) const {
        const SortKey& left = keys_[std::size_t(a)];
        const SortKey& right = keys_[std::size_t(b)];
        const int leftRank = rank(left.kind);
        const int rightRank = rank(right.kind);
        if (leftRank != rightRank)
            return leftRank < rightRank;
        switch (left.kind) {
        case SortKey::Empty:
            return false;
        case SortKey::Integer:
        case SortKey::Real:
            if (left.kind == SortKey::Integer && right.kind == SortKey::Integer)
                return left.integer < right.integer;
            return number(left) < number(right);
        case SortKey::Date:
            return left.integer < right.integer;
        case SortKey::Text:
            return text(left) < text(right); // UTF-8 bytes order as code points do
        }
        return false;
    }

private:
    static int rank(SortKey::Kind kind) { return kind == SortKey::Real ? int(SortKey::Integer) : int(kind); }
    static double number(const SortKey& key) {
        return key.kind == SortKey::Integer ? double(key.integer) : key.real;
    }
    std::string_view text(const SortKey& key) const {
        return std::string_view(texts_).substr(std::size_t(key.integer), std::size_t(key.real));
    }

    std::vector<SortKey> keys_;
    std::string texts_;
};

// Leaves a sort that has been cancelled: thrown from its comparison, which the sort lets through.
struct SortCancelled {};

} // namespace

std::optional<std::vector<int>> sortedRows(const data::RowScan& scan, int column, Qt::SortOrder order,
                                           const std::atomic<bool>& cancelled) {
    KeyTable keys(scan.rowCount());
    scan.run([&](long, const data::RowScan::CellAt& cells) {
        if (cancelled)
            return false;
        keys.add(cells(column));
        return true;
    });
    if (cancelled)
        return std::nullopt;
    std::vector<int> rows(std::size_t(scan.rowCount()));
    std::iota(rows.begin(), rows.end(), 0);
    unsigned comparisons = 0;
    const auto checkCancelled = [&] {
        if (++comparisons % 4096 == 0 && cancelled)
            throw SortCancelled{};
    };
    try {
        if (order == Qt::AscendingOrder)
            std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
                checkCancelled();
                return keys.less(a, b);
            });
        else
            std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
                checkCancelled();
                return keys.less(b, a);
            });
    } catch (const SortCancelled&) {
        return std::nullopt;
    }
    return rows;
}

RowSortJob::RowSortJob(data::RowScan scan, int column, Qt::SortOrder order)
    : scan_(std::move(scan)), column_(column), direction_(order) {}

RowSortJob::~RowSortJob() {
    cancel();
    future_.waitForFinished();
}

void RowSortJob::start() {
    future_ = QtConcurrent::run([this] {
        try {
            order_ = sortedRows(scan_, column_, direction_, cancelled_);
        } catch (const data::DbError& error) {
            failure_ = error;
        }
    });
}

} // namespace quorrin::app
