#include "PastedText.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtGlobal>

namespace quorrin::faults {

namespace {

QLineEdit* lineEditOf(QWidget& box) {
    if (auto* combo = qobject_cast<QComboBox*>(&box))
        return combo->lineEdit();
    return qobject_cast<QLineEdit*>(&box);
}

} // namespace

void pasteInto(QWidget& box, const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    if (QLineEdit* edit = lineEditOf(box)) {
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
    if (auto* notes = qobject_cast<const QPlainTextEdit*>(&box))
        return notes->toPlainText();
    qFatal("%s is no text box", qPrintable(box.objectName()));
}

const char* knownPasteFault(const Box& box, const QString& text) {
    if (box.multiLine)
        return text.contains(u'\r') ? "QPlainTextEdit turns CR LF into LF: the CR of the pasted text is lost"
                                    : nullptr;
    return nullptr;
}

} // namespace quorrin::faults
