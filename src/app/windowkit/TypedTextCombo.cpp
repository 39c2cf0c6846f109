#include "TypedTextCombo.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>

namespace quorrin::app {

namespace {

void pick(QComboBox& combo, const QString& entry) {
    const int index = combo.findText(entry); // exactly that entry, letter case and all
    combo.setCurrentIndex(index);
    combo.setEditText(entry);
    Q_EMIT combo.activated(index);
    Q_EMIT combo.textActivated(entry);
}

} // namespace

void makeTypedTextCombo(QComboBox& combo) {
    combo.setEditable(true);
    combo.setInsertPolicy(QComboBox::NoInsert);
    // Qt's own completer completes inline, writes each entry the keys move to into the box, and makes
    // the combo match the text ignoring case when the focus leaves. Without one the combo matches only
    // the very same text, which leaves the text as it is.
    combo.setCompleter(nullptr);
    QLineEdit* edit = combo.lineEdit();
    auto* suggestions = new QCompleter(combo.model(), &combo);
    suggestions->setCompletionMode(QCompleter::PopupCompletion);
    suggestions->setCaseSensitivity(Qt::CaseInsensitive);
    suggestions->setWidget(edit);
    QObject::connect(edit, &QLineEdit::textEdited, suggestions, [suggestions](const QString& text) {
        suggestions->setCompletionPrefix(text);
        if (text.isEmpty())
            suggestions->popup()->hide();
        else
            suggestions->complete();
    });
    QObject::connect(suggestions, qOverload<const QString&>(&QCompleter::activated), &combo,
                     [&combo](const QString& entry) { pick(combo, entry); });
}

} // namespace quorrin::app
