#include "kit/windowkit/SortedListIndex.h"

#include "data/TextColumn.h"
#include "kit/windowkit/TextListModel.h"

#include <QAbstractItemModel>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <array>
#include <numeric>
#include <string>
#include <string_view>
#include <utility>

namespace quorrin::app {

namespace {

// A list shorter than this is sorted when first asked, on the UI thread, in about a millisecond.
constexpr int RowsSortedInTheBackground = 10'000;

// The text in letter case folded, in UTF-8, appended to `key`. Qt folds one character at a time, as it
// compares texts ignoring case, so a key begins with another exactly when the texts do, ignoring case.
void appendFolded(std::string_view utf8, std::string& key) {
    if (std::all_of(utf8.begin(), utf8.end(), [](char byte) { return (unsigned char)byte < 0x80; })) {
        for (const char byte : utf8)
            key.push_back(byte >= 'A' && byte <= 'Z' ? char(byte - 'A' + 'a') : byte);
        return;
    }
    const QByteArray folded = QString::fromUtf8(utf8.data(), qsizetype(utf8.size())).toCaseFolded().toUtf8();
    key.append(folded.constData(), std::size_t(folded.size()));
}

std::string foldedKey(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    std::string key;
    appendFolded(std::string_view(utf8.constData(), std::size_t(utf8.size())), key);
    return key;
}

// The entries' texts as the index compares them: those of a TextListModel as it holds them, those of
// any other model as it gives them for editing, which is what a pick writes into the box.
class ListTexts {
public:
    explicit ListTexts(const QAbstractItemModel& model)
        : model_(model), list_(qobject_cast<const TextListModel*>(&model)) {}

    void foldedKeyAt(int row, std::string& key) const {
        key.clear();
        if (list_) {
            appendFolded(list_->values().utf8(std::size_t(row)), key);
            return;
        }
        const QByteArray text = model_.data(model_.index(row, 0), Qt::EditRole).toString().toUtf8();
        appendFolded(std::string_view(text.constData(), std::size_t(text.size())), key);
    }

