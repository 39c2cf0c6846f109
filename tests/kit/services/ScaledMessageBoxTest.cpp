// Run at QT_SCALE_FACTOR=2: the real message box as a clerk sees it on a screen scaled to 200 %.
#include "kit/services/MessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QPixmap>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QWidget>

using namespace Qt::StringLiterals;
using namespace quorrin::app;

Q_DECLARE_METATYPE(quorrin::app::MessageIcon)

class ScaledMessageBoxTest : public QObject {
    Q_OBJECT

private slots:
    // Stops the run at once when the scale factor is not in force, since the sizes expected below
    // hold for a ratio of 2.
    void initTestCase() { QCOMPARE(qApp->devicePixelRatio(), 2.0); }

    void iconIsDrawnAtTheScreensRatio_data() {
        QTest::addColumn<MessageIcon>("icon");
        QTest::newRow("information") << MessageIcon::Information;
        QTest::newRow("warning") << MessageIcon::Warning;
        QTest::newRow("error") << MessageIcon::Error;
    }
    void iconIsDrawnAtTheScreensRatio() {
        QFETCH(MessageIcon, icon);
        QWidget owner; // the box opens over the active window, as over a window of the program
        owner.show();
        QApplication::setActiveWindow(&owner);
        QVERIFY(QTest::qWaitForWindowExposed(&owner));

        QPixmap shown;
        int extent = 0;
        // show() blocks in a modal loop, so the look at the box is queued beforehand and runs
        // inside that loop. The captured locals outlive it, because show() returns before they go
        // out of scope.
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            shown = box->iconPixmap();
            // The style gives the icon size in logical pixels, the unit the checks below start
            // from.
            extent = box->style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, box);
            // Without this click the modal loop would not end and the test would hang.
            box->buttons().front()->click();
        });
        QtMessageBoxService().show({u"数据已保存"_s, u"保存成功"_s, icon, MessageButtons::Ok});

        QCOMPARE(shown.devicePixelRatio(), 2.0);
        // With an extent of 32 the pixmap must hold 64 by 64 device pixels, which at ratio 2 cover
        // 32 by 32 logical ones.
        QCOMPARE(shown.size(), QSize(2 * extent, 2 * extent));
        QCOMPARE(shown.deviceIndependentSize(), QSizeF(extent, extent));
        const QImage image = shown.toImage();
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0); // drawn, not a blank square
        // For an extent of 32 this is pixel (32, 48) of 64 by 64: halfway across and three
        // quarters down, where each of the three icons must be opaque.
        QCOMPARE(qAlpha(image.pixel(extent, extent * 3 / 2)), 255);
    }

    void boxWithoutIconShowsNone() {
        QPixmap shown;
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            shown = box->iconPixmap();
            box->buttons().front()->click();
        });
        QtMessageBoxService().show(
            {u"当前没有任何记录"_s, u"移动记录"_s, MessageIcon::None, MessageButtons::Ok});
        // The pixmap was copied while the box was open, so a null one means that the box itself
        // had no icon.
        QVERIFY(shown.isNull());
    }
};

QTEST_MAIN(ScaledMessageBoxTest)
#include "ScaledMessageBoxTest.moc"
