/*
 * Checks the usrCombo control inside a small host window: its defaults, how its list is filled,
 * its fixed height, the key and mouse events it passes on, and what it saves. A fresh fixture
 * surrounds each test and each data row, so a test that needs entries inserts them and then shows
 * the host, since showing is what fills the list. Handlers connected to the key signals take their
 * codes by reference, and what they write there decides what the control does next. Tests of keys
 * and focus wait for the host to become the active window before they type.
 */
#include "lists/usrCombo.h"

#include "AppFixture.h"
#include "ChildControl.h"
#include "ComboTyping.h"
#include "ListTests.h"
#include "data/DbError.h"
#include "kit/services/Twips.h"
#include "lists/PropertyBag.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace quorrin::lists;
using quorrin::test::AppFixture;
using quorrin::test::child;
using quorrin::test::Leave;

namespace {

// A host window: a field before the control, the control, and a field after it, in tab order.
class Host : public QWidget {
public:
    // Qt's tab order follows the order in which the children are created, and members are
    // initialised in the order they are declared. Keep before, combo and after declared in this
    // order, or the focus tests look at the wrong neighbour.
    Host() : before(new QLineEdit(this)), combo(new usrCombo(this)), after(new QLineEdit(this)) {
        before->setObjectName(u"before"_s);
        after->setObjectName(u"after"_s);
        combo->move(0, 40);
        after->move(0, 80);
        resize(400, 200);
    }

    QComboBox* box() const { return child<QComboBox>(combo, "Combo1"); }
    // Reads the list in its own order and keeps repeats, so comparing the result also checks
    // sorting and duplicates.
    QStringList entries() const {
        QStringList items;
        for (int i = 0; i < box()->count(); ++i)
            items << box()->itemText(i);
        return items;
    }
    // Keyboard focus is given only in an active window, so tests that look at focusWidget() check
    // this result first. It is false if the window system does not activate the host in time.
    bool showActive() {
        show();
        activateWindow();
        return QTest::qWaitForWindowActive(this);
    }

    QLineEdit* before;
    usrCombo* combo;
    QLineEdit* after;
};

} // namespace

class UsrComboTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> app_;

    // A null pointer becomes an SQL NULL and "" an empty string, which are two different rows to
    // the control. The title is pasted into the statement, so it must not hold a single quote.
    void addTitles(std::initializer_list<const char*> titles) {
        for (const char* title : titles)
            app_->db.exec(title ? u"INSERT INTO 员工职务 VALUES ('%1')"_s.arg(QString::fromUtf8(title))
                                : u"INSERT INTO 员工职务 VALUES (NULL)"_s);
    }

