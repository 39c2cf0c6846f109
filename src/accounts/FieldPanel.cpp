/*
 * Builds the rows of a two-column grid for the account windows. Text fields are made here and
 * passed to addRow, which also takes widgets made by the caller, so both kinds line up in the
 * order they are added.
 */
#include "accounts/FieldPanel.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace quorrin::accounts {

FieldPanel::FieldPanel(const QString& objectName, QWidget* parent)
    : QFrame(parent), grid_(new QGridLayout(this)) {
    setObjectName(objectName);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
}

QLineEdit* FieldPanel::addTextField(const QString& labelName, const QString& caption,
                                    const QString& fieldName, int maxLength, Echo echo) {
    auto* field = new QLineEdit(this);
    field->setObjectName(fieldName);
    field->setMaxLength(maxLength);
    if (echo == Echo::Password)
        field->setEchoMode(QLineEdit::Password);
    addRow(labelName, caption, field);
    return field;
}

QLabel* FieldPanel::addRow(const QString& labelName, const QString& caption, QWidget* field) {
    auto* label = new QLabel(caption, this);
    label->setObjectName(labelName);
    label->setBuddy(field);
    // rowCount() is 1 while the grid is still empty.
    const int row = grid_->count() / 2;
    // A row holds two items, so with two rows present count() is 4 and the new row is 2.
    grid_->addWidget(label, row, 0);
    grid_->addWidget(field, row, 1);
    return label;
}

// Passwords go through this as well, so spaces typed around one are dropped both when it is set
// and when it is checked.
QString trimmedText(const QLineEdit& field) {
    return field.text().trimmed();
}

} // namespace quorrin::accounts
