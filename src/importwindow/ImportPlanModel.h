#pragma once

#include <QAbstractTableModel>
#include <vector>

namespace quorrin::import {
struct ImportPlan;
}

namespace quorrin::importwindow {

// The dry run in a grid: per row of the file its number, its outcome, the reason or note, then the
// values of the table's columns that the file feeds (for evaluations also the name, department, star
// level and score that are filled in): rows not refused as they would be written, refused rows as the
// file holds them.
class ImportPlanModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ImportPlanModel(QObject* parent = nullptr);

    void setPlan(const import::ImportPlan* plan); // null empties the grid; the plan must outlive its showing

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    static constexpr int kLeadingColumns = 3; // 行号, 结果, 说明
    QString valueText(int row, int tableColumn) const;

    const import::ImportPlan* plan_ = nullptr;
    std::vector<int> shownColumns_; // table columns after the leading ones
};

} // namespace quorrin::importwindow
