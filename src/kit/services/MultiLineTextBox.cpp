/*
 * Keeps the given text beside the form the document shows. While the box still shows that form,
 * the value is the given text itself; otherwise it is rebuilt from the shown text with the
 * remembered line end.
 */
#include "kit/services/MultiLineTextBox.h"

#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>

namespace quorrin::app {

namespace {

// The text as a text document shows it: what toPlainText() gives back once it is set.
QString shownForm(const QString& text) {
    QTextDocument document;
    QTextCursor(&document).insertText(text);
    return document.toPlainText();
}

QString lineEndOf(const QString& text) {
    // CR LF is tested first because it also contains a CR. An edited text with mixed line ends
    // gets this one kind throughout.
    if (text.contains(QLatin1String("\r\n")))
        return QStringLiteral("\r\n");
    if (text.contains(QLatin1Char('\r')))
        return QStringLiteral("\r");
    return QStringLiteral("\n");
}

} // namespace

MultiLineTextBox::MultiLineTextBox(QWidget* parent) : QPlainTextEdit(parent) {}

QString MultiLineTextBox::text() const {
    const QString shown = toPlainText();
    if (shown == shownForm_)
        return given_;
    QString written = shown;
    if (lineEnd_ != QLatin1String("\n"))
        written.replace(QLatin1Char('\n'), lineEnd_);
    return written;
}

void MultiLineTextBox::setText(const QString& text) {
    setPlainText(text);
    remember(text);
}

void MultiLineTextBox::insertFromMimeData(const QMimeData* source) {
    const QTextCursor cursor = textCursor();
    // The character count includes the document's closing paragraph mark, hence the minus one; an
    // empty box counts as wholly selected.
    const bool overWholeBox =
        cursor.selectionStart() == 0 && cursor.selectionEnd() == document()->characterCount() - 1;
    QPlainTextEdit::insertFromMimeData(source);
    // The paste is remembered only if the box now shows exactly that text.
    if (overWholeBox && source->hasText() && toPlainText() == shownForm(source->text()))
        remember(source->text());
}

void MultiLineTextBox::remember(const QString& text) {
    given_ = text;
    shownForm_ = shownForm(text);
    lineEnd_ = lineEndOf(text);
}

} // namespace quorrin::app
