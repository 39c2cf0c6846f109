/*
 * Tests the window services in six QTest classes, which main runs one after another on a single
 * QApplication. They cover the conversion between twips and pixels, message boxes, Chinese fonts,
 * the life of child windows in an MDI area, and the paste and line end rules of text boxes. Real
 * message boxes block, so each of their tests queues a timer first, which inspects the box from
 * inside its modal loop and then closes it. The child window tests count load and unload calls in
 * a sample window, and they get a new area for each test row. Tests that depend on 96 DPI or on
 * installed fonts skip themselves where these are missing.
 */
#include "ChildControl.h"
#include "ScriptedMessageBox.h"
#include "WindowFrame.h"
#include "kit/services/ChildWindow.h"
#include "kit/services/ChineseFonts.h"
#include "kit/services/MessageBox.h"
#include "kit/services/MultiLineTextBox.h"
#include "kit/services/TextBoxes.h"
#include "kit/services/Twips.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextCursor>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace quorrin::app;
using quorrin::test::checkWindowFrame;
using quorrin::test::ScriptedMessageBox;

// These declarations let the enums travel through QTest data columns, which store their values as
// QVariant.
Q_DECLARE_METATYPE(quorrin::app::MessageIcon)
Q_DECLARE_METATYPE(quorrin::app::MessageButtons)
Q_DECLARE_METATYPE(quorrin::app::MessageAnswer)
Q_DECLARE_METATYPE(quorrin::app::ControlBox)
Q_DECLARE_METATYPE(quorrin::app::Border)

class TwipsTest : public QObject {
    Q_OBJECT

private slots:
    // A twip is 1/1440 inch, so 96 DPI gives 1440 / 96 = 15 twips to a pixel. The expected numbers
    // hold for that ratio only, hence the skip on any other screen.
    void initTestCase() {
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (screen->logicalDotsPerInchX() != 96 || screen->logicalDotsPerInchY() != 96)
            QSKIP("the expected values are for a 96 DPI screen");
    }

    void twipsToPixels_data() {
        QTest::addColumn<QRectF>("twips");
        QTest::addColumn<QRect>("pixels");
        QTest::newRow("one inch") << QRectF(1440, 1440, 1440, 1440) << QRect(96, 96, 96, 96);
        QTest::newRow("one pixel is 15 twips") << QRectF(15, 15, 15, 15) << QRect(1, 1, 1, 1);
        // Both numbers divide without a remainder: 11685 / 15 = 779 and 8355 / 15 = 557.
        QTest::newRow("main window rounds to nearest") << QRectF(0, 0, 11685, 8355) << QRect(0, 0, 779, 557);
        // 7.5 / 15 = 0.5 becomes 1 and 22.5 / 15 = 1.5 becomes 2. The size must be rounded by
        // itself: taken from the rounded edges, the width would be 1 - 1 = 0.
        QTest::newRow("half a pixel rounds up") << QRectF(7.5, 22.5, 7.5, 22.5) << QRect(1, 2, 1, 2);
        // 3895 / 15 = 259.67 becomes 260 and 1392.5 / 15 = 92.83 becomes 93, so cutting off the
        // fraction would fail here.
        QTest::newRow("fraction of a main width")
            << QRectF(11685 / 3.0, 8355 / 6.0, 4590, 3150) << QRect(260, 93, 306, 210);
    }
    void twipsToPixels() {
        QFETCH(QRectF, twips);
        QFETCH(QRect, pixels);
        QCOMPARE(quorrin::app::twipsToPixels(twips), pixels);
        // The overloads for a size, a point and a single axis must round like the one for a
        // rectangle, or a window and its parts would differ by a pixel.
        QCOMPARE(quorrin::app::twipsToPixels(twips.size()), pixels.size());
        QCOMPARE(quorrin::app::twipsToPixels(twips.topLeft()), pixels.topLeft());
        QCOMPARE(twipsToPixelsX(twips.width()), pixels.width());
        QCOMPARE(twipsToPixelsY(twips.height()), pixels.height());
    }

