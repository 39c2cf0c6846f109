#pragma once

// Where the record windows' command buttons stand, in the window's coordinates, for those that are
// shown. Pending layout requests are carried out first, so a row that rearranges itself when buttons
// are hidden or shown has done so.
//
//     const auto browsing = shownButtonPlaces(&window);
//     QCOMPARE(shownButtonPlaces(&window).value("CmdSave"), browsing.value("CmdMove"));

#include "ChildControl.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMap>
#include <QPushButton>
#include <QRect>

namespace quorrin::test {

inline QMap<QString, QRect> shownButtonPlaces(QWidget* window) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QMap<QString, QRect> places;
    for (const char* name : {"CmdAdd", "CmdEdit", "CmdDel", "CmdMove", "CmdSave", "CmdRetrun"}) {
        const auto* button = child<QPushButton>(window, name);
        if (button->isVisible())
            places.insert(QString::fromLatin1(name),
                          QRect(button->mapTo(window, QPoint(0, 0)), button->size()));
    }
    return places;
}

} // namespace quorrin::test
