/*
 * Shows a source model's rows in a sorted order through two inverse arrays, order_ and position_,
 * which map row numbers to the source and back. An order arrives in one of two ways: applyOrder
 * installs a sort of the rows on show as a layout change, and endSourceChange installs one made
 * ahead for the next rows inside the model reset. Larger sorts run in a RowSortJob, whose end a
 * future watcher reports. A change of the source's rows stops the job on them first, as it reads
 * the recordset.
 */
#include "kit/windowkit/SortedRowsModel.h"

#include "data/Recordset.h"
#include "data/RecordsetModel.h"
#include "kit/windowkit/DataGuard.h"
#include "kit/windowkit/RowSortJob.h"

#include <atomic>
#include <utility>

namespace quorrin::app {

namespace {
// Up to this many rows a sort takes a few milliseconds and is done at once.
constexpr long RowsSortedAtOnce = 10'000;
} // namespace

SortedRowsModel::SortedRowsModel(data::RecordsetModel& source, QObject* parent)
    : QAbstractProxyModel(parent), source_(source) {
    QAbstractProxyModel::setSourceModel(&source);
    connect(&source, &QAbstractItemModel::modelAboutToBeReset, this, &SortedRowsModel::beginSourceChange);
    connect(&source, &QAbstractItemModel::modelReset, this, &SortedRowsModel::endSourceChange);
    // Rows that come or go: in the source's order they pass through; in a sorted order the rows are
    // sorted again.
    connect(&source, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex&, int first, int last) {
                // A running job counts too, even while the source's order is still the one shown:
                // it has to end before the rows change.
                if (isOrdered() || isSorting())
                    beginSourceChange();
                else
                    beginInsertRows({}, first, last);
            });
    connect(&source, &QAbstractItemModel::rowsInserted, this, [this] {
        // resetting_ tells which announcement was opened; isSorting() no longer can, since
        // beginSourceChange has stopped the job.
        if (resetting_)
            endSourceChange();
        else
            endInsertRows();
    });
    connect(&source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first, int last) {
                if (isOrdered() || isSorting())
                    beginSourceChange();
                else
                    beginRemoveRows({}, first, last);
            });
    connect(&source, &QAbstractItemModel::rowsRemoved, this, [this] {
        if (resetting_)
            endSourceChange();
        else
            endRemoveRows();
    });
    connect(&source, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) {
                // Neighbours in the source may lie apart on show, so each row is announced by
                // itself: with order_ {2, 0, 1}, source rows 0, 1 and 2 are shown rows 1, 2 and 0.
                // A changed value does not move its row.
                for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
                    Q_EMIT dataChanged(index(shownRow(row), topLeft.column()),
                                       index(shownRow(row), bottomRight.column()), roles);
            });
    connect(&source, &QAbstractItemModel::headerDataChanged, this, &QAbstractItemModel::headerDataChanged);
    connect(&watcher_, &QFutureWatcher<void>::finished, this, &SortedRowsModel::takeSortedOrder);
    connect(&aheadWatcher_, &QFutureWatcher<void>::finished, this, &SortedRowsModel::takeOrderAhead);
}

SortedRowsModel::~SortedRowsModel() {
    // The grid that listens may be half gone already: nothing is announced from here.
    watcher_.disconnect(this);
    aheadWatcher_.disconnect(this);
    blockSignals(true);
    // A pending swap is dropped without being run.
    cancelReplacement();
    stopSorting();
}

void SortedRowsModel::sort(int column, Qt::SortOrder order) {
    if (swap_) { // the next rows first, then sorted by the new column
        // Moved out before the cancel, which clears swap_. The swap still runs under the old
        // column_; a job that its reset starts is ended by stopSorting below.
        std::function<void()> swap = std::exchange(swap_, {});
        cancelReplacement();
        swap();
    }
    stopSorting();
    column_ = column;
    direction_ = order;
    // A column past the source's last shows the source's own order but stays in column_, so a
    // later reset tries it again.
    if (column_ < 0 || column_ >= source_.columnCount()) {
        applyOrder({});
        return;
    }
    startSorting();
}

// The recordset stays as it is until the job has ended: every change of it is announced first, and
// stops the job (beginSourceChange).
void SortedRowsModel::startSorting() {
    data::Recordset* recordset = source_.recordset();
    if (column_ < 0 || column_ >= source_.columnCount() || !recordset || !recordset->isOpen() ||
        source_.rowCount() < 2) {
        applyOrder({});
        return;
    }
    guardData([&] {
        // 10,000 rows are sorted right here, 10,001 by a job. Nothing sets `never`, so the sort on
        // this thread is not cancelled.
        if (source_.rowCount() <= RowsSortedAtOnce) {
            const std::atomic<bool> never{false};
            if (auto order = sortedRows(data::RowScan(*recordset), column_, direction_, never))
                applyOrder(std::move(*order));
            return;
        }
        job_ = std::make_unique<RowSortJob>(data::RowScan(*recordset), column_, direction_);
        job_->start();
        watcher_.setFuture(job_->future());
        Q_EMIT sortingChanged(true);
    });
}

void SortedRowsModel::stopSorting() {
    if (!job_)
        return;
    job_.reset(); // cancels and waits: the job stops within a few rows or comparisons
    Q_EMIT sortingChanged(false);
}

void SortedRowsModel::takeSortedOrder() {
    // The watcher may still deliver the end of a job that stopSorting has dropped.
    if (!job_)
        return;
    std::optional<std::vector<int>> order = job_->takeOrder();
    const std::optional<data::DbError> failure = job_->failure();
    job_.reset();
    Q_EMIT sortingChanged(false);
    if (order)
        applyOrder(std::move(*order));
    else if (failure)
        reportDataError(*failure);
}

