/*
 * Shows a recordset in a table view through two stacked models: model_ reads the recordset and
 * rows_ presents its rows in sorted order. A recordset arrives through bind, which takes no
 * ownership, or through showNext, where it waits in pending_ and then moves to held_. Both paths
 * end in swapRecordset, which keeps the scroll position over the change. Row numbers in the view
 * are shown rows, so they go through sourceRow before the recordset is asked for a bookmark.
 */
#include "kit/windowkit/DataGrid.h"

#include "data/Recordset.h"
#include "data/RecordsetModel.h"
#include "kit/windowkit/DataGuard.h"
#include "kit/windowkit/SortedRowsModel.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <algorithm>
#include <functional>
#include <utility>

namespace quorrin::app {

namespace {
constexpr int SampledRows = 50;
constexpr int MaxColumnWidth = 320;
} // namespace

DataGrid::DataGrid(const QString& accessibleName, QWidget* parent, GridUse use)
    : QTableView(parent), model_(new data::RecordsetModel(this)), rows_(new SortedRowsModel(*model_, this)),
      use_(use) {
    setAccessibleName(accessibleName);
    setModel(rows_);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    connect(rows_, &QAbstractItemModel::modelReset, this, &DataGrid::sizeColumns);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int, int width) { rememberHandSizedColumn(column, width); });
    // A grid that follows the current row stops here: without sorting or the double-click
    // connection, its rows stay in recordset order.
    if (use_ == GridUse::CurrentRow)
        return;
    // Unsorted until a header is clicked; a third click gives back the recordset's own order.
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    horizontalHeader()->setSortIndicatorClearable(true);
    setSortingEnabled(true);
    connect(this, &QAbstractItemView::doubleClicked, this, &DataGrid::chooseRecordIn);
    connect(rows_, &SortedRowsModel::sortingChanged, this, [this](bool sorting) {
        if (sorting)
            viewport()->setCursor(Qt::BusyCursor);
        else
            viewport()->unsetCursor();
    });
}

// The two models are children, deleted by the base class after the members held_ and pending_ are
// gone, so they must let go of the recordset first.
DataGrid::~DataGrid() {
    bind(nullptr); // a sort still reading a recordset held here ends before it goes
}

data::Recordset* DataGrid::recordset() const {
    return model_->recordset();
}

void DataGrid::bind(data::Recordset* recordset) {
    rows_->cancelReplacement();
    pending_.reset();
    // Released only once unbound: a sort of its rows ends with the binding.
    const std::shared_ptr<data::Recordset> previous =
        held_.get() == recordset ? nullptr : std::exchange(held_, nullptr);
    // The current cell is kept by position here, whereas showPending follows the record by its
    // bookmark.
    const QModelIndex current = currentIndex();
    swapRecordset(recordset, [&] {
        if (current.isValid() && current.row() < rows_->rowCount() && current.column() < rows_->columnCount())
            setCurrentIndex(rows_->index(current.row(), current.column()));
    });
}

void DataGrid::showNext(std::shared_ptr<data::Recordset> next) {
    rows_->cancelReplacement(); // a sort still reading the recordset pending ends before it goes
    pending_ = std::move(next);
    // With no recordset, or in a grid that does not sort, there is nothing to wait for; otherwise
    // showPending runs as the callback of replaceSorted.
    if (!pending_ || use_ != GridUse::Result) {
        showPending();
        return;
    }
    rows_->replaceSorted(*pending_, [this] { showPending(); });
}

void DataGrid::showPending() {
    // Bookmark and column must be read before the swap, while the current index still refers to
    // the old rows.
    const std::optional<std::int64_t> current = currentBookmark();
    const int column = currentIndex().column();
    // model_ points to the old recordset until swapRecordset sets the new one, so `previous` keeps
    // a held one alive until then.
    std::shared_ptr<data::Recordset> previous = std::exchange(held_, std::move(pending_));
    swapRecordset(held_.get(), [&] {
        previous.reset(); // its memory goes now that the new rows are shown
        if (current)
            makeCurrent(*current, column);
    });
    Q_EMIT recordsetShown();
}

