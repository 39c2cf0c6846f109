#include "TypedTextCombo.h"

#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>

namespace quorrin::app {

void makeTypedTextCombo(QComboBox& combo) {
    combo.setEditable(true); // gives the combo its line edit and a completer on its list
    combo.setInsertPolicy(QComboBox::NoInsert);
    QCompleter* completer = combo.completer();
    completer->setCompletionMode(QCompleter::PopupCompletion);
    // The combo matches the text against its list on Enter and on leaving with the completer's letter
    // case rule; case-sensitive, only the very same text matches, and the text stays as it is.
    completer->setCaseSensitivity(Qt::CaseSensitive);
    // The line edit writes each entry that the keys move to in the popup into the box; only a pick
    // (Enter or a click on the entry) may change the text.
    QObject::disconnect(completer, qOverload<const QString&>(&QCompleter::highlighted), combo.lineEdit(),
                        nullptr);
}

} // namespace quorrin::app
