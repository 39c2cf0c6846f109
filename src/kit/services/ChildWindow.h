#pragma once

// The base of every window that opens inside the main window's MDI area.
//
// A window object is made once and lives for the whole run. Its life in between is a cycle of loads
// and unloads:
//   - showIn(area) loads the window when it is not loaded (formLoad runs, then it is shown) and makes
//     it the active child; when it is loaded already, it only comes to the front, unchanged.
//   - unloadWindow() unloads it: formUnload runs and the window is hidden. The object, its controls and
//     its member values stay; the next showIn runs formLoad again.
// A window is unloaded by its own commands (call unloadWindow(), never close()), by its close box, and
// by the main window when that closes. A window without a control box has no close box, and the
// subwindow's other close routes (its system menu, the area's close commands) are refused as well; the
// main window's close still unloads it. Escape does nothing special, unless the window asks for it
// with unloadOnEscape(); a window that wants it to act otherwise handles the key itself.
//
// The first showIn gives the window to the area, which owns it from then on. A formLoad that throws
// leaves the window unloaded and hidden and passes the exception on to the caller.
//
// Subclasses build their controls in the constructor, parented to `this`, with the object names that
// tests and readers look for. They place themselves, if at all, in formLoad with placeInMainWindow().
// Wherever it was placed, a window opens inside the area: moved in, and made smaller if it is sizable
// and larger than the area.

#include <QPointF>
#include <QSize>
#include <QString>
#include <QWidget>

class QMdiArea;
class QMdiSubWindow;

namespace quorrin::app {

enum class Border { Fixed, Sizable };    // Sizable also gives minimise and maximise buttons
enum class ControlBox { Shown, Hidden }; // Hidden: no close box, the window cannot be closed

class ChildWindow : public QWidget {
    Q_OBJECT

public:
    // `clientSizeTwips` is the size of the window's inner area, the part the controls fill.
    ChildWindow(const QString& caption, QSize clientSizeTwips, Border border, ControlBox controlBox);

    void showIn(QMdiArea& area);
    void unloadWindow();
    bool isLoaded() const { return loaded_; }

    // The frame inside the MDI area that holds this window; null until the first showIn.
    QMdiSubWindow* subWindow() const;

    // The design size, so that the MDI frame fits the window rather than its layout's wishes.
    QSize sizeHint() const override { return designSize_; }

protected:
    virtual void formLoad() {}
    virtual void formUnload() {}

    // The outer size of the main window in twips, for placement in formLoad.
    QSize mainWindowSizeTwips() const;
    // Moves the window's top-left corner to `topLeftTwips`, measured from the MDI area's top-left.
    void placeInMainWindow(QPointF topLeftTwips);

    // Escape, wherever the focus is in the window, unloads it: for windows that hold nothing a user
    // would lose by it.
    void unloadOnEscape();

    // The close box (and every other close of the subwindow): unloads the window if it has a control
    // box and refuses otherwise.
    void closeEvent(QCloseEvent* event) override;

private:
    Qt::WindowFlags frameFlags() const;
    void adoptInto(QMdiArea& area);

    Border border_;
    ControlBox controlBox_;
    QSize designSize_;
    bool loaded_ = false;
};

} // namespace quorrin::app
