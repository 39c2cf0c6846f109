#include "TypedTextCombo.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace quorrin::app {

namespace {

// Enter in the suggestion popup with no entry chosen there belongs to the box: the popup closes and the
// key goes on to the box and its window, as if no popup had been open (a query window's Enter runs its
// query at the first press). Qt's completer would only close the popup and keep the key.
class EnterReachesTheBox final : public QObject {
public:
    EnterReachesTheBox(QCompleter& suggestions, QComboBox& combo)
        : QObject(&suggestions), suggestions_(suggestions), combo_(combo) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto* key = static_cast<const QKeyEvent*>(event);
        QAbstractItemView* popup = suggestions_.popup();
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (!enter || popup->currentIndex().isValid())
            return QObject::eventFilter(watched, event);
        popup->hide();
        QKeyEvent again(key->type(), key->key(), key->modifiers(), key->text());
        QCoreApplication::sendEvent(&combo_, &again); // the box's focus widget, which hands keys to its edit
        return true;
    }

private:
    QCompleter& suggestions_;
    QComboBox& combo_;
};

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
    suggestions->popup()->installEventFilter(new EnterReachesTheBox(*suggestions, combo));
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
