#include "ComboTyping.h"

#include <QApplication>
#include <QComboBox>
#include <QTest>

namespace quorrin::test {

namespace {

// Where the user's key goes: to the open popup (the suggestions), which takes the keyboard, else to the
// combo box, the focus widget, which hands keys to its line edit.
QWidget* keyTarget(QComboBox& combo) {
    QWidget* popup = QApplication::activePopupWidget();
    return popup ? popup : &combo;
}

} // namespace

void typeKeyByKey(QComboBox& combo, const QString& text) {
    // Keys reach a box of the active window only; there the box has the focus as the user's box has it,
    // with everything that watches the focus (a completer binds itself to the box on focus-in).
    QWidget* window = combo.window();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    if (!QTest::qWaitForWindowActive(window))
        qFatal("typeKeyByKey: the window of the combo box does not become active");
    combo.setFocus(Qt::OtherFocusReason);
    if (QApplication::focusWidget() != &combo)
        qFatal("typeKeyByKey: the combo box does not take the focus");
    QTest::keyClick(&combo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&combo, Qt::Key_Backspace);
    for (const QChar character : text)
        QTest::sendKeyEvent(QTest::Click, keyTarget(combo), Qt::Key_unknown, QString(character),
                            Qt::NoModifier);
}

void pressKey(QComboBox& combo, int key) {
    QTest::keyClick(keyTarget(combo), Qt::Key(key));
}

void leaveCombo(QComboBox& combo, Leave how, QWidget& next) {
    if (how == Leave::ByEnter)
        pressKey(combo, Qt::Key_Return);
    QTest::mouseClick(&next, Qt::LeftButton);
}

} // namespace quorrin::test
