#include "kit/services/ScreenFit.h"

#include <QAbstractScrollArea>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace quorrin::app {

namespace {

bool isResizable(const QWidget& window) {
    return window.minimumSize() != window.maximumSize();
}

// The part of the parent a child window is seen in: a scroll area's viewport, else the parent itself.
QRect visibleAreaOf(const QWidget& parent) {
    if (const auto* scrollArea = qobject_cast<const QAbstractScrollArea*>(&parent))
        return scrollArea->viewport()->rect();
    return parent.rect();
}

} // namespace

QRect fittedInto(QRect frame, const QRect& available, Shrink shrink) {
    if (shrink == Shrink::Allowed)
        frame.setSize(frame.size().boundedTo(available.size()));
    frame.moveLeft(std::max(available.left(), std::min(frame.left(), available.right() - frame.width() + 1)));
    frame.moveTop(std::max(available.top(), std::min(frame.top(), available.bottom() - frame.height() + 1)));
    return frame;
}

void centreOnScreen(QWidget& window) {
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    // Before a window manager has framed the window, the frame is the window itself.
    const QSize margins = window.frameGeometry().size() - window.size();
    QRect frame(QPoint(), window.frameGeometry().size());
    frame.moveCenter(available.center());
    const Shrink shrink = isResizable(window) ? Shrink::Allowed : Shrink::Never;
    frame = fittedInto(frame, available, shrink);
    if (shrink == Shrink::Allowed)
        window.resize((frame.size() - margins).expandedTo(window.minimumSize()));
    window.move(frame.topLeft()); // a top-level window's position is its frame's
}

void keepInsideParent(QWidget& frame, Shrink shrink) {
    const QWidget* parent = frame.parentWidget();
    if (!parent || !parent->isVisible())
        return;
    const QRect fitted = fittedInto(frame.geometry(), visibleAreaOf(*parent), shrink);
    frame.setGeometry(QRect(fitted.topLeft(), fitted.size().expandedTo(frame.minimumSize())));
}

} // namespace quorrin::app
