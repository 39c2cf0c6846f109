#pragma once

// The main window runs a menu command from the event loop once its item's trigger has returned. A test
// or a driver that triggers an item and then looks for what the command did chooses it through here.

#include <QAction>
#include <QCoreApplication>
#include <QEvent>

namespace quorrin::test {

// Triggers `item` and runs the command it left for the event loop, so that the command has run (its
// window shown, its message answered) when this returns.
inline void chooseMenuItem(QAction& item) {
    item.trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

} // namespace quorrin::test