    void pixelsToTwips() {
        QCOMPARE(quorrin::app::pixelsToTwips(QRect(1, 2, 779, 557)), QRect(15, 30, 11685, 8355));
        // Negative lengths keep their sign: -2 * 15 = -30.
        QCOMPARE(pixelsToTwipsX(-2), -30);
    }
};

// Drives the real message box from inside its modal loop: reports what it shows, then presses a key
// or a button by its text.
class MessageBoxTest : public QObject {
    Q_OBJECT

private slots:
    // Each row names one way to answer, the icon Qt should show for the service's icon, and the
    // answer that must come back.
    void realBoxShowsChineseButtonsAndAnswers_data() {
        QTest::addColumn<MessageIcon>("icon");
        QTest::addColumn<MessageButtons>("buttons");
        QTest::addColumn<QString>("press"); // a button's text, "Escape", or an access key as "Alt+Y"
        QTest::addColumn<QMessageBox::Icon>("qtIcon");
        QTest::addColumn<QStringList>("buttonTexts");
        QTest::addColumn<MessageAnswer>("answer");
        const QStringList ok{u"确定"_s};
        const QStringList yesNo{u"是(&Y)"_s, u"否(&N)"_s};
        QTest::newRow("ok") << MessageIcon::None << MessageButtons::Ok << u"确定"_s << QMessageBox::NoIcon
                            << ok << MessageAnswer::Ok;
        // A box with a single button has no other answer to give, so Escape counts as Ok.
        QTest::newRow("ok by Escape") << MessageIcon::Warning << MessageButtons::Ok << u"Escape"_s
                                      << QMessageBox::Warning << ok << MessageAnswer::Ok;
        QTest::newRow("yes") << MessageIcon::Information << MessageButtons::YesNo << u"是(&Y)"_s
                             << QMessageBox::Information << yesNo << MessageAnswer::Yes;
        QTest::newRow("no") << MessageIcon::Error << MessageButtons::YesNo << u"否(&N)"_s
                            << QMessageBox::Critical << yesNo << MessageAnswer::No;
        QTest::newRow("yes by Alt+Y") << MessageIcon::Information << MessageButtons::YesNo << u"Alt+Y"_s
                                      << QMessageBox::Information << yesNo << MessageAnswer::Yes;
        QTest::newRow("no by Alt+N") << MessageIcon::Information << MessageButtons::YesNo << u"Alt+N"_s
                                     << QMessageBox::Information << yesNo << MessageAnswer::No;
        // Escape must give the refusing answer, so that leaving the question does not confirm it.
        QTest::newRow("Escape answers no") << MessageIcon::Information << MessageButtons::YesNo << u"Escape"_s
                                           << QMessageBox::Information << yesNo << MessageAnswer::No;
    }
    void realBoxShowsChineseButtonsAndAnswers() {
        QFETCH(MessageIcon, icon);
        QFETCH(MessageButtons, buttons);
        QFETCH(QString, press);
        QFETCH(QMessageBox::Icon, qtIcon);
        QFETCH(QStringList, buttonTexts);
        QFETCH(MessageAnswer, answer);

        QString seenTitle, seenText;
        QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
        QStringList seenButtons;
        // Queued before show(), since that call does not return until the box is closed. The
        // lambda runs in the box's own event loop and writes its findings into the locals above.
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            seenTitle = box->windowTitle();
            seenText = box->text();
            seenIcon = box->icon();
            for (QAbstractButton* button : box->buttons())
                seenButtons << button->text();
            // The key itself closes the box, so the lambda returns before the loop that clicks a
            // button.
            if (press == u"Escape"_s) {
                QTest::keyClick(box, Qt::Key_Escape);
                return;
            }
            if (press.startsWith(u"Alt+"_s)) {
                // Access keys reach the active window only; their click lands a moment later.
                QApplication::setActiveWindow(box);
                // The last character of "Alt+Y" is turned into 'y', the plain char that keyClick
                // takes.
                QTest::keyClick(box, press.back().toLower().toLatin1(), Qt::AltModifier);
                // Should the key do nothing, the other answer ends the box, and the test fails.
                QTimer::singleShot(2000, box, [box, answer] {
                    // Passing the box as context drops this timer if the box is gone before the 2
                    // seconds are over. The lambda captures by value because it runs after the
                    // outer one has returned.
                    box->buttons().at(answer == MessageAnswer::Yes ? 1 : 0)->click();
                });
                return;
            }
            // The whole text is compared, with its access key marker, so a press value has to be
            // spelled exactly like the button: 是(&Y).
            for (QAbstractButton* button : box->buttons())
                if (button->text() == press)
                    button->click();
        });

        const MessageAnswer got =
            QtMessageBoxService().show({u"确定要退出系统吗？"_s, u"退出系统"_s, icon, buttons});

        QCOMPARE(got, answer);
        QCOMPARE(seenTitle, u"退出系统"_s);
        QCOMPARE(seenText, u"确定要退出系统吗？"_s);
        QCOMPARE(seenIcon, qtIcon);
        // The order of the buttons depends on the platform's style, so both lists are sorted and
        // only their contents count.
        seenButtons.sort();
        buttonTexts.sort();
        QCOMPARE(seenButtons, buttonTexts);
    }

    void realBoxIsWideEnoughForItsTitle_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        QTest::newRow("added") << u"添加成功!"_s << u"添加成功"_s;
        QTest::newRow("password") << u"密码修改成功!"_s << u"密码修改"_s;
        QTest::newRow("refused") << u"密码错误!"_s << u"验证失败"_s;
        // With no text the title alone has to make the box wide.
        QTest::newRow("no text") << QString() << u"一个很长的标题，比消息本身长得多"_s;
    }
    // The title bar shows the title beside the icon and the window buttons.
    void realBoxIsWideEnoughForItsTitle() {
        QFETCH(QString, text);
        QFETCH(QString, title);
        int shownWidth = 0;
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            // The width has to be read before the click, as the box exists only while show() is
            // running.
            shownWidth = box->width();
            box->buttons().front()->click();
        });
        QtMessageBoxService().show({text, title, MessageIcon::None, MessageButtons::Ok});
        QVERIFY2(shownWidth >= titleWidth(title),
                 qPrintable(u"%1 < %2"_s.arg(shownWidth).arg(titleWidth(title))));
        // Makes sure that titleWidth() adds room to the bare text. If it returned no more than the
        // text's width, the check above would allow a title cut off by the window buttons.
        QVERIFY(titleWidth(title) > QFontMetrics(QApplication::font()).horizontalAdvance(title));
    }

    // A line that names a file is kept whole: the box is as wide as that line, so that the path breaks
    // neither at a hyphen nor at a slash.
    void realBoxKeepsAPathLineWhole() {
        // The hyphens and slashes in this path are places where a wrapping label could break the
        // line.
        const QString pathLine = u"已导出到 /tmp/quorrin-export-1000/quorrin-20261222-120000-0a1b2c3d.xlsx"_s;
        int labelWidth = 0;
        int lines = 0;
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            // QMessageBox has no accessor for its text label, so it is found by the object name Qt
            // gives it.
            auto* label = box->findChild<QLabel*>(u"qt_msgbox_label"_s);
            QVERIFY(label);
            labelWidth = label->width();
            // Whole-number division, so a margin smaller than one line does not count as a further
            // line.
            lines = label->height() / label->fontMetrics().lineSpacing();
            box->buttons().front()->click();
        });
        QtMessageBoxService().show(
            {u"无法启动电子表格程序。\r\n"_s + pathLine + u"\r\n可以手动打开这个工作簿。"_s,
             applicationTitle(), MessageIcon::None, MessageButtons::Ok});
        const int pathWidth = QFontMetrics(QApplication::font()).horizontalAdvance(pathLine);
        QVERIFY2(labelWidth >= pathWidth, qPrintable(u"%1 < %2"_s.arg(labelWidth).arg(pathWidth)));
        // The message has three lines of its own, so a fourth would mean that one of them was
        // wrapped.
        QCOMPARE(lines, 3);
    }

    void scriptedBoxRecordsAndAnswersInTurn() {
        ScriptedMessageBox script;
        // Answers are queued for the two questions only. The Ok message shown between them must
        // not use one up: the second question still gets Yes.
        script.queueAnswer(MessageAnswer::No);
        script.queueAnswer(MessageAnswer::Yes);
        const Message info{u"数据已保存"_s, applicationTitle(), MessageIcon::Information, MessageButtons::Ok};
        const Message question{u"确定要退出系统吗？"_s, u"退出系统"_s, MessageIcon::Information,
                               MessageButtons::YesNo};

        QCOMPARE(showMessage(question.text, question.title, question.icon, question.buttons),
                 MessageAnswer::No);
        // The buttons are left out here, and the comparison with info further down shows that the
        // default is Ok.
        QCOMPARE(showMessage(info.text, info.title, info.icon), MessageAnswer::Ok);
        QCOMPARE(showMessage(question.text, question.title, question.icon, question.buttons),
                 MessageAnswer::Yes);

        QCOMPARE(script.shown(), (std::vector<Message>{question, info, question}));
        QCOMPARE(script.last(), question);
    }

    // The script puts itself in place of the current service while it lives. Its destructor must
    // restore the earlier one, or later tests would talk to an object that is gone.
    void scriptedBoxPutsThePreviousServiceBack() {
        MessageBoxService* before = &messageBox();
        {
            ScriptedMessageBox script;
            QVERIFY(&messageBox() != before);
        }
        QCOMPARE(&messageBox(), before);
    }
};

