#pragma once

#include <QLineEdit>
#include <QPointer>

namespace quorrin::data {
class Recordset;
} // namespace quorrin::data

namespace quorrin::lists {

// A text box bound to one column of a recordset. After every move it shows the current row's value
// (empty when there is no current row); whatever text the box comes to hold, by the user or by
// assistive technology, goes into the current row, or into the row being added, at once, and is
// stored with the row. The value it shows of a row is not written back.
class BoundTextBox : public QLineEdit {
    Q_OBJECT
public:
    BoundTextBox(const QString& column, QWidget* parent);

    void bind(data::Recordset* recordset);
    const QString& column() const { return column_; }

private:
    void showValue();
    void storeText(const QString& text);

    QString column_;
    QPointer<data::Recordset> recordset_;
    bool showing_ = false; // the box is showing the row's value
};

} // namespace quorrin::lists
