/*
 * Compares a child window and the MDI frame around it with an expected description, working from
 * caption and size to title bar and position. Sizes and places are described in twips and
 * converted to pixels before comparing.
 */
#include "WindowFrame.h"

#include "kit/services/Twips.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

namespace quorrin::test {

using app::Border;
using app::ControlBox;

void checkWindowFrame(const app::ChildWindow& window, const WindowFrame& expected) {
    const QMdiSubWindow* frame = window.subWindow();
    // A failed check returns from this function at once, so the lines below can use frame without
    // testing it.
    QVERIFY2(frame, "the window was never shown in an MDI area");
    QVERIFY(window.isLoaded());
    QCOMPARE(window.windowTitle(), expected.caption);
    QCOMPARE(frame->windowTitle(), expected.caption);

    const QSize client = app::twipsToPixels(expected.clientSizeTwips);
    QCOMPARE(window.size(), client);
    QCOMPARE(window.geometry(), frame->contentsRect()); // the frame fits the window
    if (expected.border == Border::Fixed) {
        QCOMPARE(window.minimumSize(), client);
        QCOMPARE(window.maximumSize(), client);
    } else {
        // Differing limits in one direction are enough to count as resizable.
        QVERIFY(window.minimumSize() != window.maximumSize());
    }

    const Qt::WindowFlags flags = frame->windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    const bool closable = expected.controlBox == ControlBox::Shown;
    QCOMPARE(flags.testFlag(Qt::WindowCloseButtonHint), closable);
    QCOMPARE(flags.testFlag(Qt::WindowSystemMenuHint), closable);
    QCOMPARE(frame->systemMenu() != nullptr, closable);
    // A fixed window with a control box has a close button and system menu, but neither minimise
    // nor maximise.
    const bool minMax = closable && expected.border == Border::Sizable;
    QCOMPARE(flags.testFlag(Qt::WindowMinimizeButtonHint), minMax);
    QCOMPARE(flags.testFlag(Qt::WindowMaximizeButtonHint), minMax);

    if (expected.placeTwips) {
        // placeTwips works in twips, so the main window's size is converted for it and its result
        // converted back. With the header's example, a main window of 12000 by 9000 twips expects
        // the frame at (4000, 1500) twips.
        const QSize mainTwips = app::pixelsToTwips(frame->mdiArea()->window()->frameGeometry().size());
        QCOMPARE(frame->pos(), app::twipsToPixels(expected.placeTwips(QSizeF(mainTwips))));
    }
}

} // namespace quorrin::test