    // A copy for a build away from the UI thread, which may not read the model.
    data::TextColumn copy() const {
        if (list_)
            return list_->values();
        data::TextColumn texts;
        const int rows = model_.rowCount();
        texts.reserve(std::size_t(rows));
        for (int row = 0; row < rows; ++row) {
            const QByteArray text = model_.data(model_.index(row, 0), Qt::EditRole).toString().toUtf8();
            texts.append(std::string_view(text.constData(), std::size_t(text.size())));
        }
        return texts;
    }

private:
    const QAbstractItemModel& model_;
    const TextListModel* list_;
};

// The folded keys of a list's entries, end to end in one buffer.
class FoldedKeys {
public:
    explicit FoldedKeys(const data::TextColumn& texts) {
        ends_.reserve(texts.size());
        bytes_.reserve(texts.size() * 8);
        for (std::size_t row = 0; row < texts.size(); ++row) {
            appendFolded(texts.utf8(row), bytes_);
            ends_.push_back(bytes_.size());
        }
    }
    std::size_t size() const { return ends_.size(); }
    std::string_view at(std::size_t row) const {
        const std::size_t begin = row == 0 ? 0 : ends_[row - 1];
        return std::string_view(bytes_).substr(begin, ends_[row] - begin);
    }
    // The key's first eight bytes as one number that orders as they do, shorter keys padded with zeros;
    // `whole` tells whether the number stands for the whole key (no more bytes, no zero byte).
    std::uint64_t head(std::size_t row, bool& whole) const {
        const std::string_view key = at(row);
        std::uint64_t head = 0;
        whole = key.size() <= 8;
        for (std::size_t byte = 0; byte < 8; ++byte) {
            const std::uint8_t value = byte < key.size() ? std::uint8_t(key[byte]) : 0U;
            whole = whole && (value != 0 || byte >= key.size());
            head = head << 8 | value;
        }
        return head;
    }

private:
    std::string bytes_;
    std::vector<std::size_t> ends_;
};

struct KeyedRow {
    std::uint64_t head;
    std::uint32_t row;
    bool whole; // the head is the whole key
};

// Sorts by head, stably, a byte at a time from the last: a million rows in a few passes over memory,
// where comparing keys would take a large part of a second. A byte that all heads share needs no pass.
void sortByHead(std::vector<KeyedRow>& rows) {
    std::vector<KeyedRow> sorted(rows.size());
    for (int shift = 0; shift < 64; shift += 8) {
        std::array<std::size_t, 257> starts{};
        for (const KeyedRow& row : rows)
            ++starts[((row.head >> shift) & 0xFF) + 1];
        if (std::find(starts.begin(), starts.end(), rows.size()) != starts.end())
            continue;
        std::partial_sum(starts.begin(), starts.end(), starts.begin());
        for (const KeyedRow& row : rows)
            sorted[starts[(row.head >> shift) & 0xFF]++] = row;
        rows.swap(sorted);
    }
}

// The rows of `texts` in order ignoring letter case, entries equal but for letter case in their own
// order; none where `texts` are in that order already, as a list of codes usually is.
std::vector<std::uint32_t> rowsInFoldedOrder(const data::TextColumn& texts) {
    const FoldedKeys keys(texts);
    bool inOrder = true;
    for (std::size_t row = 1; row < keys.size() && inOrder; ++row)
        inOrder = keys.at(row - 1) <= keys.at(row);
    if (inOrder)
        return {};
    std::vector<KeyedRow> keyed(keys.size());
    for (std::size_t row = 0; row < keys.size(); ++row) {
        bool whole = false;
        const std::uint64_t head = keys.head(row, whole);
        keyed[row] = KeyedRow{head, std::uint32_t(row), whole};
    }
    sortByHead(keyed);
    // Rows of one head are in their own order; where some keys go on beyond it, the rows are put in the
    // order of their whole keys.
    const auto byKey = [&keys](const KeyedRow& a, const KeyedRow& b) {
        return keys.at(a.row) < keys.at(b.row);
    };
    for (auto run = keyed.begin(); run != keyed.end();) {
        bool whole = true;
        auto end = run;
        for (; end != keyed.end() && end->head == run->head; ++end)
            whole = whole && end->whole;
        if (!whole)
            std::stable_sort(run, end, byKey);
        run = end;
    }
    std::vector<std::uint32_t> rows(keyed.size());
    std::transform(keyed.begin(), keyed.end(), rows.begin(), [](const KeyedRow& row) { return row.row; });
    return rows;
}

} // namespace

SortedListIndex& SortedListIndex::of(QAbstractItemModel& model) {
    auto* index = model.findChild<SortedListIndex*>(QString(), Qt::FindDirectChildrenOnly);
    return index ? *index : *new SortedListIndex(model);
}

SortedListIndex::SortedListIndex(QAbstractItemModel& model) : QObject(&model), model_(model) {
    buildSoon_.setSingleShot(true);
    buildSoon_.setInterval(0); // once the filling of the list has returned to the event loop
    connect(&buildSoon_, &QTimer::timeout, this, &SortedListIndex::buildInTheBackground);
    connect(&building_, &QFutureWatcher<Order>::finished, this, &SortedListIndex::takeBuiltOrder);
    connect(&model, &QAbstractItemModel::modelReset, this, &SortedListIndex::modelChanged);
    connect(&model, &QAbstractItemModel::layoutChanged, this, &SortedListIndex::modelChanged);
    connect(&model, &QAbstractItemModel::dataChanged, this, &SortedListIndex::modelChanged);
    connect(&model, &QAbstractItemModel::rowsInserted, this, &SortedListIndex::modelChanged);
    connect(&model, &QAbstractItemModel::rowsRemoved, this, &SortedListIndex::modelChanged);
    connect(&model, &QAbstractItemModel::rowsMoved, this, &SortedListIndex::modelChanged);
    connect(&model, &QAbstractItemModel::columnsInserted, this, &SortedListIndex::modelChanged);
    connect(&model, &QAbstractItemModel::columnsRemoved, this, &SortedListIndex::modelChanged);
    connect(&model, &QAbstractItemModel::columnsMoved, this, &SortedListIndex::modelChanged);
    buildSoon_.start();
}

// A build reads only its own copy of the texts: it may end after the index has gone.
SortedListIndex::~SortedListIndex() = default;

void SortedListIndex::modelChanged() {
    ++generation_;
    order_ = Order{}; // its memory goes at once
    buildSoon_.start();
    Q_EMIT changed();
}

bool SortedListIndex::isReady() {
    if (order_.generation == generation_ || model_.rowCount() < RowsSortedInTheBackground)
        return true;
    buildInTheBackground(); // now, should a key come before the list's filling has returned
    return false;
}

void SortedListIndex::buildInTheBackground() {
    if (order_.generation == generation_ || model_.rowCount() < RowsSortedInTheBackground)
        return;
    if (buildRunning_)
        return; // takeBuiltOrder starts the build of this list once the older list's has ended
    buildRunning_ = true;
    buildingGeneration_ = generation_;
    building_.setFuture(QtConcurrent::run([texts = ListTexts(model_).copy(), generation = generation_] {
        return Order{generation, rowsInFoldedOrder(texts)};
    }));
}

void SortedListIndex::takeBuiltOrder() {
    if (!std::exchange(buildRunning_, false))
        return; // currentOrder took it already
    Order built = building_.future().takeResult();
    if (built.generation != generation_) {
        buildInTheBackground(); // the list changed meanwhile
        return;
    }
    order_ = std::move(built);
    Q_EMIT ready();
}

const SortedListIndex::Order& SortedListIndex::currentOrder() {
    if (order_.generation == generation_)
        return order_;
    if (buildRunning_ && buildingGeneration_ == generation_) {
        building_.waitForFinished();
        buildRunning_ = false;
        order_ = building_.future().takeResult();
        return order_;
    }
    order_ = Order{generation_, rowsInFoldedOrder(ListTexts(model_).copy())};
    return order_;
}

SortedListIndex::Range SortedListIndex::entriesBeginningWith(const QString& text) {
    const Order& order = currentOrder();
    const std::size_t size = std::size_t(model_.rowCount());
    const std::string prefix = foldedKey(text);
    const ListTexts texts(model_);
    std::string key;
    const auto keyAt = [&](std::size_t position) -> std::string_view {
        texts.foldedKeyAt(order.rows.empty() ? int(position) : int(order.rows[position]), key);
        return key;
    };
    // The positions below the range have smaller keys; those in it begin with the prefix; those above
    // are greater and begin otherwise.
    std::size_t first = 0, count = size;
    while (count > 0) {
        const std::size_t half = count / 2;
        if (keyAt(first + half) < prefix) {
            first += half + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    std::size_t last = first;
    count = size - first;
    while (count > 0) {
        const std::size_t half = count / 2;
        if (keyAt(last + half).substr(0, prefix.size()) == prefix) {
            last += half + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    return Range{first, last - first};
}

int SortedListIndex::rowAt(std::size_t position) const {
    return order_.rows.empty() ? int(position) : int(order_.rows[position]);
}

} // namespace quorrin::app
