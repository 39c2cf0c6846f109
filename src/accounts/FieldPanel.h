#pragma once

// The panel that holds an account window's fields: one row per field, its caption on the left and the
// field on the right, the caption being the field's buddy so that screen readers announce it.

#include <QFrame>
#include <QString>

class QGridLayout;
class QLabel;
class QLineEdit;

namespace quorrin::accounts {

enum class Echo { Normal, Password };

class FieldPanel final : public QFrame {
    Q_OBJECT

public:
    FieldPanel(const QString& objectName, QWidget* parent);

    // A text field that accepts at most `maxLength` characters, below the rows added before it.
    QLineEdit* addTextField(const QString& labelName, const QString& caption, const QString& fieldName,
                            int maxLength, Echo echo);
    // A row for a field made elsewhere; returns its caption.
    QLabel* addRow(const QString& labelName, const QString& caption, QWidget* field);

private:
    QGridLayout* grid_;
};

// The text of a field with leading and trailing spaces removed, as every check and lookup uses it.
QString trimmedText(const QLineEdit& field);

} // namespace quorrin::accounts
