#include "kit/windowkit/DataGrid.h"

#include "data/Recordset.h"
#include "data/RecordsetModel.h"

#include <QHeaderView>
#include <QScrollBar>
#include <algorithm>

namespace quorrin::app {

namespace {
constexpr int SampledRows = 50;
constexpr int MaxColumnWidth = 320;
} // namespace

DataGrid::DataGrid(const QString& accessibleName, QWidget* parent)
    : QTableView(parent), model_(new data::RecordsetModel(this)) {
    setAccessibleName(accessibleName);
    setModel(model_);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
}

data::Recordset* DataGrid::recordset() const {
    return model_->recordset();
}

void DataGrid::bind(data::Recordset* recordset) {
    const int vertical = verticalScrollBar()->value();
    const int horizontal = horizontalScrollBar()->value();
    const QModelIndex current = currentIndex();
    const int previousColumns = model_->columnCount();
    model_->setRecordset(recordset);
    if (!columnsSized_ || model_->columnCount() != previousColumns) {
        sizeColumns();
    }
    if (current.isValid() && current.row() < model_->rowCount() && current.column() < model_->columnCount())
        setCurrentIndex(model_->index(current.row(), current.column()));
    verticalScrollBar()->setValue(vertical);
    horizontalScrollBar()->setValue(horizontal);
}

void DataGrid::sizeColumns() {
    const QFontMetrics metrics = fontMetrics();
    const int rows = std::min(model_->rowCount(), SampledRows);
    for (int column = 0; column < model_->columnCount(); ++column) {
        int width = metrics.horizontalAdvance(model_->headerData(column, Qt::Horizontal).toString());
        for (int row = 0; row < rows; ++row)
            width = std::max(width, metrics.horizontalAdvance(model_->index(row, column).data().toString()));
        setColumnWidth(column, std::min(width + 16, MaxColumnWidth));
    }
    columnsSized_ = model_->columnCount() > 0;
}

} // namespace quorrin::app
