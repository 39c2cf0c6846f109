#pragma once

// What the query windows share: controls placed at positions given in twips, Enter pressing the query
// button, a check box's caption naming the field it switches, and the result side of a query: the
// grid, the count beside it and print.

#include <QMetaObject>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <memory>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QPushButton;
class QWidget;

namespace quorrin::data {
class Recordset;
}

namespace quorrin::app {

class DataGrid;

// Moves and sizes `widget` to a rectangle in twips, measured from its parent's top-left corner.
void placeAt(QWidget& widget, const QRectF& twips);

// Controls made with their object names and placed in twips. A label is sized to its text.
QLabel* labelAt(const char* objectName, const QString& text, QPointF topLeftTwips, QWidget& parent);
QCheckBox* checkBoxAt(const char* objectName, const QString& caption, const QRectF& twips, QWidget& parent);
// A command button: Enter presses it while it has the focus.
QPushButton* commandButtonAt(const char* objectName, const QString& caption, const QRectF& twips,
                             QWidget& parent);

// Puts `control`, made before the other controls of its window (a grid made first, for the result it
// shows), last in the window's Tab order, after every control made so far: the window opens on the
// first of those, and Tab reaches `control` last.
void placeLastInTabOrder(QWidget& control);

// For screen readers: `field` is announced by the caption of the check box that makes it a condition.
void nameFieldBy(QWidget& field, const QAbstractButton& caption);

// Marks `button` as the window's default button: Enter or Return that no control of `window` takes
// presses it, as in a dialog. A focused button takes Enter itself.
void setDefaultButton(QWidget& window, QPushButton& button);

// The result side of a query window: binds each new result to the grid, keeps the count beside it in
// step with the rows the grid can show, and hands the shown result to the export. A result the window
// keeps itself (a recordset on DbConn) may be closed by others; the grid and the count then show
// nothing.
class QueryResult {
public:
    explicit QueryResult(DataGrid& grid);
    ~QueryResult();
    QueryResult(const QueryResult&) = delete;
    QueryResult& operator=(const QueryResult&) = delete;

    // The labels that show the number of rows, already placed. The unit after the number moves right
    // when a long number would run into it.
    void countIn(QLabel& count, QLabel& unit);

    // A result that the window keeps.
    void show(data::Recordset& result);
    // A private snapshot, kept here until the next result replaces it.
    void show(std::unique_ptr<data::Recordset> result);
    // Back to the state before the first query: no rows, no count.
    void clear();

    // "打印": the shown result to the export; nothing when there is none or it is closed.
    void print() const;

private:
    void bind(data::Recordset* result);
    void showCount();

    DataGrid& grid_;
    QLabel* count_ = nullptr;
    QLabel* unit_ = nullptr;
    int unitLeft_ = 0;
    std::unique_ptr<data::Recordset> snapshot_;
    QMetaObject::Connection resultReset_;
};

} // namespace quorrin::app
