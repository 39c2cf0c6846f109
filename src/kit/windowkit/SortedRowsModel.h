#pragma once

#include <QAbstractProxyModel>
#include <QFutureWatcher>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quorrin::data {
class Recordset;
class RecordsetModel;
} // namespace quorrin::data

namespace quorrin::app {

class RowSortJob;

// A grid's rows in the order of one column, as the user asks by clicking its header: a permutation of
// the recordset's rows, found without a new query. A small result is sorted at once; a large one is
// sorted on a worker thread and keeps its shown order until the new one is ready. Each new result,
// requery or change of the row set is sorted again by the same column. Column -1 is the recordset's
// own order.
class SortedRowsModel final : public QAbstractProxyModel {
    Q_OBJECT
public:
    explicit SortedRowsModel(data::RecordsetModel& source, QObject* parent = nullptr);
    ~SortedRowsModel() override;

    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int sortColumn() const { return column_; }
    Qt::SortOrder sortOrder() const { return direction_; }
    bool isSorting() const { return job_ != nullptr; }

    // For a source whose recordset is to be replaced by `next`: sorts the rows of `next` by the shown
    // order first, away from the UI thread when they are many, and only then runs `swap`, which binds
    // `next` to the source; the new rows are shown in that order at once, never in the recordset's
    // own. Until then the rows shown stay as they are; rows that cannot be read for the sort are
    // swapped in at once, in their own order. `next` must stay unchanged and alive until `swap` has run
    // or the replacement was cancelled: by another replacement, cancelReplacement(), or sort(), which
    // swaps first. A cancelled sort has ended when the cancel returns.
    void replaceSorted(data::Recordset& next, std::function<void()> swap);
    void cancelReplacement();

    // The recordset's row that the grid shows in `row`, and back.
    int sourceRow(int row) const;
    int shownRow(int sourceRow) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    void sortingChanged(bool sorting);

private:
    bool isOrdered() const { return !order_.empty(); }
    void startSorting();
    void stopSorting();
    void takeSortedOrder();
    void applyOrder(std::vector<int> order);
    void setOrder(std::vector<int> order); // no announcement
    void beginSourceChange();
    void endSourceChange();
    void takeOrderAhead();

    data::RecordsetModel& source_;
    int column_ = -1;
    Qt::SortOrder direction_ = Qt::AscendingOrder;
    std::vector<int> order_;    // shown row -> source row; empty: the source's order
    std::vector<int> position_; // source row -> shown row
    std::unique_ptr<RowSortJob> job_;
    QFutureWatcher<void> watcher_;
    bool resetting_ = false;
    // A replacement under way: the sort of the next rows, and what binds them.
    std::unique_ptr<RowSortJob> aheadJob_;
    QFutureWatcher<void> aheadWatcher_;
    std::function<void()> swap_;
    // The order of the rows the next reset of the source brings, sorted ahead.
    std::optional<std::vector<int>> orderAhead_;
};

} // namespace quorrin::app
