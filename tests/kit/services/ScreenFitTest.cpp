// Run at QT_SCALE_FACTOR=2 on a 1600×1000 screen: 800×500 logical pixels, smaller than the main
// window's design size.
#include "kit/services/ScreenFit.h"

#include "kit/services/AccessKeyGuard.h"
#include "kit/services/ChildWindow.h"
#include "kit/services/Twips.h"

#include <QApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace quorrin::app;

// Lets QTest carry the enum in a data column, which stores its values as QVariant.
Q_DECLARE_METATYPE(quorrin::app::Shrink)
Q_DECLARE_METATYPE(quorrin::app::Border)

namespace {

// The main window's design size.
constexpr QSizeF MainWindowTwips(11685, 8355);

// A child window whose size, border and place come from the test row, so that one class serves
// fixed, sizable and unplaced windows.
class PlacedChild : public ChildWindow {
public:
    PlacedChild(QSizeF sizeTwips, Border border, QPointF topLeftTwips)
        : ChildWindow(u"子窗口"_s, sizeTwips.toSize(), border, ControlBox::Shown), topLeft_(topLeftTwips) {}

protected:
    // A null point means that the window asks for no place and the area chooses one. QPointF(0, 0)
    // is null too, so a row cannot ask for the top left corner this way.
    void formLoad() override {
        if (!topLeft_.isNull())
            placeInMainWindow(topLeft_);
    }

private:
    QPointF topLeft_;
};

} // namespace

class ScreenFitTest : public QObject {
    Q_OBJECT

private slots:
    // The design height of 8355 twips is 557 pixels at 96 DPI. On a screen with that much height
    // available the window would fit anyway and the tests would prove nothing, so they are
    // skipped.
    void initTestCase() {
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        if (available.height() >= twipsToPixelsY(MainWindowTwips.height()))
            QSKIP("the screen is large enough for the main window; run with QT_SCALE_FACTOR=2");
    }

    void fittedInto_data() {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<Shrink>("shrink");
        QTest::addColumn<QRect>("fitted");
        const QRect available(0, 0, 800, 500);
        QTest::newRow("inside stays")
            << QRect(10, 20, 300, 200) << Shrink::Allowed << QRect(10, 20, 300, 200);
        // A frame starting 38 pixels above the area moves down to 0 and keeps its size, although
        // shrinking is allowed.
        QTest::newRow("above the top comes down")
            << QRect(10, -38, 300, 200) << Shrink::Allowed << QRect(10, 0, 300, 200);
        // The right edge would lie at 700 + 300 = 1000, so the frame moves left to 800 - 300 =
        // 500.
        QTest::newRow("past the right comes left")
            << QRect(700, 10, 300, 200) << Shrink::Never << QRect(500, 10, 300, 200);
        // 576 pixels do not fit into 500, so the height is cut to 500 as well as the top moved to
        // 0.
        QTest::newRow("taller shrinks")
            << QRect(10, -38, 779, 576) << Shrink::Allowed << QRect(10, 0, 779, 500);
        // With shrinking ruled out, 76 pixels hang out at the bottom. The top edge wins, because
        // the title bar is needed to move the window.
        QTest::newRow("taller and fixed keeps its title in reach")
            << QRect(10, -38, 779, 576) << Shrink::Never << QRect(10, 0, 779, 576);
        // The width follows the same rule as the height: 900 becomes 800 and the left edge goes to
        // 0.
        QTest::newRow("wider than the area")
            << QRect(-50, 10, 900, 100) << Shrink::Allowed << QRect(0, 10, 800, 100);
    }
    void fittedInto() {
        QFETCH(QRect, frame);
        QFETCH(Shrink, shrink);
        QFETCH(QRect, fitted);
        // The qualified name is needed, since the slot has the same name as the function it tests.
        QCOMPARE(quorrin::app::fittedInto(frame, QRect(0, 0, 800, 500), shrink), fitted);
        // The same case with frame and area both shifted by (30, 40), which fails if the function
        // measures from the origin instead of from the area's corner.
        QCOMPARE(quorrin::app::fittedInto(frame.translated(30, 40), QRect(30, 40, 800, 500), shrink),
                 fitted.translated(30, 40));
    }

    void aMainWindowLargerThanTheScreenIsCentredWithin() {
        QMainWindow window;
        window.resize(twipsToPixels(MainWindowTwips));
        window.show();
        // Centring comes after show(), because frameGeometry() takes in the title bar and borders
        // only once the window has been shown.
        centreOnScreen(window);
        const QRect available = window.screen()->availableGeometry();
        QVERIFY2(available.contains(window.frameGeometry()),
                 qPrintable(u"%1 outside %2"_s.arg(toText(window.frameGeometry()), toText(available))));
        // Only the horizontal centre is compared; vertically the check above asks no more than
        // that the frame lies within the screen.
        QCOMPARE(window.frameGeometry().center().x(), available.center().x());
    }

