#pragma once

#include "data/Value.h"

class QComboBox;
class QDateEdit;
class QLineEdit;
class QWidget;

namespace quorrin::app {
class MultiLineTextBox;
}

namespace quorrin::records {

// One control of a record window and how it carries its column: how it shows a stored value, what it
// shows when cleared and what it gives to store. Text is stored as it stands, never trimmed and never
// null.
class RecordField {
public:
    virtual ~RecordField() = default;
    virtual QWidget* widget() const = 0;
    virtual void show(const data::Value& stored) = 0;
    virtual void clear() = 0;
    virtual data::Value value() const = 0;
};

// A text box that accepts at most `limit` characters as the user types.
class TextBoxField final : public RecordField {
public:
    TextBoxField(QLineEdit* edit, int limit);
    QWidget* widget() const override;
    // A stored text longer than the limit is shown whole, so that saving the row does not cut it.
    void show(const data::Value& stored) override;
    void clear() override;
    data::Value value() const override;

private:
    QLineEdit* edit_;
    int limit_;
};

// An editable combo box: its value is its text, chosen from its list or typed.
class ComboField final : public RecordField {
public:
    explicit ComboField(QComboBox* combo);
    QWidget* widget() const override;
    void show(const data::Value& stored) override;
    void clear() override;
    data::Value value() const override;

private:
    QComboBox* combo_;
};

// A multi-line text box.
class NotesField final : public RecordField {
public:
    explicit NotesField(app::MultiLineTextBox* edit);
    QWidget* widget() const override;
    void show(const data::Value& stored) override;
    void clear() override;
    data::Value value() const override;

private:
    app::MultiLineTextBox* edit_;
};

// A date picker. It always holds a date: cleared, it holds today; a stored date keeps its time of day;
// a stored null, or a value that is no date, shows as today.
class DateField final : public RecordField {
public:
    explicit DateField(QDateEdit* edit);
    QWidget* widget() const override;
    void show(const data::Value& stored) override;
    void clear() override;
    data::Value value() const override;

private:
    QDateEdit* edit_;
};

} // namespace quorrin::records
