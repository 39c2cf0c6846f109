/*
 * Presents a dry run as a read-only table for a Qt view. setPlan borrows the plan and works out
 * which table columns to show; the other methods read the plan through that list, so a grid column
 * past the leading ones is always translated by shownColumns_. Without a plan the grid has no rows
 * and no columns.
 */
#include "importwindow/ImportPlanModel.h"

#include "import/ImportPlan.h"

namespace quorrin::importwindow {

using namespace Qt::StringLiterals;

ImportPlanModel::ImportPlanModel(QObject* parent) : QAbstractTableModel(parent) {}

void ImportPlanModel::setPlan(const import::ImportPlan* plan) {
    // The plan and the column list change together inside the reset, so a view never asks for
    // cells by the old shape.
    beginResetModel();
    plan_ = plan;
    shownColumns_.clear();
    if (plan) {
        for (std::size_t column = 0; column < plan->table->columns.size(); ++column) {
            const import::ColumnKind kind = plan->table->columns[column].kind;
            // Columns of these kinds are shown even when no column of the file is matched to them.
            const bool filledIn = kind == import::ColumnKind::CopiedText ||
                                  kind == import::ColumnKind::Score || kind == import::ColumnKind::StarLevel;
            if (filledIn || plan->columns.isMatched(int(column)))
                shownColumns_.push_back(int(column));
        }
    }
    endResetModel();
}

int ImportPlanModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !plan_ ? 0 : int(plan_->rows.size());
}

int ImportPlanModel::columnCount(const QModelIndex& parent) const {
    // With table columns 0 and 3 shown, the count is 3 + 2 = 5, and grid column 4 leads to
    // shownColumns_[4 - 3], which is table column 3.
    return parent.isValid() || !plan_ ? 0 : kLeadingColumns + int(shownColumns_.size());
}

QString ImportPlanModel::valueText(int row, int tableColumn) const {
    const import::PlannedRow& planned = plan_->rows[std::size_t(row)];
    if (planned.outcome == import::RowOutcome::Refused) {
        // A negative source means that no file column feeds this one, and a row can have fewer
        // cells than the match expects; both give an empty text.
        const int source = plan_->columns.sourceOfColumn[std::size_t(tableColumn)];
        return source >= 0 && source < planned.cells.size() ? planned.cells.at(source) : QString();
    }
    const data::Value& value = planned.values[std::size_t(tableColumn)];
    if (value.type() == data::ValueType::DateTime)
        return value.toDateTime().date().toString(u"yyyy-MM-dd"_s);
    return value.toText();
}

QVariant ImportPlanModel::data(const QModelIndex& index, int role) const {
    // checkIndex also turns away indexes beyond the current row and column counts, and with them
    // every index when there is no plan, so the subscripts below need no tests of their own.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || role != Qt::DisplayRole)
        return {};
    const import::PlannedRow& row = plan_->rows[std::size_t(index.row())];
    switch (index.column()) {
    case 0:
        return row.sourceRow;
    case 1:
        return import::outcomeText(row.outcome);
    case 2:
        return row.outcome == import::RowOutcome::Refused ? row.reason : row.note;
    default:
        return valueText(index.row(), shownColumns_[std::size_t(index.column() - kLeadingColumns)]);
    }
}

QVariant ImportPlanModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || !plan_)
        return {};
    // Counts the grid's rows from 1; the row number in the file is column 0 and can differ.
    if (orientation == Qt::Vertical)
        return section + 1;
    if (section < 0 || section >= columnCount())
        return {};
    static const QString leading[kLeadingColumns] = {u"行号"_s, u"结果"_s, u"说明"_s};
    if (section < kLeadingColumns)
        return leading[section];
    return plan_->table->columns[std::size_t(shownColumns_[std::size_t(section - kLeadingColumns)])].name;
}

} // namespace quorrin::importwindow