class ChineseFontsTest : public QObject {
    Q_OBJECT

private slots:
    // Without the Noto families the names could resolve to some other font, so the whole class is
    // skipped. The fonts are installed once, before the first test asks for one.
    void initTestCase() {
        if (!QFontDatabase::families().contains(serifFontFamily()) ||
            !QFontDatabase::families().contains(uiFontFamily()))
            QSKIP("the Noto CJK fonts are not installed");
        installChineseFonts();
    }

    void windowsFontsResolveToNoto_data() {
        QTest::addColumn<QString>("windowsName");
        for (const char* name : {"宋体", "SimSun", "楷体_GB2312", "KaiTi_GB2312"})
            QTest::newRow(name) << QString::fromUtf8(name);
    }
    void windowsFontsResolveToNoto() {
        QFETCH(QString, windowsName);
        // QFont::family() would only repeat the name asked for, while QFontInfo tells which family
        // was really found.
        QCOMPARE(QFontInfo(QFont(windowsName, 9)).family(), serifFontFamily());
    }

    void applicationFontIsCjk() {
        QCOMPARE(QFontInfo(QApplication::font()).family(), uiFontFamily());
        // The family name alone does not prove that Chinese text can be drawn, so one character is
        // looked up as well.
        QVERIFY(QFontMetrics(QApplication::font()).inFont(QChar(u'员')));
    }
};

