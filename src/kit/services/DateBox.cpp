#include "kit/services/DateBox.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>

namespace quorrin::app {

namespace {

bool isSeparator(QChar c) {
    return !c.isDigit();
}

// The first digit at or after `position`.
int digitFrom(const QString& text, int position) {
    while (position < text.size() && isSeparator(text.at(position)))
        ++position;
    return position;
}

// The runs of digits of `text`: the parts of the date as they stand.
QList<int> partsOf(const QString& text) {
    QList<int> parts;
    int at = digitFrom(text, 0);
    while (at < text.size()) {
        int end = at;
        while (end < text.size() && !isSeparator(text.at(end)))
            ++end;
        parts << text.mid(at, end - at).toInt();
        at = digitFrom(text, end);
    }
    return parts;
}

bool typesPlainly(const QKeyEvent& event) {
    return !(event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) &&
           event.text().size() == 1;
}

} // namespace

DateBox::DateBox(QWidget* parent) : QDateEdit(parent) {
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
}

void DateBox::keyPressEvent(QKeyEvent* event) {
    if (isReadOnly() || !typesPlainly(*event)) {
        QDateEdit::keyPressEvent(event);
        return;
    }
    const QChar typed = event->text().front();
    if (typed.isDigit()) {
        writeDigit(typed);
    } else if (typed.isPunct() || typed == QLatin1Char(' ')) {
        skipToNextPart();
    } else {
        QDateEdit::keyPressEvent(event);
        return;
    }
    event->accept();
}

bool DateBox::focusNextPrevChild(bool next) {
    return QAbstractSpinBox::focusNextPrevChild(next);
}

int DateBox::typingPosition() const {
    const QLineEdit* edit = lineEdit();
    return edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
}

void DateBox::writeDigit(QChar digit) {
    QString text = lineEdit()->text();
    const int at = digitFrom(text, typingPosition());
    if (at >= text.size())
        return; // past the last digit: nothing to write over
    text[at] = digit;
    showTyped(text, digitFrom(text, at + 1));
}

void DateBox::skipToNextPart() {
    const QString text = lineEdit()->text();
    int at = typingPosition();
    if (at == 0 || isSeparator(text.at(at - 1)))
        return; // already at the start of a part: the separator was typed after a full part
    while (at < text.size() && !isSeparator(text.at(at)))
        ++at;
    showTyped(text, digitFrom(text, at));
}

// Half-way through typing, the parts may not yet make a date: 1024 on the way to 1990, month 15 on the
// way to 12, 1990-02-31 on the way to 02-28. The box then holds the nearest date, each part brought
// into its range, so that it always holds a date; the digits still to be typed write over the parts
// that were brought in, and a digit already typed stays as typed wherever a date can have it.
QDate DateBox::nearestDate(const QString& text) const {
    const QString format = displayFormat();
    const QList<int> parts = partsOf(text);
    const qsizetype yearAt = format.indexOf(QLatin1Char('y'));
    const qsizetype monthAt = format.indexOf(QLatin1Char('M'));
    const qsizetype dayAt = format.indexOf(QLatin1Char('d'));
    if (parts.size() != 3 || yearAt < 0 || monthAt < 0 || dayAt < 0)
        return QDate::fromString(text, format);
    // Which run of digits a part is: how many parts come before it in the format.
    const auto place = [&](qsizetype at) { return int(yearAt < at) + int(monthAt < at) + int(dayAt < at); };
    const int year = std::clamp(parts.at(place(yearAt)), minimumDate().year(), maximumDate().year());
    const int month = std::clamp(parts.at(place(monthAt)), 1, 12);
    const int day = std::clamp(parts.at(place(dayAt)), 1, QDate(year, month, 1).daysInMonth());
    return std::clamp(QDate(year, month, day), minimumDate(), maximumDate());
}

void DateBox::showTyped(const QString& text, int caret) {
    const QDate typed = nearestDate(text);
    if (typed.isValid())
        setDate(typed);
    lineEdit()->deselect();
    lineEdit()->setCursorPosition(caret);
}

} // namespace quorrin::app
