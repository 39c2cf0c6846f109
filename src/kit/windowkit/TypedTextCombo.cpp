#include "kit/windowkit/TypedTextCombo.h"

#include "kit/windowkit/SuggestionListModel.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>

namespace quorrin::app {

namespace {

// While the suggestions are shown they take the keyboard. Only the keys that move through them, Escape,
// and Enter or Tab on a chosen entry stay theirs; every other key goes to the box as if no popup were
// open, through the event filters of the box and its window: a host that watches the box's keys sees
// them all, and Enter with no entry chosen acts at its first press (a query window runs its query).
// Qt's completer would hand such keys to the line edit alone and keep Enter for closing the popup.
class PopupKeysReachTheBox final : public QObject {
public:
    PopupKeysReachTheBox(QAbstractItemView& popup, QComboBox& combo)
        : QObject(&popup), popup_(popup), combo_(combo) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
            return QObject::eventFilter(watched, event);
        const auto* key = static_cast<const QKeyEvent*>(event);
        if (staysWithThePopup(*key)) {
            if (event->type() == QEvent::KeyPress && !leavesTheBox(*key))
                moved_ = true;
            return QObject::eventFilter(watched, event);
        }
        if (event->type() == QEvent::KeyPress)
            moved_ = false; // typing again: no entry is chosen until the keys move to one
        if (leavesTheBox(*key))
            popup_.hide();
        QKeyEvent again(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(),
                        ushort(key->count()));
        QCoreApplication::sendEvent(&combo_, &again); // the focus widget; it hands keys to its line edit
        return true;
    }

private:
    static bool leavesTheBox(const QKeyEvent& key) {
        return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter || key.key() == Qt::Key_Tab ||
               key.key() == Qt::Key_Backtab;
    }
    bool staysWithThePopup(const QKeyEvent& key) const {
        switch (key.key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Escape:
            return true;
        default:
            // The pick of the entry the keys moved to; an entry a model makes current by itself is none.
            return leavesTheBox(key) && moved_ && popup_.currentIndex().isValid();
        }
    }

    QAbstractItemView& popup_;
    QComboBox& combo_;
    bool moved_ = false;
};

// The suggestions' list: rows of one height; a range beyond a hundred thousand entries is laid out in
// parts, each after a turn of the event loop. An entry the keys move to before its part is laid out
// (Up on a fresh range goes to its last) has the rest laid out at once, so that it comes into view.
class SuggestionPopup final : public QListView {
public:
    SuggestionPopup() {
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSelectionBehavior(QAbstractItemView::SelectRows);
        setSelectionMode(QAbstractItemView::SingleSelection);
        setUniformItemSizes(true);
        setLayoutMode(QListView::Batched);
        setBatchSize(100'000);
    }

    void scrollTo(const QModelIndex& index, ScrollHint hint) override {
        if (index.isValid() && !visualRect(index).isValid()) {
            setLayoutMode(QListView::SinglePass);
            doItemsLayout();
            setLayoutMode(QListView::Batched);
        }
        QListView::scrollTo(index, hint);
    }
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
    // The completer Qt gives the line edit completes inline, writes each entry the keys move to into the
    // box, and makes the combo match the text ignoring case when the focus leaves. Without one the combo
    // matches only the very same text, which leaves the text as it is. The suggestions below are the
    // combo's own, unknown to the line edit: they can offer entries, and only a pick writes one.
    combo.setCompleter(nullptr);
    QLineEdit* edit = combo.lineEdit();
    auto* suggestions = new QCompleter(&combo);
    suggestions->setObjectName(QStringLiteral("typedTextSuggestions"));
    // The entries are found by the list's sorted index; the completer, whose prefix stays empty, shows
    // them all instead of scanning the list at every key.
    auto* entries = new SuggestionListModel(suggestions);
    entries->setObjectName(QStringLiteral("typedTextEntries"));
    entries->setList(combo.model());
    suggestions->setModel(entries);
    suggestions->setCompletionMode(QCompleter::PopupCompletion);
    suggestions->setWidget(edit);
    auto* popup = new SuggestionPopup;
    suggestions->setPopup(popup); // the completer owns it and puts its own filter on it
    auto* keys = new PopupKeysReachTheBox(*popup, combo);
    keys->setObjectName(QStringLiteral("typedTextKeys"));
    popup->installEventFilter(keys); // runs before that filter
    QObject::connect(edit, &QLineEdit::textEdited, suggestions, [suggestions, entries](const QString& text) {
        entries->suggestFor(text);
        if (text.isEmpty())
            suggestions->popup()->hide();
        else
            suggestions->complete();
    });
    // A new list while suggestions are shown: the new list's entries for the text typed (the combo may
    // have put another in the box meanwhile), in the popup that stays open (a list emptied to be filled
    // again keeps it).
    QObject::connect(entries, &SuggestionListModel::listChanged, suggestions, [suggestions, entries] {
        if (!suggestions->popup()->isVisible())
            return;
        entries->suggestAgain();
        if (entries->rowCount() > 0)
            suggestions->complete();
    });
    // Suggestions that waited for a long list's order: shown if the user is still in the box.
    QObject::connect(entries, &SuggestionListModel::suggestionsReady, suggestions,
                     [suggestions, entries, edit] {
                         if (edit->hasFocus() && entries->rowCount() > 0)
                             suggestions->complete();
                     });
    QObject::connect(suggestions, qOverload<const QString&>(&QCompleter::activated), &combo,
                     [&combo](const QString& entry) { pick(combo, entry); });
}

void followComboModel(QComboBox& combo) {
    if (auto* entries = combo.findChild<SuggestionListModel*>(QStringLiteral("typedTextEntries")))
        entries->setList(combo.model());
}

} // namespace quorrin::app
