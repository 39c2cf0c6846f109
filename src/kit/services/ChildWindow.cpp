#include "kit/services/ChildWindow.h"

#include "kit/services/AccessKeyGuard.h"
#include "kit/services/LegibleValues.h"
#include "kit/services/ScreenFit.h"
#include "kit/services/TextBoxes.h"
#include "kit/services/Twips.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QShortcut>

namespace quorrin::app {

namespace {

// The area hands the focus to the first control of the Tab order even when it is disabled (a record
// window's fields until 添加 or 编辑), and then no control has it: neither the keys nor a screen
// reader find anything in the window. The first control that can take the focus takes it then.
void focusFirstEnabledControl(QMdiSubWindow& frame) {
    if (const QWidget* focus = frame.focusWidget(); focus && focus != &frame && focus->isEnabled())
        return;
    for (QWidget* next = frame.nextInFocusChain(); next && next != &frame; next = next->nextInFocusChain())
        if (frame.isAncestorOf(next) && next->isEnabled() && next->isVisibleTo(&frame) &&
            (next->focusPolicy() & Qt::TabFocus)) {
            next->setFocus(Qt::OtherFocusReason);
            return;
        }
}

} // namespace

ChildWindow::ChildWindow(const QString& caption, QSize clientSizeTwips, Border border, ControlBox controlBox)
    : border_(border), controlBox_(controlBox), designSize_(twipsToPixels(clientSizeTwips)) {
    setWindowTitle(caption);
    guardAccessKeys();
    if (border == Border::Fixed)
        setFixedSize(designSize_);
    else
        resize(designSize_);
}

QMdiSubWindow* ChildWindow::subWindow() const {
    return qobject_cast<QMdiSubWindow*>(parentWidget());
}

Qt::WindowFlags ChildWindow::frameFlags() const {
    Qt::WindowFlags flags = Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (controlBox_ == ControlBox::Shown) {
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (border_ == Border::Sizable)
            flags |= Qt::WindowMinMaxButtonsHint;
    }
    return flags;
}

void ChildWindow::adoptInto(QMdiArea& area) {
    applyTextBoxRules(*this); // the controls exist by now: subclasses make them in their constructors
    keepDisabledValuesLegible(*this);
    QMdiSubWindow* frame = area.addSubWindow(this, frameFlags());
    // The area deletes the frames it makes when they close; this one must outlive every unload.
    frame->setAttribute(Qt::WA_DeleteOnClose, false);
    if (controlBox_ == ControlBox::Hidden)
        frame->setSystemMenu(nullptr);
}

void ChildWindow::showIn(QMdiArea& area) {
    if (!subWindow())
        adoptInto(area);
    QMdiSubWindow* frame = subWindow();
    if (!loaded_) {
        loaded_ = true;
        try {
            formLoad();
        } catch (...) {
            loaded_ = false; // a load that failed leaves the window unloaded
            throw;
        }
        if (!loaded_) // the load step unloaded the window again
            return;
        show();
        frame->show();
        // After the area has placed the frame itself, when the window did not.
        keepInsideParent(*frame, border_ == Border::Sizable ? Shrink::Allowed : Shrink::Never);
    }
    area.setActiveSubWindow(frame);
    frame->raise();
    focusFirstEnabledControl(*frame);
}

void ChildWindow::unloadWindow() {
    if (!loaded_)
        return;
    loaded_ = false;
    formUnload();
    if (QMdiSubWindow* frame = subWindow())
        frame->hide();
}

QSize ChildWindow::mainWindowSizeTwips() const {
    const QMdiSubWindow* frame = subWindow();
    const QMdiArea* area = frame ? frame->mdiArea() : nullptr;
    return area ? pixelsToTwips(area->window()->frameGeometry().size()) : QSize();
}

void ChildWindow::placeInMainWindow(QPointF topLeftTwips) {
    if (QMdiSubWindow* frame = subWindow())
        frame->move(twipsToPixels(topLeftTwips));
}

void ChildWindow::unloadOnEscape() {
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &ChildWindow::unloadWindow);
}

void ChildWindow::closeEvent(QCloseEvent* event) {
    // The frame hides itself only when this event is accepted; unloadWindow() hides it instead, so the
    // window's own unload path is the only one.
    event->ignore();
    if (controlBox_ == ControlBox::Shown)
        unloadWindow();
}

} // namespace quorrin::app
