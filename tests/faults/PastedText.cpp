/*
 * Pastes text into a box through the clipboard and reads a box back, picking the way by the
 * widget's runtime type; a widget of no known type ends the run through qFatal().
 */
#include "PastedText.h"

#include "kit/services/MultiLineTextBox.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtGlobal>

namespace quorrin::faults {

namespace {

// Null for any other widget, and for a combo box that is not editable, since that has no line
// edit.
QLineEdit* lineEditOf(QWidget& box) {
    if (auto* combo = qobject_cast<QComboBox*>(&box))
        return combo->lineEdit();
    return qobject_cast<QLineEdit*>(&box);
}

} // namespace

void pasteInto(QWidget& box, const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    if (QLineEdit* edit = lineEditOf(box)) {
        // A paste replaces the selection; without selecting everything first, the old text would
        // stay beside the new.
        edit->selectAll();
        edit->paste();
    } else if (auto* notes = qobject_cast<QPlainTextEdit*>(&box)) {
        notes->selectAll();
        notes->paste();
    } else {
        qFatal("%s is no text box", qPrintable(box.objectName()));
    }
}

QString textOf(const QWidget& box) {
    if (auto* combo = qobject_cast<const QComboBox*>(&box))
        return combo->currentText();
    if (auto* edit = qobject_cast<const QLineEdit*>(&box))
        return edit->text();
    if (auto* notes = qobject_cast<const app::MultiLineTextBox*>(&box))
        return notes->text();
    qFatal("%s is no text box", qPrintable(box.objectName()));
}

} // namespace quorrin::faults