// Where the sample window places itself, from the main window's size in twips.
static QPointF sampleWindowPlace(QSizeF mainWindowTwips) {
    // For a main window of 11685 by 8355 twips this is (3895, 1392.5). The window places itself
    // with this function and the frame checks are handed the same one, so the two cannot drift
    // apart.
    return {mainWindowTwips.width() / 3, mainWindowTwips.height() / 6};
}

// A window with one field, to see what survives an unload.
class SampleWindow : public ChildWindow {
public:
    SampleWindow(ControlBox controlBox, Border border)
        : ChildWindow(u"员工档案"_s, {4590, 3150}, border, controlBox), field_(new QLineEdit(this)) {
        // The tests find the field by this name.
        field_->setObjectName(u"TxtName"_s);
    }

    // The counters and the recorded size let a test see how often the hooks ran and what formLoad
    // was told.
    int loads = 0;
    int unloads = 0;
    QSize mainSizeAtLoad;
    // Has to be set before showIn, because formLoad reads it during that call.
    bool unloadInLoad = false;

protected:
    // Records the main window's size before using it for the place, so a test can compare what the
    // window saw at load time. The unload comes last, when the window has already been placed.
    void formLoad() override {
        ++loads;
        mainSizeAtLoad = mainWindowSizeTwips();
        placeInMainWindow(sampleWindowPlace(mainSizeAtLoad));
        if (unloadInLoad)
            unloadWindow();
    }
    void formUnload() override { ++unloads; }

private:
    QLineEdit* field_;
};

