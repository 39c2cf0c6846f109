#pragma once

// Finds a window's control (or menu action) by object name, searching the whole tree under `parent`.
// A control that is missing, or is not a T, is a fault of the window under test: the run stops with a
// message that names it, rather than crashing later on a null pointer.
//
//     child<QPushButton>(&window, "CmdOK")->click();

#include <QObject>
#include <QString>
#include <QtGlobal>

namespace quorrin::test {

template <class T> T* child(const QObject* parent, const char* name) {
    T* found = parent->findChild<T*>(QString::fromUtf8(name));
    if (!found)
        qFatal("%s has no %s named \"%s\"", qPrintable(parent->objectName()), T::staticMetaObject.className(),
               name);
    return found;
}

} // namespace quorrin::test
