#pragma once

#include <QHash>
#include <QTableView>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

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
    ~DataGrid() override;

    // nullptr empties the grid. The recordset must stay alive until another one (or nullptr) is bound.
    void bind(data::Recordset* recordset);
    // Shows `next` in place of the rows shown, such as a result read again: a sorted grid shows its
    // rows once they are sorted (away from the UI thread when they are many) and the rows shown in their
    // order until then, so that the order never jumps; the current row stays on the same record where
    // `next` still holds it. The grid keeps its share of the recordset it shows, and lets go of the
    // previous one as soon as `next` is shown (recordsetShown); a result overtaken by another before it
    // was shown goes at once, its sort stopped. `next` stays unchanged meanwhile.
    void showNext(std::shared_ptr<data::Recordset> next);
    data::Recordset* recordset() const;
    // The share of the recordset shown that the grid holds, if it was given by showNext.
    std::shared_ptr<data::Recordset> heldRecordset() const { return held_; }
    // The rows shown, in the shown order.
    SortedRowsModel& rows() const { return *rows_; }

Q_SIGNALS:
    // The bookmark of the record in the row that was double-clicked or took Enter.
    void recordChosen(std::int64_t bookmark);
    // showNext has put its recordset on the screen.
    void recordsetShown();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void sizeColumns();
    void rememberHandSizedColumn(int column, int width);
    void chooseRecordIn(const QModelIndex& index);
    void showPending();
    void swapRecordset(data::Recordset* recordset, const std::function<void()>& placeCurrent);
    std::optional<std::int64_t> currentBookmark() const;
    void makeCurrent(std::int64_t bookmark, int column);

    data::RecordsetModel* model_;
    SortedRowsModel* rows_;
    GridUse use_;
    QHash<QString, int> handSizedColumns_; // width by column name
    bool sizingColumns_ = false;
    std::shared_ptr<data::Recordset> held_;    // shown, from showNext
    std::shared_ptr<data::Recordset> pending_; // given to showNext, being sorted
};

} // namespace quorrin::app