// A record window between its commands: a field that is locked until 编辑, then a button.
class LockedFieldWindow : public ChildWindow {
public:
    explicit LockedFieldWindow(bool fieldLocked)
        : ChildWindow(u"员工评价"_s, {4590, 3150}, Border::Fixed, ControlBox::Shown),
          field(new QLineEdit(this)), button(new QPushButton(u"添加(&A)"_s, this)) {
        // Moved 40 pixels down so that the button does not lie on top of the field; there is no
        // layout to keep them apart.
        button->move(0, 40);
        field->setEnabled(!fieldLocked);
    }

    QLineEdit* field;
    QPushButton* button;
};

class ChildWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QMdiArea> area_;

private slots:
    // Runs before each test function and each data row, so no window of an earlier test is left in
    // the area. Waiting for exposure makes the visibility checks meaningful.
    void init() {
        area_ = std::make_unique<QMdiArea>();
        area_->resize(twipsToPixels(QSizeF(11685, 8355)));
        area_->show();
        QVERIFY(QTest::qWaitForWindowExposed(area_.get()));
    }
    // Destroying the area also destroys the windows shown in it, which is why the tests create
    // them with new and do not delete them.
    void cleanup() { area_.reset(); }

    void loadPlacesAndShowsTheWindow() {
        auto* window = new SampleWindow(ControlBox::Shown, Border::Fixed);
        window->showIn(*area_); // the area now owns it

        QCOMPARE(window->loads, 1);
        QVERIFY(window->isLoaded());
        QVERIFY(window->subWindow()->isVisible());
        QCOMPARE(area_->currentSubWindow(), window->subWindow());
        // In these tests the area stands alone, so its own frame size, converted to twips, is the
        // main window's size.
        QCOMPARE(window->mainSizeAtLoad, pixelsToTwips(area_->frameGeometry().size()));
        checkWindowFrame(*window,
                         {u"员工档案"_s, {4590, 3150}, Border::Fixed, ControlBox::Shown, sampleWindowPlace});
    }

    // A window opened in the active main window has a control with the focus, so that the keys and a
    // screen reader land in it: its first control, or the first one that is not locked.
    void openedWindowHasAFocusedControl_data() {
        QTest::addColumn<bool>("fieldLocked");
        QTest::newRow("first control open: it has the focus") << false;
        QTest::newRow("first control locked: the next one has it") << true;
    }
    void openedWindowHasAFocusedControl() {
        QFETCH(bool, fieldLocked);
        // The application has no focus widget while none of its windows is active, so the area is
        // activated before the child window opens.
        area_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(area_.get()));
        auto* window = new LockedFieldWindow(fieldLocked);
        window->showIn(*area_);

        // The cast gives both branches the common type QWidget*, without which the conditional
        // expression would not compile.
        QWidget* expected = fieldLocked ? static_cast<QWidget*>(window->button) : window->field;
        QTRY_COMPARE(QApplication::focusWidget(), expected);
        // Keyboard focus alone is not enough for a screen reader, so the state reported to it is
        // checked too.
        QVERIFY(QAccessible::queryAccessibleInterface(expected)->state().focused);
    }

    // The border decides resizing and, with a control box, the minimise and maximise boxes.
    void frameFollowsBorderAndControlBox_data() {
        QTest::addColumn<Border>("border");
        QTest::addColumn<ControlBox>("controlBox");
        QTest::newRow("fixed, control box") << Border::Fixed << ControlBox::Shown;
        QTest::newRow("fixed, no control box") << Border::Fixed << ControlBox::Hidden;
        QTest::newRow("sizable, control box") << Border::Sizable << ControlBox::Shown;
        QTest::newRow("sizable, no control box") << Border::Sizable << ControlBox::Hidden;
    }
    void frameFollowsBorderAndControlBox() {
        QFETCH(Border, border);
        QFETCH(ControlBox, controlBox);
        auto* window = new SampleWindow(controlBox, border);
        window->showIn(*area_);
        checkWindowFrame(*window, {u"员工档案"_s, {4590, 3150}, border, controlBox, sampleWindowPlace});
    }

    void unloadKeepsTheObjectAndReloadRunsLoadAgain() {
        auto* window = new SampleWindow(ControlBox::Hidden, Border::Fixed);
        window->showIn(*area_);
        // The typed text is the trace that shows later whether the same field survived the unload.
        QTest::keyClicks(quorrin::test::child<QLineEdit>(window, "TxtName"), "Zhang San");

        // Unloading hides the window and runs formUnload, but widgets and frame stay alive, so the
        // pointers used below remain valid.
        window->unloadWindow();
        QCOMPARE(window->unloads, 1);
        QVERIFY(!window->isLoaded());
        QVERIFY(!window->subWindow()->isVisible());
        window->unloadWindow(); // not loaded: nothing runs
        QCOMPARE(window->unloads, 1);

        // Showing the window again counts as a new load: formLoad runs a second time, although the
        // object is the same.
        window->showIn(*area_);
        QCOMPARE(window->loads, 2);
        QVERIFY(window->subWindow()->isVisible());
        // The text is still there, so a window that wants empty fields after reopening has to
        // clear them itself in formLoad.
        QCOMPARE(quorrin::test::child<QLineEdit>(window, "TxtName")->text(), u"Zhang San"_s);
    }

    void showingAnOpenWindowBringsItToTheFrontUnchanged() {
        auto* first = new SampleWindow(ControlBox::Shown, Border::Fixed);
        auto* second = new SampleWindow(ControlBox::Shown, Border::Fixed);
        first->showIn(*area_);
        // Moved away from the place formLoad chooses, so that a second load or a new placing would
        // show up in the position check below.
        first->subWindow()->move(40, 50);
        second->showIn(*area_);
        QCOMPARE(area_->currentSubWindow(), second->subWindow());

        first->showIn(*area_);
        QCOMPARE(area_->currentSubWindow(), first->subWindow());
        QCOMPARE(first->loads, 1);
        QCOMPARE(first->subWindow()->pos(), QPoint(40, 50));
        // StackingOrder lists the subwindows from bottom to top, so the last one is in front.
        QCOMPARE(area_->subWindowList(QMdiArea::StackingOrder).constLast(), first->subWindow());
    }

    void closeBox_data() {
        QTest::addColumn<ControlBox>("controlBox");
        QTest::addColumn<bool>("closes");
        QTest::newRow("with control box: unloads") << ControlBox::Shown << true;
        QTest::newRow("without control box: refused") << ControlBox::Hidden << false;
    }
    void closeBox() {
        QFETCH(ControlBox, controlBox);
        QFETCH(bool, closes);
        auto* window = new SampleWindow(controlBox, Border::Fixed);
        window->showIn(*area_);

        window->subWindow()->close(); // what the close box and the system menu's close do
        QCOMPARE(window->unloads, closes ? 1 : 0);
        QCOMPARE(window->isLoaded(), !closes);
        QCOMPARE(window->subWindow()->isVisible(), !closes);
        // Reads as: if the window refuses to close, its frame must not offer a close button
        // either.
        QVERIFY(!window->subWindow()->windowFlags().testFlag(Qt::WindowCloseButtonHint) || closes);

        // Even a request to close the whole area must leave the frame in place, because the window
        // needs it when it is shown again.
        area_->closeAllSubWindows(); // the frame outlives a close either way
        QVERIFY(window->subWindow());
    }

    // Ctrl+W (the desktop's key to close, from the frame's menu) does what the close box does, for the
    // keyboard alone: in the window that has the focus, whatever other windows the area holds.
    void controlW_data() {
        QTest::addColumn<ControlBox>("controlBox");
        QTest::addColumn<bool>("closes");
        QTest::newRow("with control box: unloads") << ControlBox::Shown << true;
        QTest::newRow("without control box: nothing") << ControlBox::Hidden << false;
    }
    void controlW() {
        QFETCH(ControlBox, controlBox);
        QFETCH(bool, closes);
        area_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(area_.get()));
        // An unloaded window stays in the area with its frame. It is here to check that its Ctrl+W
        // does not get in the way of the focused window's.
        auto* unloaded = new SampleWindow(ControlBox::Shown, Border::Fixed);
        unloaded->showIn(*area_);
        unloaded->unloadWindow();
        // A second, loaded window without the focus shows that the key reaches one window and not
        // its neighbours.
        auto* other = new SampleWindow(ControlBox::Shown, Border::Fixed);
        other->showIn(*area_);
        auto* window = new SampleWindow(controlBox, Border::Fixed);
        window->showIn(*area_);
        auto* field = quorrin::test::child<QLineEdit>(window, "TxtName");
        // The key goes to the window with the focus, so the test waits until the field really has
        // it.
        QTRY_COMPARE(QApplication::focusWidget(), field);

        QTest::keyClick(field, Qt::Key_W, Qt::ControlModifier);

        QCOMPARE(window->unloads, closes ? 1 : 0);
        QCOMPARE(window->subWindow()->isVisible(), !closes);
        QCOMPARE(other->unloads, 0);
        QVERIFY(other->isLoaded());
    }

    // A plain QDialog closes on Escape; a child window must stay open, or a stray key would end
    // the work in it.
    void escapeDoesNotClose() {
        auto* window = new SampleWindow(ControlBox::Shown, Border::Fixed);
        window->showIn(*area_);
        QTest::keyClick(quorrin::test::child<QLineEdit>(window, "TxtName"), Qt::Key_Escape);
        QVERIFY(window->isLoaded());
        QCOMPARE(window->unloads, 0);
    }

    void unloadDuringLoadLeavesTheWindowHidden() {
        auto* window = new SampleWindow(ControlBox::Shown, Border::Fixed);
        window->unloadInLoad = true;
        // formLoad calls unloadWindow() while showIn is still running. What remains of showIn must
        // not make the window visible after that.
        window->showIn(*area_);
        QVERIFY(!window->isLoaded());
        QVERIFY(!window->subWindow()->isVisible());
    }
};