private slots:
    // QtTest calls init() and cleanup() around each data row too, so rows inserted for one case
    // are gone in the next.
    void init() { app_ = std::make_unique<AppFixture>(); }
    void cleanup() { app_.reset(); }

    void newControlAsDesigned() {
        Host host;
        QCOMPARE(host.combo->DataSource(), u"Select * from 员工职务"_s);
        QCOMPARE(host.combo->Text(), u"Combo1"_s);
        QVERIFY(host.combo->Enabled());
        QVERIFY(host.box()->isEditable());
        QCOMPARE(host.combo->width(), quorrin::app::twipsToPixelsX(2850));
    }

    void showingListsTheTitles() {
        // A database made before the table refused empty and repeated titles.
        app_->db.exec(u"DROP TABLE 员工职务"_s);
        // The replacement table has the one text column and no rules, so it accepts the empty,
        // NULL and repeated rows below.
        app_->db.createTable(u"员工职务"_s, {{u"员工职务"_s, quorrin::test::ColumnType::Text}});
        // Of these six rows the empty one and the NULL are left out of the list. The second 柜员
        // stays, which leaves four entries in the order of insertion.
        addTitles({"柜员", "", nullptr, "主任", "柜员", "客户经理"});
        Host host;
        // Creating the control reads nothing; the list is filled when it is shown.
        QVERIFY(host.entries().isEmpty());
        host.show();
        QCOMPARE(host.entries(), (QStringList{u"柜员"_s, u"主任"_s, u"柜员"_s, u"客户经理"_s}));
        QCOMPARE(host.combo->Text(), u"Combo1"_s); // filling the list leaves the text alone

        // Shown again, the control reads its source again.
        host.hide();
        addTitles({"行长"});
        host.show();
        // The four entries from before and the new one: the list is replaced, not appended to,
        // which would give nine.
        QCOMPARE(host.entries().size(), 5);
        QCOMPARE(host.entries().constLast(), u"行长"_s);
    }

    void newDataSourceTakesEffectAtDataShow() {
        addTitles({"柜员"});
        app_->db.exec(u"INSERT INTO 部门管理 VALUES ('营业部'); INSERT INTO 部门管理 VALUES ('信贷部')"_s);
        Host host;
        host.show();
        QSignalSpy changed(host.combo, &usrCombo::propertyChanged);

        // The spaces around the statement are part of the test: the source must still run at
        // DataShow().
        host.combo->SetDataSource(u"  Select 部门名称 from 部门管理  "_s);
        // Setting the source reports the change but leaves the old entries standing until
        // DataShow() reads the new table.
        QCOMPARE(host.entries(), QStringList{u"柜员"_s});
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toString(), u"DataSource"_s);

        host.combo->DataShow();
        QCOMPARE(host.entries(), (QStringList{u"营业部"_s, u"信贷部"_s}));
    }

    // Both sources must end in an empty list: one fails in the database, the other is a valid
    // statement that returns no rows and would change data.
    void badSourceEmptiesTheList_data() {
        QTest::addColumn<QString>("source");
        QTest::newRow("no such table") << u"Select * from 没有这张表"_s;
        QTest::newRow("not a query") << u"DELETE FROM 员工职务"_s;
    }
    void badSourceEmptiesTheList() {
        QFETCH(QString, source);
        addTitles({"柜员"});
        Host host;
        host.show();
        QCOMPARE(host.entries().size(), 1);
        // Hidden before the source changes, so that the show() below is what reads the bad source.
        host.hide();
        host.combo->SetDataSource(source);

        // Has to be announced before the show() that logs it. QtTest also fails the test if the
        // warning never comes, so this line checks that the failure is logged.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^usrCombo: cannot fill the list"_s));
        host.show();
        QVERIFY(host.entries().isEmpty());
        // The one title is still there, so the DELETE given as a source was refused and not
        // carried out.
        QCOMPARE(app_->db.scalar(u"SELECT COUNT(*) FROM 员工职务"_s), u"1"_s);
        // Run by the host itself, the failure is the host's to handle.
        QVERIFY_THROWS_EXCEPTION(quorrin::data::DbError, host.combo->DataShow());
    }

    // One height below the control's 300 twips and one above it, so that the control has to
    // correct in both directions.
    void heightIsFixed_data() {
        QTest::addColumn<QSizeF>("twips"); // what the host asks for
        QTest::newRow("lower") << QSizeF(2000, 100);
        QTest::newRow("higher") << QSizeF(4000, 1140);
    }
    void heightIsFixed() {
        QFETCH(QSizeF, twips);
        Host host;
        host.show();
        host.combo->resize(quorrin::app::twipsToPixels(twips));
        QCOMPARE(host.combo->height(), quorrin::app::twipsToPixelsY(300));
        // Only the height is forced back; the width the host asked for is kept, and the inner box
        // fills the whole control.
        QCOMPARE(host.combo->width(), quorrin::app::twipsToPixelsX(twips.width()));
        QCOMPARE(host.box()->geometry(), host.combo->rect());
    }

    // The column reported holds the code the handler receives before it changes anything, and
    // moves tells whether the focus ends in the field after the control. What counts is the code
    // the handler leaves behind: X arrives as 'x', is turned into 13 and moves the focus, while
    // Enter arrives as 13, is turned into 0 and does not.
    void enterMovesToTheNextControl_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>(
            "hostCode"); // what the host's KeyPress handler makes of the code; -1: unchanged
        QTest::addColumn<int>("reported");
        QTest::addColumn<bool>("moves");
        QTest::newRow("Enter") << int(Qt::Key_Return) << -1 << 13 << true;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << -1 << 13 << true;
        QTest::newRow("host cancels Enter") << int(Qt::Key_Return) << 0 << 13 << false;
        QTest::newRow("host turns a key into Enter") << int(Qt::Key_X) << 13 << int('x') << true;
        QTest::newRow("another key") << int(Qt::Key_X) << -1 << int('x') << false;
    }
    void enterMovesToTheNextControl() {
        QFETCH(int, key);
        QFETCH(int, hostCode);
        QFETCH(int, reported);
        QFETCH(bool, moves);
        Host host;
        int seen = -1;
        // The code is noted before it is overwritten, so seen holds what the control reported and
        // not the handler's answer.
        connect(host.combo, &usrCombo::KeyPress, host.combo, [&](int& keyAscii) {
            seen = keyAscii;
            if (hostCode >= 0)
                keyAscii = hostCode;
        });
        QVERIFY(host.showActive());
        host.combo->setFocus();
        // Focus given to the control ends in its inner box, which is why the keys below are sent
        // there.
        QCOMPARE(QApplication::focusWidget(), host.box());

        QTest::keyClick(host.box(), Qt::Key(key));

        QCOMPARE(seen, reported);
        // The cast gives both branches one pointer type; QLineEdit and QComboBox pointers have
        // none in common.
        QCOMPARE(QApplication::focusWidget(), moves ? static_cast<QWidget*>(host.after) : host.box());
    }

    // Taking a key in either handler keeps the letter out of the text. Only KeyDown also stops the
    // KeyPress that would follow.
    void keyEventsReachTheHost_data() {
        QTest::addColumn<QString>("takenIn"); // the host's handler that sets the key to 0, if any
        QTest::addColumn<QString>("typed");
        QTest::newRow("nothing taken") << QString() << u"a"_s;
        QTest::newRow("taken in KeyDown") << u"KeyDown"_s << QString();
        QTest::newRow("taken in KeyPress") << u"KeyPress"_s << QString();
    }
    void keyEventsReachTheHost() {
        QFETCH(QString, takenIn);
        QFETCH(QString, typed);
        Host host;
        QStringList events;
        connect(host.combo, &usrCombo::KeyDown, host.combo, [&](int& keyCode, int& shift) {
            events << u"KeyDown %1 %2"_s.arg(keyCode).arg(shift);
            if (takenIn == u"KeyDown"_s)
                keyCode = 0;
        });
        connect(host.combo, &usrCombo::KeyPress, host.combo, [&](int& keyAscii) {
            events << u"KeyPress %1"_s.arg(keyAscii);
            if (takenIn == u"KeyPress"_s)
                keyAscii = 0;
        });
        connect(host.combo, &usrCombo::KeyUp, host.combo,
                [&](int& keyCode, int& shift) { events << u"KeyUp %1 %2"_s.arg(keyCode).arg(shift); });
        QVERIFY(host.showActive());
        // Removes the initial text Combo1, so that the text at the end consists of what was typed.
        host.combo->SetText(QString());
        host.combo->setFocus();

        QTest::keyClick(host.box(), Qt::Key_A);

        // Key_A is 65 and 'a' is 97, so an untouched key gives KeyDown 65 0, KeyPress 97, KeyUp 65
        // 0. Taken in KeyDown, the middle entry is missing, but KeyUp still arrives.
        QStringList expected{u"KeyDown %1 0"_s.arg(int(Qt::Key_A))};
        if (takenIn != u"KeyDown"_s)
            expected << u"KeyPress %1"_s.arg(int('a'));
        expected << u"KeyUp %1 0"_s.arg(int(Qt::Key_A));
        QCOMPARE(events, expected);
        QCOMPARE(host.combo->Text(), typed);
    }

    void clickAndDoubleClickAreForwarded() {
        addTitles({"柜员", "主任"});
        Host host;
        QSignalSpy clicks(host.combo, &usrCombo::Click);
        QSignalSpy doubleClicks(host.combo, &usrCombo::DblClick);
        QVERIFY(host.showActive());
        host.combo->setFocus();

        QTest::keyClick(host.box(), Qt::Key_Down); // chooses the next entry of the list
        QCOMPARE(clicks.count(), 1);
        // Sent to the line edit, because in an editable box that is the widget under the mouse and
        // not the box itself.
        QTest::mouseDClick(host.box()->lineEdit(), Qt::LeftButton);
        QCOMPARE(doubleClicks.count(), 1);
    }

    // Text typed key by key stays as typed when the box is left: an entry that extends it or differs
    // only in letter case does not take its place.
    void typedTextStaysAsTyped_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<Leave>("leave");
        QTest::addColumn<int>("noData"); // NoDataOpenForm raised on leaving
        // Each text is tried with both ways of leaving, which makes four rows. 主 only begins 主任
        // and so counts as not in the list, while teller matches Teller without regard to case.
        for (const Leave leave : {Leave::ByMouse, Leave::ByEnter}) {
            const char* how = leave == Leave::ByMouse ? "left by mouse" : "left by Enter";
            QTest::addRow("the start of an entry, %s", how) << u"主"_s << leave << 1;
            QTest::addRow("an entry in other letter case, %s", how) << u"teller"_s << leave << 0;
        }
    }
    void typedTextStaysAsTyped() {
        QFETCH(QString, typed);
        QFETCH(Leave, leave);
        QFETCH(int, noData);
        addTitles({"柜员", "主任", "Teller"});
        Host host;
        QSignalSpy noDataRaised(host.combo, &usrCombo::NoDataOpenForm);
        QSignalSpy clicks(host.combo, &usrCombo::Click);
        QVERIFY(host.showActive());

        quorrin::test::typeKeyByKey(*host.box(), typed);
        quorrin::test::leaveCombo(*host.box(), leave, *host.after);

        QCOMPARE(QApplication::focusWidget(), host.after);
        QCOMPARE(host.combo->Text(), typed);
        QCOMPARE(noDataRaised.count(), noData);
        // Typing is not choosing: even text that matches an entry raises no Click.
        QCOMPARE(clicks.count(), 0);
    }

    // The suggestions take the keyboard while they are shown; the host still sees every key typed.
    void keysTypedWhileSuggestingReachTheHost() {
        addTitles({"柜员", "Teller"});
        Host host;
        QString pressed;
        connect(host.combo, &usrCombo::KeyPress, host.combo,
                [&pressed](int& keyAscii) { pressed += QChar(keyAscii); });
        QVERIFY(host.showActive());

        quorrin::test::typeKeyByKey(*host.box(), u"Tel"_s);

        // Without an open popup the text below would prove nothing about keys that pass through
        // the suggestions.
        QVERIFY(QApplication::activePopupWidget()); // the later keys went to the suggestions
        QCOMPARE(pressed, u"a\bTel"_s);             // after the Ctrl+A and Backspace that clear the box
        QCOMPARE(host.combo->Text(), u"Tel"_s);
    }

    // An entry picked from the suggestions is a choice from the list.
    void pickedSuggestionIsAClick() {
        addTitles({"柜员", "主任", "Teller"});
        Host host;
        QSignalSpy clicks(host.combo, &usrCombo::Click);
        QVERIFY(host.showActive());

        quorrin::test::typeKeyByKey(*host.box(), u"主"_s);
        // Down moves into the suggestions and Return takes the marked one. The text grows from 主
        // to 主任, and the choice counts as one Click.
        quorrin::test::pressKey(*host.box(), Qt::Key_Down);
        quorrin::test::pressKey(*host.box(), Qt::Key_Return);

        QCOMPARE(host.combo->Text(), u"主任"_s);
        QCOMPARE(clicks.count(), 1);
    }

    void propertiesAreSavedAndRestored() {
        Host host;
        PropertyBag bag;
        host.combo->WriteProperties(bag);
        QVERIFY(bag.values().isEmpty()); // defaults are not written

        // Placed before the setters so that it records one signal for each property, in the order
        // they are set.
        QSignalSpy changed(host.combo, &usrCombo::propertyChanged);
        host.combo->SetEnabled(false);
        host.combo->SetDataSource(u"Select 部门名称 from 部门管理"_s);
        host.combo->SetText(u"营业部"_s);
        QCOMPARE(changed.count(), 3);
        QCOMPARE((QStringList{changed.at(0).at(0).toString(), changed.at(1).at(0).toString(),
                              changed.at(2).at(0).toString()}),
                 (QStringList{u"Enabled"_s, u"DataSource"_s, u"Text"_s}));
        host.combo->WriteProperties(bag);
        QCOMPARE(bag.values(), (QVariantMap{{u"Enabled"_s, false},
                                            {u"DataSource"_s, u"Select 部门名称 from 部门管理"_s},
                                            {u"Text"_s, u"营业部"_s}}));

        // A single row in the table named by the saved source: finding it in the loaded list shows
        // that the restored source was read, not the default one.
        app_->db.exec(u"INSERT INTO 部门管理 VALUES ('信贷部')"_s);
        Host loaded;
        QSignalSpy loadChanges(loaded.combo, &usrCombo::propertyChanged);
        // Read before the window is shown, because showing fills the list from whatever source is
        // set by then.
        loaded.combo->ReadProperties(PropertyBag(bag.values()));
        loaded.show();
        QVERIFY(!loaded.combo->Enabled());
        QVERIFY(!loaded.box()->isEnabled());
        QCOMPARE(loaded.combo->DataSource(), u"Select 部门名称 from 部门管理"_s);
        QCOMPARE(loaded.combo->Text(), u"营业部"_s);
        QCOMPARE(loaded.entries(), QStringList{u"信贷部"_s});
        QCOMPARE(loadChanges.count(), 0); // loading changes nothing in the design

        // Set back to the defaults, nothing is written again.
        loaded.combo->SetEnabled(true);
        loaded.combo->SetDataSource(usrCombo::defaultDataSource());
        loaded.combo->SetText(u"Combo1"_s);
        // Starts with the three saved values, so an empty result shows that writing a default
        // removes an old value from the bag and does not merely skip it.
        PropertyBag again(bag.values());
        loaded.combo->WriteProperties(again);
        QVERIFY(again.values().isEmpty());
    }

    // The comparison is with whole entries and ignores case: TELLER counts as Teller, but 主 does
    // not count as 主任. Empty text raises nothing.
    void textNotInTheListRaisesNoDataOpenForm_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("raised");
        QTest::newRow("an entry") << u"主任"_s << 0;
        QTest::newRow("an entry in other letter case") << u"TELLER"_s << 0;
        QTest::newRow("part of an entry") << u"主"_s << 1;
        QTest::newRow("not in the list") << u"行长"_s << 1;
        QTest::newRow("empty") << QString() << 0;
    }
    void textNotInTheListRaisesNoDataOpenForm() {
        QFETCH(QString, text);
        QFETCH(int, raised);
        addTitles({"柜员", "主任", "Teller"});
        Host host;
        QSignalSpy noData(host.combo, &usrCombo::NoDataOpenForm);
        QVERIFY(host.showActive());
        host.combo->setFocus();
        // Set while the box has the focus; leaving it with Tab is what starts the comparison with
        // the list.
        host.combo->SetText(text);

        QTest::keyClick(host.box(), Qt::Key_Tab);

        // The focus moves on in all cases, including those that raise the signal.
        QCOMPARE(QApplication::focusWidget(), host.after);
        QCOMPARE(noData.count(), raised);
    }
};

// Returns a plain QObject, so the caller can run the test without knowing its class. QObject's
// virtual destructor makes deleting it through this pointer correct.
std::unique_ptr<QObject> makeUsrComboTest() {
    return std::make_unique<UsrComboTest>();
}

#include "usrComboTest.moc"
