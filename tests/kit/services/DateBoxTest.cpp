// The date box takes a date typed key by key, at the caret, as a clerk types it.
#include "kit/services/DateBox.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>

using namespace Qt::StringLiterals;
using quorrin::app::DateBox;

namespace {

// How the focus and the caret get into the box before typing starts. What the same keys do depends
// on it.
enum class Reach { Tab, ClickAtStart, CaretAtDay, CaretAtEnd, SelectedDay };

} // namespace

// Lets Reach travel through QVariant as a column of the test table. The macro has to stand outside
// any namespace.
Q_DECLARE_METATYPE(Reach)

class DateBoxTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> window_;
    // This field and the box belong to window_ and are gone once cleanup resets it; init sets both
    // pointers anew.
    QLineEdit* before_ = nullptr;
    DateBox* box_ = nullptr;

    QLineEdit* editor() const { return box_->findChild<QLineEdit*>(); }

    void reach(Reach how) {
        switch (how) {
        case Reach::Tab:
            before_->setFocus();
            QTest::keyClick(before_, Qt::Key_Tab);
            break;
        case Reach::ClickAtStart:
            // The click gives the box the focus. What it selects and where it puts the caret may
            // depend on font and style, so both are then set explicitly.
            QTest::mouseClick(editor(), Qt::LeftButton, {}, QPoint(2, editor()->height() / 2));
            editor()->deselect();
            editor()->setCursorPosition(0);
            break;
        case Reach::CaretAtDay:
            box_->setFocus();
            editor()->deselect();
            // In "2024-05-31" the year and its dash take positions 0 to 4, the month and its dash
            // 5 to 7, so the day starts at 8.
            editor()->setCursorPosition(8);
            break;
        case Reach::CaretAtEnd:
            box_->setFocus();
            editor()->deselect();
            editor()->setCursorPosition(editor()->text().size());
            break;
        case Reach::SelectedDay:
            box_->setFocus();
            editor()->setSelection(8, 2);
            break;
        }
        // The box holds the focus, not the line edit inside it, which is why the tests send their
        // keys to box_.
        QCOMPARE(QApplication::focusWidget(), box_);
    }

