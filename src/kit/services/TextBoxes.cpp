/*
 * Walks the line edits under a widget, lifts Qt's default length limit and hooks every edit so
 * that text the user enters loses unpaired surrogates. A dynamic property marks an edit as done,
 * so a later call on the same tree connects just those added since.
 */
#include "kit/services/TextBoxes.h"

#include <QLineEdit>
#include <limits>

namespace quorrin::app {

namespace {

constexpr int QtDefaultMaxLength = 32767;
constexpr char RulesApplied[] = "quorrinTextBoxRules";

// Drops halves of surrogate pairs that lost their other half.
QString withoutLoneSurrogates(const QString& text) {
    QString whole;
    whole.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A full pair is copied and the index steps past its second half; a lone half matches
        // neither branch and is dropped.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            whole += c;
            whole += text.at(++i);
        } else if (!c.isSurrogate()) {
            whole += c;
        }
    }
    return whole;
}

} // namespace

void applyTextBoxRules(QWidget& root) {
    for (QLineEdit* edit : root.findChildren<QLineEdit*>()) {
        if (edit->property(RulesApplied).toBool())
            continue;
        edit->setProperty(RulesApplied, true);
        if (edit->maxLength() == QtDefaultMaxLength)
            edit->setMaxLength(std::numeric_limits<int>::max());
        // textEdited is not emitted for setText, so the correction below does not call this
        // handler again.
        QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
            const QString whole = withoutLoneSurrogates(text);
            if (whole.size() == text.size())
                return;
            const int cursor = edit->cursorPosition();
            edit->setText(whole);
            edit->setCursorPosition(std::min(cursor, int(whole.size())));
        });
    }
}

} // namespace quorrin::app
