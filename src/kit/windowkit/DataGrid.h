#pragma once

#include <QHash>
#include <QTableView>
#include <cstdint>

namespace quorrin::data {
class Recordset;
class RecordsetModel;
} // namespace quorrin::data

namespace quorrin::app {

class SortedRowsModel;

// What a grid is for. A result is browsed: a click on a column header sorts the rows by it (again:
// the other way; a third time: as the recordset holds them), in memory, without a new query, and
// double-click or Enter on a row chooses its record. A grid that follows its recordset's current row
// keeps the recordset's order and leaves Enter to the window.
enum class GridUse { Result, CurrentRow };

// A read-only grid over a recordset: one row per record, headed by the field names. Binding another
// recordset keeps the scroll position and the current cell where those rows still exist.
//
// Each new result (a binding, a requery) sizes the columns again from the header and the first rows,
// never by measuring every row; a column the user has sized by hand keeps that width.
class DataGrid : public QTableView {
    Q_OBJECT
public:
    DataGrid(const QString& accessibleName, QWidget* parent, GridUse use = GridUse::Result);

    // nullptr empties the grid. The recordset must stay alive until another one (or nullptr) is bound.
    void bind(data::Recordset* recordset);
    data::Recordset* recordset() const;
    // The rows shown, in the shown order.
    SortedRowsModel& rows() const { return *rows_; }

Q_SIGNALS:
    // The bookmark of the record in the row that was double-clicked or took Enter.
    void recordChosen(std::int64_t bookmark);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void sizeColumns();
    void rememberHandSizedColumn(int column, int width);
    void chooseRecordIn(const QModelIndex& index);

    data::RecordsetModel* model_;
    SortedRowsModel* rows_;
    GridUse use_;
    QHash<QString, int> handSizedColumns_; // width by column name
    bool sizingColumns_ = false;
};

} // namespace quorrin::app