void SortedRowsModel::applyOrder(std::vector<int> order) {
    if (order.empty() && order_.empty())
        return;
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Collected after the announcement, as listeners may create persistent indexes while handling
    // it, and mapped to the source while the old order still holds. When the source's order gives
    // way to {2, 0, 1}, an index on shown row 0 goes by way of source row 0 to shown row 1.
    const QModelIndexList shown = persistentIndexList();
    QModelIndexList sources;
    sources.reserve(shown.size());
    for (const QModelIndex& index : shown)
        sources << mapToSource(index);
    setOrder(std::move(order));
    QModelIndexList moved;
    moved.reserve(shown.size());
    for (const QModelIndex& source : sources)
        moved << mapFromSource(source);
    changePersistentIndexList(shown, moved);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Needs a permutation of 0 to size - 1, because each value indexes position_ unchecked: {2, 0, 1}
// gives position_ {1, 2, 0}.
void SortedRowsModel::setOrder(std::vector<int> order) {
    order_ = std::move(order);
    position_.assign(order_.size(), 0);
    for (std::size_t row = 0; row < order_.size(); ++row)
        position_[std::size_t(order_[row])] = int(row);
}

void SortedRowsModel::beginSourceChange() {
    stopSorting();
    resetting_ = true;
    beginResetModel();
}

// An order sorted ahead serves one reset, and only if its length equals the new row count;
// otherwise the rows appear in the source's order and are sorted afterwards. setOrder comes before
// endResetModel so that views do not read new rows through the old order, and startSorting after
// it, as applyOrder announces a layout change of its own.
void SortedRowsModel::endSourceChange() {
    std::optional<std::vector<int>> ahead = std::exchange(orderAhead_, std::nullopt);
    const bool sortedAhead = ahead && long(ahead->size()) == long(source_.rowCount());
    setOrder(sortedAhead ? std::move(*ahead) : std::vector<int>{});
    resetting_ = false;
    endResetModel();
    if (column_ >= 0 && !sortedAhead)
        startSorting();
}

void SortedRowsModel::replaceSorted(data::Recordset& next, std::function<void()> swap) {
    cancelReplacement();
    if (column_ < 0 || column_ >= source_.columnCount() || !next.isOpen() || next.recordCount() < 2) {
        swap();
        return;
    }
    // Rows that cannot be read for their sort are shown all the same, in their own order: the sort
    // that follows once they are shown reports what fails, once.
    std::optional<data::RowScan> rows;
    const bool read = guardData(
        [&] {
            // Built inside the guard, as reading may fail. A small result leaves its order in
            // orderAhead_, where endSourceChange finds it once the swap resets the source.
            rows.emplace(next);
            if (rows->rowCount() <= RowsSortedAtOnce) {
                const std::atomic<bool> never{false};
                orderAhead_ = sortedRows(*rows, column_, direction_, never);
            }
        },
        ignoreDbError);
    if (!read) {
        rows.reset();
        orderAhead_.reset();
    }
    if (!rows || rows->rowCount() <= RowsSortedAtOnce) {
        swap();
        return;
    }
    // Marks the replacement as pending for sort(). A job on the rows now shown goes on meanwhile.
    swap_ = std::move(swap);
    aheadJob_ = std::make_unique<RowSortJob>(std::move(*rows), column_, direction_);
    aheadJob_->start();
    aheadWatcher_.setFuture(aheadJob_->future());
    Q_EMIT sortingChanged(true);
}

void SortedRowsModel::cancelReplacement() {
    swap_ = {};
    orderAhead_.reset();
    if (!aheadJob_)
        return;
    aheadJob_.reset(); // cancels and waits, as stopSorting
    // A job on the rows now shown may still be running, so its state is announced rather than a
    // plain false.
    Q_EMIT sortingChanged(isSorting());
}

void SortedRowsModel::takeOrderAhead() {
    if (!aheadJob_)
        return;
    // Without an order (the rows could not be read) the new rows are sorted again once shown, and
    // that sort reports what fails.
    orderAhead_ = aheadJob_->takeOrder();
    // Taken out, and the job released, before the call, so that both members are free if the swap
    // leads to another replacement.
    std::function<void()> swap = std::exchange(swap_, {});
    aheadJob_.reset();
    Q_EMIT sortingChanged(isSorting());
    if (swap)
        swap();
}

// A row outside the order, such as -1, comes back unchanged.
int SortedRowsModel::sourceRow(int row) const {
    return isOrdered() && row >= 0 && std::size_t(row) < order_.size() ? order_[std::size_t(row)] : row;
}

int SortedRowsModel::shownRow(int sourceRow) const {
    return isOrdered() && sourceRow >= 0 && std::size_t(sourceRow) < position_.size()
               ? position_[std::size_t(sourceRow)]
               : sourceRow;
}

QModelIndex SortedRowsModel::index(int row, int column, const QModelIndex& parent) const {
    if (parent.isValid() || row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
        return {};
    return createIndex(row, column);
}

QModelIndex SortedRowsModel::parent(const QModelIndex&) const {
    return {};
}

int SortedRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : source_.rowCount();
}

int SortedRowsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : source_.columnCount();
}

QModelIndex SortedRowsModel::mapToSource(const QModelIndex& proxyIndex) const {
    if (!proxyIndex.isValid())
        return {};
    return source_.index(sourceRow(proxyIndex.row()), proxyIndex.column());
}

QModelIndex SortedRowsModel::mapFromSource(const QModelIndex& sourceIndex) const {
    if (!sourceIndex.isValid())
        return {};
    return index(shownRow(sourceIndex.row()), sourceIndex.column());
}

QVariant SortedRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Vertical)
        return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant(); // rows are numbered as shown
    return source_.headerData(section, orientation, role);
}

} // namespace quorrin::app
