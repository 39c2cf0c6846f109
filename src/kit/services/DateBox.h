#pragma once

#include <QDateEdit>

class QKeyEvent;

namespace quorrin::app {

// A date picker that takes the date as it is typed: each digit writes over the one at the caret and
// the caret moves on, over the separators, so that 19900512 or 1990-05-12 typed key by key from the
// first digit gives that date, whether or not a part of it was selected first. A typed separator
// moves to the next part unless the caret already stands at the start of one. The box holds a date
// after every key. Qt's date edit takes digits only into a selected part and counts a separator typed
// after a full part as a move to the part after the next. Its format is yyyy-MM-dd, with the calendar
// as a popup.
class DateBox : public QDateEdit {
    Q_OBJECT
public:
    explicit DateBox(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Tab leaves the box from any part, as it leaves every other field; Qt's date edit would walk its
    // parts first. The arrows and the typed separators move between the parts.
    bool focusNextPrevChild(bool next) override;

private:
    // Where typing writes: the start of the selection, or the caret.
    int typingPosition() const;
    void writeDigit(QChar digit);
    void skipToNextPart();
    QDate nearestDate(const QString& text) const;
    // Shows the date nearest to `text`, with the caret at `caret`.
    void showTyped(const QString& text, int caret);
};

} // namespace quorrin::app