// Pasting into a box: a limit never keeps half of a character, and no limit means no limit.
class TextBoxRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Lengths are counted in UTF-16 units, of which an emoji takes two. Nine digits and an emoji
    // make 11, so at a limit of 10 the emoji must go as a whole, while eight digits and an emoji
    // make exactly 10.
    void paste_data() {
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("held");
        QTest::newRow("emoji crossing the limit") << 10 << u"123456789😀"_s << u"123456789"_s;
        QTest::newRow("emoji ending at the limit") << 10 << u"12345678😀"_s << u"12345678😀"_s;
        // QLineEdit starts with a maximum length of 32767, so 40000 characters show that this
        // default no longer cuts the text.
        QTest::newRow("no limit of its own") << 0 << QString(40000, u'长') << QString(40000, u'长');
    }
    void paste() {
        QFETCH(int, limit);
        QFETCH(QString, pasted);
        QFETCH(QString, held);
        QWidget window;
        auto* box = new QLineEdit(&window);
        // A limit of 0 stands for a box whose maximum length is never set. It is not passed on,
        // since setMaxLength(0) would let nothing in.
        if (limit > 0)
            box->setMaxLength(limit);
        // The box and its limit are in place before the rules are applied to the window that holds
        // it.
        quorrin::app::applyTextBoxRules(window);
        QApplication::clipboard()->setText(pasted);
        box->paste();
        QCOMPARE(box->text(), held);
    }
};