private slots:
    void init() {
        window_ = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window_.get());
        // Created before the box, so Tab leads from this field to the box.
        before_ = new QLineEdit(window_.get());
        box_ = new DateBox(window_.get());
        layout->addWidget(before_);
        layout->addWidget(box_);
        window_->show();
        QApplication::setActiveWindow(window_.get());
        // Widgets get the keyboard focus just in an active window, so the tests must not start
        // before it is one.
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    }
    void cleanup() { window_.reset(); }

    void showsDatesAsTheProgramWritesThem() {
        box_->setDate(QDate(2024, 5, 31));
        QCOMPARE(editor()->text(), u"2024-05-31"_s);
        QVERIFY(box_->calendarPopup());
    }

    void typedDateReplacesTheShownOne_data() {
        QTest::addColumn<QDate>("shown");
        QTest::addColumn<Reach>("reach");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("expected");
        const QDate may31(2024, 5, 31);
        const QDate wanted(1990, 5, 12);
        QTest::newRow("digits after Tab") << may31 << Reach::Tab << u"19900512"_s << wanted;
        QTest::newRow("with dashes after Tab") << may31 << Reach::Tab << u"1990-05-12"_s << wanted;
        QTest::newRow("digits at a clicked caret") << may31 << Reach::ClickAtStart << u"19900512"_s << wanted;
        QTest::newRow("with dashes at a clicked caret")
            << may31 << Reach::ClickAtStart << u"1990-05-12"_s << wanted;
        QTest::newRow("with slashes") << may31 << Reach::ClickAtStart << u"1990/05/12"_s << wanted;
        QTest::newRow("a new box") << QDate(2000, 1, 1) << Reach::Tab << u"19900512"_s << wanted;
        // Once the month is typed, the old day 31 would give 31 February 1990. The box must get
        // through that state without changing the year or month already typed.
        QTest::newRow("through a day the month lacks")
            << may31 << Reach::Tab << u"1990-02-28"_s << QDate(1990, 2, 28);
        // Typing at the day replaces the day and keeps the year and month shown.
        QTest::newRow("the day alone at its caret")
            << may31 << Reach::CaretAtDay << u"12"_s << QDate(2024, 5, 12);
        QTest::newRow("over a selected day") << may31 << Reach::SelectedDay << u"07"_s << QDate(2024, 5, 7);
        // The caret stands behind the last digit, where there is nothing to overwrite, so the
        // digits are dropped.
        QTest::newRow("nothing after the last digit") << may31 << Reach::CaretAtEnd << u"1990"_s << may31;
    }
    void typedDateReplacesTheShownOne() {
        QFETCH(QDate, shown);
        QFETCH(Reach, reach);
        QFETCH(QString, typed);
        QFETCH(QDate, expected);
        box_->setDate(shown);
        // The local variable hides the method of the same name, hence this->.
        this->reach(reach);

        QTest::keyClicks(box_, typed);

        QCOMPARE(box_->date(), expected);
        // Leaving the box ends the editing, the moment when a half-accepted text would be
        // corrected to another date.
        QTest::keyClick(box_, Qt::Key_Tab); // the date stays when the focus leaves
        QVERIFY(!box_->hasFocus());
        QCOMPARE(box_->date(), expected);
        QCOMPARE(editor()->text(), expected.toString(u"yyyy-MM-dd"_s));
    }

    void caretMovesOverTheSeparators() {
        box_->setDate(QDate(2024, 5, 31));
        reach(Reach::Tab);
        QTest::keyClicks(box_, u"1990"_s);
        // The fourth digit completes the year and moves the caret on by itself.
        QCOMPARE(editor()->cursorPosition(), 5); // at the month, past the dash
        QTest::keyClick(box_, Qt::Key_Minus);
        QCOMPARE(editor()->cursorPosition(), 5); // a dash after a full year is the move already made
        QTest::keyClick(box_, Qt::Key_Minus);
        QCOMPARE(editor()->cursorPosition(), 5);
        // A single digit leaves the month incomplete, so here the dash does move the caret, from
        // the month to the day at 8.
        QTest::keyClick(box_, Qt::Key_0);
        QTest::keyClick(box_, Qt::Key_Minus); // after one digit of the month: on to the day
        QCOMPARE(editor()->cursorPosition(), 8);
    }

    // Tab leaves the box from its first part, as from any field; Shift+Tab goes back.
    void tabLeavesTheBoxFromAnyPart() {
        reach(Reach::Tab);
        // Coming in by Tab selects the year, so the first digit typed starts a new one.
        QCOMPARE(editor()->selectedText(), box_->date().toString(u"yyyy"_s));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), before_);
        reach(Reach::Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), before_); // round the window, past the box
    }

    void arrowsStillStepThePartAtTheCaret() {
        box_->setDate(QDate(2024, 5, 31));
        reach(Reach::CaretAtDay);
        // The digit overwrites the first one of the day, so 31 becomes 11, and the arrow then
        // steps from there to 12.
        QTest::keyClicks(box_, u"1"_s);
        QCOMPARE(box_->date(), QDate(2024, 5, 11));
        QTest::keyClick(box_, Qt::Key_Up);
        QCOMPARE(box_->date(), QDate(2024, 5, 12));
    }

    // Enter is not a separator: it goes on to the window, whose default button it presses.
    void enterIsLeftToTheWindow() {
        box_->setDate(QDate(2024, 5, 31));
        reach(Reach::CaretAtDay);
        // Built by hand because the accepted flag can be read from it afterwards, which keyClick
        // does not offer.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, u"\r"_s);
        QApplication::sendEvent(box_, &enter);
        QVERIFY(!enter.isAccepted());
        QCOMPARE(box_->date(), QDate(2024, 5, 31));
    }

    void readOnlyBoxTakesNoDigits() {
        box_->setDate(QDate(2024, 5, 31));
        // Blocks the keyboard, while the date set by the program before stays shown.
        box_->setReadOnly(true);
        reach(Reach::ClickAtStart);
        QTest::keyClicks(box_, u"19900512"_s);
        QCOMPARE(box_->date(), QDate(2024, 5, 31));
    }
};

QTEST_MAIN(DateBoxTest)
#include "DateBoxTest.moc"