void DataGrid::swapRecordset(data::Recordset* recordset, const std::function<void()>& placeCurrent) {
    const int vertical = verticalScrollBar()->value();
    const int horizontal = horizontalScrollBar()->value();
    model_->setRecordset(recordset);
    // A grid sorted by column 5 that gets a recordset of five columns (0 to 4) loses its sort;
    // with six columns it stays.
    if (use_ == GridUse::Result && rows_->sortColumn() >= model_->columnCount())
        horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder); // that column is gone
    placeCurrent();
    // Restored last, because making a cell current can scroll the view; the scroll bars clamp
    // values beyond the new range.
    verticalScrollBar()->setValue(vertical);
    horizontalScrollBar()->setValue(horizontal);
}

std::optional<std::int64_t> DataGrid::currentBookmark() const {
    data::Recordset* shown = recordset();
    if (!currentIndex().isValid() || !shown || !shown->isOpen())
        return std::nullopt;
    std::optional<std::int64_t> bookmark;
    // A DbError leaves the bookmark empty, so the caller simply restores no current row.
    guardData([&] { bookmark = shown->bookmarkAt(rows_->sourceRow(currentIndex().row())); }, ignoreDbError);
    return bookmark;
}

void DataGrid::makeCurrent(std::int64_t bookmark, int column) {
    data::Recordset* shown = recordset();
    if (!shown || !shown->isOpen() || column < 0 || column >= rows_->columnCount())
        return;
    // The grid's own recordset: moving its current row moves nothing the user sees but this.
    guardData(
        [&] {
            // The recordset finds the record and gives its own row number, which shownRow turns
            // into the row in sorted order.
            shown->setBookmark(bookmark);
            const long row = shown->currentIndex();
            if (row >= 0)
                setCurrentIndex(rows_->index(rows_->shownRow(int(row)), column));
        },
        ignoreDbError); // the record is gone: no row is current
}

void DataGrid::sizeColumns() {
    // setColumnWidth emits sectionResized too; the flag stops rememberHandSizedColumn from storing
    // these computed widths as the user's.
    sizingColumns_ = true;
    const QFontMetrics metrics = fontMetrics();
    const int rows = std::min(rows_->rowCount(), SampledRows);
    // Room for the sort indicator beside a header's text.
    const int headerRoom = 16 + style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, horizontalHeader());
    for (int column = 0; column < rows_->columnCount(); ++column) {
        const QString name = rows_->headerData(column, Qt::Horizontal).toString();
        if (const auto byHand = handSizedColumns_.constFind(name); byHand != handSizedColumns_.cend()) {
            setColumnWidth(column, *byHand);
            continue;
        }
        int width = metrics.horizontalAdvance(name) + headerRoom;
        for (int row = 0; row < rows; ++row)
            width =
                std::max(width, metrics.horizontalAdvance(rows_->index(row, column).data().toString()) + 16);
        // The cap limits computed widths: a sampled text 500 pixels wide gives a column of 320,
        // while a width set by hand is applied as it was, even above that.
        setColumnWidth(column, std::min(width, MaxColumnWidth));
    }
    sizingColumns_ = false;
}

void DataGrid::rememberHandSizedColumn(int column, int width) {
    if (sizingColumns_ || column >= rows_->columnCount())
        return;
    // Keyed by header text, the width follows a column that moves to another position in the next
    // result; columns with the same header share one entry.
    handSizedColumns_.insert(rows_->headerData(column, Qt::Horizontal).toString(), width);
}

void DataGrid::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The keypad's Enter carries KeypadModifier, so that one is allowed; with Shift, Ctrl or Alt
    // the key goes to the base class.
    if (use_ == GridUse::Result && enter && !(event->modifiers() & ~Qt::KeypadModifier) &&
        currentIndex().isValid()) {
        chooseRecordIn(currentIndex()); // taken here: the window's default button does not see it
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void DataGrid::chooseRecordIn(const QModelIndex& index) {
    data::Recordset* result = recordset();
    if (!index.isValid() || !result)
        return;
    std::int64_t bookmark = 0;
    // The signal is emitted after the guard has returned, so ignoreDbError covers the bookmark
    // lookup and not the slots that receive the record.
    if (guardData([&] { bookmark = result->bookmarkAt(rows_->sourceRow(index.row())); }, ignoreDbError))
        Q_EMIT recordChosen(bookmark);
}

} // namespace quorrin::app