// A multi-line box gives back the line ends it was given, whoever gave them.
class MultiLineTextBoxTest : public QObject {
    Q_OBJECT

    enum class Given { ByTheWindow, ByAPaste };

private slots:
    // The rows hold the line ends that a text document would turn into one kind of break, so the
    // box has to remember which one stood where.
    void unchangedTextIsGivenBackExactly_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("CR LF") << u"第一行\r\n第二行\r\n"_s;
        QTest::newRow("lone CR") << u"第一行\r第二行"_s;
        QTest::newRow("mixed") << u"一\r\n二\n三\r四"_s;
        QTest::newRow("line separator") << u"一\u2028二"_s;
        QTest::newRow("no break") << u"一行"_s;
        QTest::newRow("empty") << QString();
    }
    void unchangedTextIsGivenBackExactly() {
        QFETCH(QString, text);
        for (const Given given : {Given::ByTheWindow, Given::ByAPaste}) {
            if (given == Given::ByAPaste && text.isEmpty())
                continue; // an empty clipboard pastes nothing
            MultiLineTextBox box;
            // The old content makes sure that the text is replaced, and that the line ends
            // returned belong to the new text.
            box.setPlainText(u"旧的内容"_s);
            if (given == Given::ByTheWindow) {
                box.setText(text);
            } else {
                QApplication::clipboard()->setText(text);
                // With everything selected the paste replaces the whole text, so it counts like a
                // text given by the window and keeps its own line ends.
                box.selectAll();
                box.paste();
            }
            QCOMPARE(box.text(), text);
        }
    }

    void anEditKeepsTheGivenLineEnds() {
        MultiLineTextBox box;
        box.show();
        box.setText(u"第一行\r\n第二行"_s);
        box.moveCursor(QTextCursor::End);
        QTest::keyClicks(&box, u"x"_s);
        // Return has to add the kind of line end the text already uses, here CR LF, while the
        // first break stays as it was.
        QTest::keyClick(&box, Qt::Key_Return);
        QTest::keyClicks(&box, u"y"_s);
        QCOMPARE(box.text(), u"第一行\r\n第二行x\r\ny"_s);
    }

    // Only part of the text comes from the clipboard here, so the box's CR LF wins and the pasted
    // LF is converted. This keeps the text from ending up with mixed line ends.
    void aPasteIntoPartOfTheTextKeepsTheBoxsLineEnds() {
        MultiLineTextBox box;
        box.setText(u"甲\r\n乙"_s);
        box.moveCursor(QTextCursor::End);
        QApplication::clipboard()->setText(u"丙\n丁"_s);
        box.paste();
        QCOMPARE(box.text(), u"甲\r\n乙丙\r\n丁"_s);
    }

    void clearedIsEmpty() {
        MultiLineTextBox box;
        box.setText(u"甲\r\n乙"_s);
        // The remembered line ends must go together with the text, so that nothing of them is left
        // in an empty box.
        box.clear();
        QCOMPARE(box.text(), QString());
    }
};

// Replaces QTEST_MAIN, which runs a single test class. The QApplication is built first, because
// the tests create widgets.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TextBoxRulesTest textBoxes;
    TwipsTest twips;
    MessageBoxTest messageBoxes;
    ChineseFontsTest fonts;
    ChildWindowTest childWindows;
    MultiLineTextBoxTest multiLineBoxes;
    int status = 0;
    // The fonts come third, so the window and text box tests after them run with the Chinese fonts
    // installed, unless that class was skipped.
    for (QObject* test : std::initializer_list<QObject*>{&twips, &messageBoxes, &fonts, &childWindows,
                                                         &textBoxes, &multiLineBoxes})
        status |= QTest::qExec(test, argc, argv);
    // qExec returns 0 when nothing failed. Joining the results with OR keeps an earlier failure: 1
    // followed by 0 stays 1, so the process ends with a non-zero status.
    return status;
}

#include "ServicesTest.moc"
