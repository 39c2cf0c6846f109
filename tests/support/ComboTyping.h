#pragma once

// Typing into an editable combo box as the user does, and leaving it.
//
//     typeKeyByKey(*combo, u"E001"_s);
//     leaveCombo(*combo, Leave::ByEnter);
//     QTest::mouseClick(saveButton, Qt::LeftButton);

#include <QMetaType>
#include <QString>

class QComboBox;
class QWidget;

namespace quorrin::test {

// Replaces the box's text by typing, one key press per character (QTest::keyClicks knows Latin-1
// only), so that whatever completes typed text sees every key. Each key goes where the user's would:
// to the suggestion popup while one is open, else to the box.
void typeKeyByKey(QComboBox& combo, const QString& text);

// Presses `key` where the user's would go: the suggestion popup while one is open, else the box.
void pressKey(QComboBox& combo, int key);

// How the user leaves the box after typing.
enum class Leave {
    ByMouse, // a click on another control, which takes the focus
    ByEnter, // Enter, then a click on another control
};
// Leaves the box for `next` (a button the user clicks, say): the focus goes to `next`, clicked with the
// mouse.
void leaveCombo(QComboBox& combo, Leave how, QWidget& next);

} // namespace quorrin::test

Q_DECLARE_METATYPE(quorrin::test::Leave)
