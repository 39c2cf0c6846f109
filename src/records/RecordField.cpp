#include "records/RecordField.h"

#include "kit/services/MultiLineTextBox.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <algorithm>

namespace quorrin::records {

namespace {
QDateTime today() {
    return QDateTime(QDate::currentDate(), QTime(0, 0), Qt::UTC);
}
} // namespace

TextBoxField::TextBoxField(QLineEdit* edit, int limit) : edit_(edit), limit_(limit) {
    edit_->setMaxLength(limit);
}

QWidget* TextBoxField::widget() const {
    return edit_;
}

void TextBoxField::show(const data::Value& stored) {
    const QString text = stored.toText();
    // QLineEdit cuts a text longer than its limit, where the limit is only meant to stop typing.
    edit_->setMaxLength(std::max(limit_, int(text.size())));
    edit_->setText(text);
}

void TextBoxField::clear() {
    edit_->setMaxLength(limit_);
    edit_->clear();
}

data::Value TextBoxField::value() const {
    return data::Value(edit_->text());
}

ComboField::ComboField(QComboBox* combo) : combo_(combo) {}

QWidget* ComboField::widget() const {
    return combo_;
}

void ComboField::show(const data::Value& stored) {
    const QString text = stored.toText();
    // The list's highlight follows the text where the text is one of the items.
    combo_->setCurrentIndex(combo_->findText(text));
    combo_->setEditText(text);
}

void ComboField::clear() {
    show(data::Value());
}

data::Value ComboField::value() const {
    return data::Value(combo_->currentText());
}

NotesField::NotesField(app::MultiLineTextBox* edit) : edit_(edit) {}

QWidget* NotesField::widget() const {
    return edit_;
}

void NotesField::show(const data::Value& stored) {
    edit_->setText(stored.toText());
}

void NotesField::clear() {
    edit_->clear();
}

data::Value NotesField::value() const {
    return data::Value(edit_->text());
}

DateField::DateField(QDateEdit* edit) : edit_(edit) {
    // Stored dates are wall-clock values; no local-time rule may shift them on the way through.
    edit_->setTimeSpec(Qt::UTC);
    // The default lower bound, 1752, would move an older stored date.
    edit_->setMinimumDate(QDate(100, 1, 1));
}

QWidget* DateField::widget() const {
    return edit_;
}

void DateField::show(const data::Value& stored) {
    const QDateTime date = stored.toDateTime();
    edit_->setDateTime(date.isValid() ? date : today());
}

void DateField::clear() {
    edit_->setDateTime(today());
}

data::Value DateField::value() const {
    return data::Value::fromDateTime(edit_->dateTime());
}

} // namespace quorrin::records
