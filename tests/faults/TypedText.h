#pragma once

// Typing as the user types: one key press per character, each carrying its text (QTest::keyClicks
// knows Latin-1 only), into the widget that has the focus.

#include <QString>
#include <QTest>
#include <QWidget>

namespace quorrin::faults {

inline void typeKeyByKey(QWidget* widget, const QString& text) {
    for (const QChar character : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(character), Qt::NoModifier);
}

} // namespace quorrin::faults
