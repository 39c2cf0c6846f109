#include "kit/windowkit/RowSortJob.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string>
#include <string_view>
#include <utility>

namespace quorrin::app {

namespace {

// Leaves a sort that has been cancelled: thrown from its loops and comparisons, which let it through.
struct SortCancelled {};

// Looks at the cancel flag every few thousand steps: often enough to stop within a moment, rarely
// enough to cost nothing.
class CancelCheck {
public:
    explicit CancelCheck(const std::atomic<bool>& cancelled) : cancelled_(cancelled) {}
    void operator()() {
        if (++steps_ % 4096 == 0 && cancelled_.load(std::memory_order_relaxed))
            throw SortCancelled{};
    }

private:
    const std::atomic<bool>& cancelled_;
    unsigned steps_ = 0;
};

// One value as it sorts: its kind first, then the number, the date key or the text's rank.
struct SortKey {
    enum Kind : std::uint8_t { Empty, Integer, Real, Date, Text } kind = Empty;
    std::int64_t integer = 0; // the integer, the date key, or the text's offset and then its rank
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

    // Gives each text its rank in Chinese (pinyin) order, digits read as numbers ("E9" before "E10"),
    // so that rows compare by an integer. Each distinct text is collated once, by its sort key.
    void rankTexts(CancelCheck& check) {
        std::vector<std::size_t> textRows;
        for (std::size_t row = 0; row < keys_.size(); ++row)
            if (keys_[row].kind == SortKey::Text)
                textRows.push_back(row);
        std::sort(textRows.begin(), textRows.end(), [&](std::size_t a, std::size_t b) {
            check();
            return text(keys_[a]) < text(keys_[b]);
        });
        // The distinct texts, each with the rows that hold it next to each other in textRows.
        std::vector<std::size_t> firsts;
        for (std::size_t i = 0; i < textRows.size(); ++i)
            if (i == 0 || text(keys_[textRows[i]]) != text(keys_[textRows[i - 1]]))
                firsts.push_back(i);
        QCollator collator{QLocale(QLocale::Chinese, QLocale::China)};
        collator.setNumericMode(true);
        std::vector<QCollatorSortKey> collated;
        collated.reserve(firsts.size());
        for (std::size_t first : firsts) {
            check();
            const std::string_view bytes = text(keys_[textRows[first]]);
            collated.push_back(collator.sortKey(QString::fromUtf8(bytes.data(), qsizetype(bytes.size()))));
        }
        std::vector<std::size_t> order(firsts.size());
        std::iota(order.begin(), order.end(), 0);
        // Texts the collator holds equal keep their byte order: a total order either way.
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            check();
            return collated[a].compare(collated[b]) < 0;
        });
        for (std::size_t rank = 0; rank < order.size(); ++rank) {
            const std::size_t begin = firsts[order[rank]];
            const std::size_t end =
                order[rank] + 1 < firsts.size() ? firsts[order[rank] + 1] : textRows.size();
            for (std::size_t i = begin; i < end; ++i)
                keys_[textRows[i]].integer = std::int64_t(rank);
        }
        std::string().swap(texts_);
    }

    // A total order: a < b; rows of equal value compare equal. Texts must have been ranked.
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
        case SortKey::Text:
            return left.integer < right.integer;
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
    CancelCheck check(cancelled);
    try {
        keys.rankTexts(check);
        if (order == Qt::AscendingOrder)
            std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
                check();
                return keys.less(a, b);
            });
        else
            std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
                check();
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