    void childWindowsOpenInsideTheArea_data() {
        QTest::addColumn<QSizeF>("sizeTwips");
        QTest::addColumn<Border>("border");
        QTest::addColumn<QPointF>("topLeftTwips");
        // At 96 DPI the left edge is 2337 twips, or 156 pixels, and the width 700, so the right
        // edge would be at 856 on a screen 800 wide.
        QTest::newRow("placed at a fifth of the width, past the right")
            << QSizeF(10500, 6000) << Border::Fixed << QPointF(MainWindowTwips.width() / 5, 0);
        // Here 519 + 306 = 825 pixels, again past the right edge of the screen.
        QTest::newRow("placed at two thirds, sizable")
            << QSizeF(4590, 3150) << Border::Sizable
            << QPointF(MainWindowTwips.width() * 2 / 3, MainWindowTwips.height() / 2);
        // 9000 twips are 600 pixels, more than the 500 of the screen. The null point leaves the
        // placing to the area.
        QTest::newRow("placed by the area, taller than it")
            << QSizeF(5745, 9000) << Border::Sizable << QPointF();
    }
    void childWindowsOpenInsideTheArea() {
        QFETCH(QSizeF, sizeTwips);
        QFETCH(Border, border);
        QFETCH(QPointF, topLeftTwips);
        QMainWindow main;
        auto* area = new QMdiArea(&main);
        main.setCentralWidget(area);
        main.resize(twipsToPixels(MainWindowTwips));
        main.show();
        centreOnScreen(main);
        QVERIFY(QTest::qWaitForWindowExposed(&main));

        auto* window = new PlacedChild(sizeTwips, border, topLeftTwips);
        window->showIn(*area);
        const QRect visible = area->viewport()->rect();
        // The subwindow's geometry includes its title bar and is relative to the viewport, so it
        // can be compared with the viewport's rectangle directly.
        const QRect frame = window->subWindow()->geometry();
        QVERIFY2(frame.left() >= 0 && frame.top() >= 0,
                 qPrintable(u"%1 outside %2"_s.arg(toText(frame), toText(visible))));
        // A fixed window taller than the viewport cannot lie inside it and may hang out at the
        // bottom. For such a window the check above, on its top left corner, has to do.
        if (border == Border::Sizable || window->size().height() <= visible.height())
            QVERIFY2(visible.contains(frame),
                     qPrintable(u"%1 outside %2"_s.arg(toText(frame), toText(visible))));
        // A fixed window may be moved to fit but not resized, so its content keeps the design
        // size.
        if (border == Border::Fixed)
            QCOMPARE(window->size(), twipsToPixels(sizeTwips));
    }

    // Alt with a letter that no visible, enabled button takes is swallowed by every kind of box
    // that types text.
    void accessKeysNoButtonTakesAreNotTyped() {
        guardAccessKeys();
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* line = new QLineEdit(&window);
        auto* date = new QDateEdit(QDate(2024, 3, 1), &window);
        auto* hidden = new QPushButton(u"删除(&D)"_s, &window);
        auto* disabled = new QPushButton(u"移动(&M)"_s, &window);
        auto* shown = new QPushButton(u"保存(&S)"_s, &window);
        for (QWidget* widget : std::initializer_list<QWidget*>{line, date, hidden, disabled, shown})
            layout->addWidget(widget);
        // Alt+D now belongs to a hidden button and Alt+M to a disabled one, while Alt+S still has
        // a button that can take it.
        hidden->hide();
        disabled->setEnabled(false);
        int saved = 0;
        connect(shown, &QPushButton::clicked, this, [&saved] { ++saved; });
        window.show();
        window.activateWindow();
        // Access keys work in the active window only, so no key is sent before this window has
        // become active.
        QVERIFY(QTest::qWaitForWindowActive(&window));

        line->setFocus();
        QTest::keyClicks(line, u"ab"_s);
        // D and M have buttons that cannot take them, X and 1 have no button at all. None of the
        // four may end up in the text.
        for (const Qt::Key key : {Qt::Key_D, Qt::Key_M, Qt::Key_X, Qt::Key_1})
            QTest::keyClick(line, key, Qt::AltModifier);
        QCOMPARE(line->text(), u"ab"_s);
        QTest::keyClick(line, Qt::Key_S, Qt::AltModifier);
        QTRY_COMPARE(saved, 1); // an access key's click lands a moment later
        // The same box must still take a plain letter, so the guard may hold back Alt combinations
        // but not ordinary typing.
        QTest::keyClick(line, Qt::Key_C);
        QCOMPARE(line->text(), u"abc"_s);

        date->setFocus();
        const QString before = date->text();
        // The date box has an inner line edit of its own, so it is tested apart from the plain
        // line edit.
        QTest::keyClick(date, Qt::Key_D, Qt::AltModifier);
        QCOMPARE(date->text(), before);
    }

private:
    static QString toText(const QRect& r) {
        return u"(%1,%2 %3×%4)"_s.arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }
};

QTEST_MAIN(ScreenFitTest)
#include "ScreenFitTest.moc"
