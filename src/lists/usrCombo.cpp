/*
 * Wraps an editable combo box as a control with properties, signals and saved settings. Each time
 * it is shown it runs dataSource_ and fills the list from the first column of the result. An event
 * filter on the combo box and its line edit turns key, double-click and focus events into the
 * control's own signals. A key whose code is 0 after KeyDown or KeyPress is swallowed, and leaving
 * the box with text that the list lacks emits NoDataOpenForm.
 */
#include "lists/usrCombo.h"

#include "data/DbError.h"
#include "data/Recordset.h"
#include "kit/database/Database.h"
#include "kit/services/Twips.h"
#include "kit/windowkit/DataGuard.h"
#include "kit/windowkit/TypedTextCombo.h"
#include "lists/PropertyBag.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <optional>

namespace quorrin::lists {

using namespace Qt::StringLiterals;

namespace {

constexpr int DesignWidth = 2850; // twips
constexpr int Height = 300;
constexpr int CarriageReturn = 13;

QString designText() {
    return u"Combo1"_s;
}

// The character a key types, as KeyPress reports it; none for keys that type nothing.
std::optional<int> characterCode(const QKeyEvent& event) {
    // Both Enter keys give 13, whatever text the event carries.
    if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter)
        return CarriageReturn;
    if (event.text().isEmpty())
        return std::nullopt;
    return int(event.text().at(0).unicode());
}

} // namespace

usrCombo::usrCombo(QWidget* parent)
    : QWidget(parent), Combo1(new QComboBox(this)), dataSource_(defaultDataSource()) {
    Combo1->setObjectName(u"Combo1"_s);
    app::makeTypedTextCombo(*Combo1);
    Combo1->setEditText(designText());
    setFocusProxy(Combo1);
    setFixedHeight(app::twipsToPixelsY(Height));
    resize(app::twipsToPixelsX(DesignWidth), height());

    Combo1->installEventFilter(this);
    // The line edit is watched too, because a double-click on the text goes to it and not to
    // Combo1.
    Combo1->lineEdit()->installEventFilter(this);
    // activated reports only a choice made by the user, so refilling the list in DataShow emits no
    // Click.
    connect(Combo1, &QComboBox::activated, this, [this] { Q_EMIT Click(); });
}

QString usrCombo::defaultDataSource() {
    return u"Select * from 员工职务"_s;
}

bool usrCombo::Enabled() const {
    // Asks for the state relative to this control, so a disabled host window does not make
    // WriteProperties save the control as disabled.
    return Combo1->isEnabledTo(this);
}

void usrCombo::SetEnabled(bool enabled) {
    Combo1->setEnabled(enabled);
    Q_EMIT propertyChanged(u"Enabled"_s);
}

void usrCombo::SetDataSource(const QString& source) {
    dataSource_ = source;
    Q_EMIT propertyChanged(u"DataSource"_s);
}

QString usrCombo::Text() const {
    return Combo1->currentText();
}

void usrCombo::SetText(const QString& text) {
    Combo1->setEditText(text);
    Q_EMIT propertyChanged(u"Text"_s);
}

void usrCombo::DataShow() {
    // Opened before the list is touched: if the query fails here, the old entries and text are
    // still in place when the error reaches the caller.
    std::unique_ptr<data::Recordset> source = app::OpenRecordset(dataSource_);
    // Taken before clear(), which empties the edit text along with the entries.
    const QString text = Combo1->currentText();
    Combo1->clear();
    while (!source->eof() && !source->bof()) {
        const QString entry = source->value(0).toText();
        if (!entry.isEmpty())
            Combo1->addItem(entry);
        source->moveNext();
    }
    source->close();
    // Filling an empty list would make its first entry the text; the box keeps what it showed.
    Combo1->setCurrentIndex(-1);
    Combo1->setEditText(text);
}

// Sets the values directly rather than through the setters, so loading emits no propertyChanged.
void usrCombo::ReadProperties(const PropertyBag& bag) {
    Combo1->setEnabled(bag.read(u"Enabled"_s, true).toBool());
    dataSource_ = bag.read(u"DataSource"_s, defaultDataSource()).toString();
    Combo1->setEditText(bag.read(u"Text"_s, designText()).toString());
}

// Uses the same defaults as ReadProperties; a setting left out of the bag because it equals its
// default therefore reads back unchanged.
void usrCombo::WriteProperties(PropertyBag& bag) const {
    bag.write(u"Enabled"_s, Enabled(), true);
    bag.write(u"DataSource"_s, dataSource_, defaultDataSource());
    bag.write(u"Text"_s, Text(), designText());
}

void usrCombo::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    app::guardData([this] { DataShow(); },
                   [this](const data::DbError& error) {
                       // The host's SQL is at fault, not the user: an empty list, and a note for the
                       // developer.
                       Combo1->clear();
                       qWarning("usrCombo: cannot fill the list from \"%s\": %s", qPrintable(dataSource_),
                                qPrintable(error.description()));
                   });
}

void usrCombo::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Combo1->setGeometry(0, 0, width(), height());
}

bool usrCombo::eventFilter(QObject* watched, QEvent* event) {
    if (watched != Combo1 && watched != Combo1->lineEdit())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress:
        // Keys reach Combo1 itself, which hands them to its line edit: count them once.
        return watched == Combo1 && keyPressed(static_cast<const QKeyEvent&>(*event));
    case QEvent::KeyRelease:
        if (watched == Combo1)
            keyReleased(static_cast<const QKeyEvent&>(*event));
        return false;
    case QEvent::MouseButtonDblClick:
        // Emitted for either watched widget; returning false lets the double-click go on to do its
        // usual work in the text.
        Q_EMIT DblClick();
        return false;
    case QEvent::FocusOut:
        if (watched == Combo1)
            checkTextInList(static_cast<const QFocusEvent&>(*event));
        return false;
    default:
        return false;
    }
}

// Returns true to stop the key before Combo1 handles it. KeyDown comes first, for every key that
// gets here; KeyPress follows only when the key types a character, so an arrow key emits KeyDown
// alone.
bool usrCombo::keyPressed(const QKeyEvent& event) {
    int keyCode = event.key();
    int shift = int(event.modifiers());
    Q_EMIT KeyDown(keyCode, shift);
    if (keyCode == 0)
        return true;
    const std::optional<int> character = characterCode(event);
    if (!character)
        return false;
    int keyAscii = *character;
    Q_EMIT KeyPress(keyAscii);
    if (keyAscii == 0)
        return true;
    // Tested after KeyPress, so a handler that turns the 13 into 0 also keeps the focus where it
    // is.
    if (keyAscii == CarriageReturn)
        focusNextChild(); // as a Tab would; the Enter still reaches Combo1
    return false;
}

void usrCombo::keyReleased(const QKeyEvent& event) {
    int keyCode = event.key();
    int shift = int(event.modifiers());
    Q_EMIT KeyUp(keyCode, shift);
}

void usrCombo::checkTextInList(const QFocusEvent& event) {
    // Opening the list, or another program taking the focus, is no leaving of the box.
    if (event.reason() == Qt::PopupFocusReason || event.reason() == Qt::ActiveWindowFocusReason)
        return;
    const QString text = Combo1->currentText();
    // MatchFixedString compares the whole text without regard to case: with "Clerk" in the list,
    // "clerk" counts as found and "Cler" does not. An empty box is accepted as it is.
    if (!text.isEmpty() && Combo1->findText(text, Qt::MatchFixedString) < 0)
        Q_EMIT NoDataOpenForm();
}

} // namespace quorrin::lists
