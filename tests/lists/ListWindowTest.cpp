/*
 * Drives the list windows for departments and job titles as a user would, with clicks, keys and
 * typed text, and checks the status label, text box, grid, messages and beeps that follow. Nearly
 * all tests start from an OpenList, which fills a table first and only then opens the window, so
 * the window loads those rows with the first one current. Stored rows are read back by a query of
 * their own, past the window, so a check can tell what is written from what is merely displayed.
 * Where a window is closed and shown again, the same window object is used throughout.
 */
#include "AppFixture.h"
#include "ChildControl.h"
#include "GridClicks.h"
#include "ListTests.h"
#include "WindowFrame.h"
#include "kit/services/Twips.h"
#include "kit/windowkit/DataGrid.h"
#include "lists/ListWindows.h"
#include "lists/SystemBeep.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace quorrin::lists;
using quorrin::app::Border;
using quorrin::app::ControlBox;
using quorrin::app::Message;
using quorrin::app::MessageButtons;
using quorrin::app::MessageIcon;
using quorrin::test::AppFixture;
using quorrin::test::checkWindowFrame;
using quorrin::test::child;

namespace {

// Counts the beeps instead of sounding them, for as long as it lives.
class BeepCounter {
public:
    // setBeepFunction hands back the function it replaces, which is kept so that the destructor
    // can put it back. The new function captures this, so the counter must stay at one address
    // while it is installed.
    BeepCounter() : previous_(setBeepFunction([this] { ++count_; })) {}
    ~BeepCounter() { setBeepFunction(std::move(previous_)); }
    // A copy would leave the installed function counting in the first object, and both objects
    // would restore the former function when they end.
    BeepCounter(const BeepCounter&) = delete;
    BeepCounter& operator=(const BeepCounter&) = delete;

    int count() const { return count_; }

private:
    // Declared before previous_, so the count is already zero when the initializer of previous_
    // installs the counting function.
    int count_ = 0;
    BeepFunction previous_;
};

// Types text as key presses that carry it, one character each; QTest::keyClicks knows Latin-1 only.
void typeText(QWidget* widget, const QString& text) {
    // One key press goes out per UTF-16 unit, so a character outside the basic plane would arrive
    // as two halves; the names used here have none. The key code is left unknown because only the
    // carried text matters.
    for (const QChar character : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(character), Qt::NoModifier);
}

// Describes one of the two windows under test: the factory that makes it and the table and column
// it works on. The names serve both to build SQL and as expected captions, headers and refusals.
struct Instance {
    std::unique_ptr<ListWindow> (*make)();
    QString table;
    QString column;
};

Instance departments() {
    return {&makeFrm部门管理, u"部门管理"_s, u"部门名称"_s};
}
// Table and column share one name here, unlike for departments, so a mix-up of the two can show
// only in the department rows.
Instance titles() {
    return {&makeFrm员工职务, u"员工职务"_s, u"员工职务"_s};
}
// Anything but the department table's name yields the job titles, so data rows must name one of
// these two tables.
Instance instanceNamed(const QString& table) {
    return table == u"部门管理"_s ? departments() : titles();
}

// The names are pasted between single quotes, so they must contain none themselves. Both
// placeholders are filled in one arg call, which keeps a percent sign in a name from being taken
// for a placeholder. Rows go in one by one, so their rowids follow the order of the list.
void insertRows(const AppFixture& app, const Instance& instance, const QStringList& names) {
    for (const QString& name : names)
        app.db.exec(u"INSERT INTO %1 VALUES ('%2')"_s.arg(instance.table, name));
}

// Ordering by rowid gives the order of insertion, which the expected lists rely on: an edited row
// keeps its place and an added one comes last.
QStringList tableRows(const AppFixture& app, const Instance& instance) {
    QStringList names;
    for (const QStringList& row :
         app.db.rows(u"SELECT %1 FROM %2 ORDER BY rowid"_s.arg(instance.column, instance.table)))
        names << row.at(0);
    return names;
}

// One list window on a fresh file with the given rows, shown in the fixture's MDI area.
class OpenList {
public:
    // The order matters: the arranging SQL runs first, then the rows are inserted, then the window
    // opens and loads them. A test whose SQL drops the table must therefore pass no names, or the
    // inserts would have nowhere to go.
    explicit OpenList(const QStringList& names, const Instance& instance = departments(),
                      const QString& arrange = {})
        : instance_(instance) {
        if (!arrange.isEmpty())
            app.db.exec(arrange);
        insertRows(app, instance, names);
        window = open(instance);
    }

    // Another window on the same file; the area owns it.
    ListWindow* open(const Instance& instance) {
        // Ownership is let go before showing, since the area takes the window over. The raw
        // pointer is still used after the window is closed, when tests ask it isLoaded() or show
        // it again.
        ListWindow* made = instance.make().release();
        made->showIn(app.mdiArea());
        return made;
    }

    QLineEdit* text() const { return child<QLineEdit>(window, "txtFields(0)"); }
    QString status() const { return child<QLabel>(window, "lblStatus")->text(); }
    QPushButton* button(const char* name) const { return child<QPushButton>(window, name); }
    quorrin::app::DataGrid* grid() const { return child<quorrin::app::DataGrid>(window, "grdDataGrid"); }
    // Queries the table directly, so text that is typed but not yet stored does not appear here.
    QStringList rows() const { return tableRows(app, instance_); }

    void click(const char* name) const { button(name)->click(); }
    // Selecting everything first makes the typed name replace the old one. An empty name sends no
    // key at all, so it leaves the box as it was and does not clear it.
    void type(const QString& name) const {
        text()->selectAll();
        typeText(text(), name);
    }
    // Clicks the real Next button, so a step beyond the last row beeps and adds to beeps. Tests
    // that count beeps must keep the moves below the number of rows. With zero moves nothing is
    // clicked.
    void moveNext(int times) const {
        for (int i = 0; i < times; ++i)
            click("cmdNext");
    }
    // Gives the keyboard focus to the text box, as a user who clicked into it.
    bool focusText() {
        // Focus can only be given inside an active window, and activation arrives as an event.
        // Returning false when it does not come lets the caller fail at once, before it sends keys
        // to a widget without focus.
        app.mdiArea().activateWindow();
        if (!QTest::qWaitForWindowActive(&app.mdiArea()))
            return false;
        text()->setFocus();
        return QApplication::focusWidget() == text();
    }
    // Add showing, Update hidden and Next enabled together mark the state in which nothing is
    // being added or edited. isVisible() also needs every parent to be visible, so a closed window
    // does not count as browsing.
    bool browsing() const {
        return button("cmdAdd")->isVisible() && !button("cmdUpdate")->isVisible() &&
               button("cmdNext")->isEnabled();
    }

    // Members are built in this order and destroyed in reverse. The beep counter is thus in place
    // before the constructor body opens the window, and the former beep function is back before
    // the fixture goes.
    AppFixture app;
    BeepCounter beeps;
    ListWindow* window;

private:
    Instance instance_;
};

// The order is that of insertion: index 0 is the row shown as "Record: 1", index 2 the one shown
// as "Record: 3". By code point these names run backwards, so any sorting would show.
const QStringList ThreeDepartments{u"营业部"_s, u"信贷部"_s, u"会计部"_s};

} // namespace

// Each slot builds its own OpenList as a local, so no rows, flags or messages carry over from one
// test or data row to the next.
class ListWindowTest : public QObject {
    Q_OBJECT

private slots:
    void instancesAsDesigned_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("objectName");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("labelCaption");
        QTest::addColumn<QString>("firstRow");
        QTest::newRow("departments") << u"部门管理"_s << u"frm部门管理"_s << u"部门管理"_s << u"部门名称:"_s
                                     << u"营业部"_s;
        QTest::newRow("job titles") << u"员工职务"_s << u"frm员工职务"_s << u"员工职务"_s << u"员工职务:"_s
                                    << u"柜员"_s;
    }
    void instancesAsDesigned() {
        QFETCH(QString, table);
        QFETCH(QString, objectName);
        QFETCH(QString, caption);
        QFETCH(QString, labelCaption);
        QFETCH(QString, firstRow);
        const Instance instance = instanceNamed(table);
        // The second row is the same filler in both windows; it makes the row count and the
        // current row say more than a single row could.
        OpenList list({firstRow, u"第二行"_s}, instance);

        QCOMPARE(list.window->objectName(), objectName);
        checkWindowFrame(*list.window, {caption, {5745, 2355}, Border::Sizable, ControlBox::Shown});
        auto* label = child<QLabel>(list.window, "lblLabels(0)");
        QCOMPARE(label->text(), labelCaption);
        // The buddy link is what lets the label's access key and assistive technology lead to the
        // text box.
        QCOMPARE(label->buddy(), list.text());
        QCOMPARE(list.grid()->model()->headerData(0, Qt::Horizontal).toString(), instance.column);
        QCOMPARE(list.grid()->model()->rowCount(), 2);
        QCOMPARE(list.grid()->currentIndex().row(), 0);
        QVERIFY(!list.grid()->accessibleName().isEmpty());
        // Before any move the label shows where load left the recordset.
        QCOMPARE(list.text()->text(), firstRow);
        QCOMPARE(list.status(), u"Record: 1"_s);
        QVERIFY(list.browsing());
    }

    void buttonsAsDesigned() {
        OpenList list({});
        const std::pair<const char*, QString> captions[] = {
            {"cmdAdd", u"添加(&A)"_s},     {"cmdEdit", u"编辑(&E)"_s},  {"cmdDelete", u"删除(&D)"_s},
            {"cmdRefresh", u"刷新(&R)"_s}, {"cmdClose", u"关闭(&C)"_s}, {"cmdUpdate", u"更新(&U)"_s},
            {"cmdCancel", u"取消(&C)"_s}};
        for (const auto& [name, caption] : captions)
            QCOMPARE(list.button(name)->text(), caption);
        QVERIFY(!list.button("cmdUpdate")->isVisible());
        QVERIFY(!list.button("cmdCancel")->isVisible());
        // The two pairs share their places: Update lies exactly over Add and Cancel over Edit, so
        // switching between browsing and changing swaps the buttons without moving anything.
        // Geometry can be compared although one of each pair is hidden.
        QCOMPARE(list.button("cmdUpdate")->geometry(), list.button("cmdAdd")->geometry());
        QCOMPARE(list.button("cmdCancel")->geometry(), list.button("cmdEdit")->geometry());

        const std::pair<const char*, QString> pictures[] = {{"cmdFirst", u"第一条"_s},
                                                            {"cmdPrevious", u"上一条"_s},
                                                            {"cmdNext", u"下一条"_s},
                                                            {"cmdLast", u"最后一条"_s}};
        // Filled in the order first, previous, next, last, so index 3 is later compared with index
        // 0 and index 2 with index 1.
        QList<QImage> images;
        for (const auto& [name, accessibleName] : pictures) {
            QPushButton* button = list.button(name);
            QCOMPARE(button->accessibleName(), accessibleName);
            QVERIFY(button->text().isEmpty());
            const QImage image = button->icon().pixmap(16, 16).toImage();
            QVERIFY(!image.isNull());
            // Images compare by their pixels, so this finds two buttons that were given the same
            // picture even through separate icons.
            QVERIFY(!images.contains(image));
            images << image;
        }
        // Right-pointing pictures are the mirror images of the left-pointing ones.
        QCOMPARE(images.at(3), images.at(0).mirrored(true, false));
        QCOMPARE(images.at(2), images.at(1).mirrored(true, false));
    }

    void addTypeUpdate_data() {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("status");
        QTest::newRow("to an empty table") << QStringList{} << u"Record: 1"_s;
        QTest::newRow("after three rows") << ThreeDepartments << u"Record: 4"_s;
    }
    void addTypeUpdate() {
        QFETCH(QStringList, before);
        QFETCH(QString, status);
        OpenList list(before);

        list.click("cmdAdd");
        QCOMPARE(list.status(), u"添加记录"_s);
        QVERIFY(list.window->adding());
        QVERIFY(list.button("cmdUpdate")->isVisible());
        QVERIFY(list.button("cmdCancel")->isVisible());
        QVERIFY(!list.button("cmdAdd")->isVisible());
        QVERIFY(!list.button("cmdDelete")->isVisible());
        QVERIFY(!list.button("cmdFirst")->isEnabled());
        // Add empties the box although a row was current, so the name typed next does not mix with
        // the old one.
        QCOMPARE(list.text()->text(), QString());
        list.type(u"储蓄部"_s);
        QCOMPARE(list.rows(), before); // nothing written before Update

        list.click("cmdUpdate");
        QCOMPARE(list.rows(), before + QStringList{u"储蓄部"_s});
        QCOMPARE(list.status(), status);
        QCOMPARE(list.text()->text(), u"储蓄部"_s);
        // The new row comes last and becomes current. With three rows before, its grid index is 3,
        // while the status counts from one and says "Record: 4".
        QCOMPARE(list.grid()->currentIndex().row(), before.size());
        QVERIFY(!list.window->adding());
        QVERIFY(list.browsing());
        QVERIFY(list.app.messages.shown().empty());
    }

    void addThenCancel_data() {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<int>("moves");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("status");
        // Add is pressed on row index 1, and Cancel must come back to that row, hence "Record: 2"
        // and its name in the box.
        QTest::newRow("on the second of three") << ThreeDepartments << 1 << u"信贷部"_s << u"Record: 2"_s;
        // Nothing to return to: the move to the first row fails, and nobody is told.
        QTest::newRow("on an empty table") << QStringList{} << 0 << QString() << u"Record: -1"_s;
    }
    void addThenCancel() {
        QFETCH(QStringList, before);
        QFETCH(int, moves);
        QFETCH(QString, text);
        QFETCH(QString, status);
        OpenList list(before);
        list.moveNext(moves);

        list.click("cmdAdd");
        list.type(u"储蓄部"_s);
        list.click("cmdCancel");

        // Cancel discards what was typed: the table holds the rows it had, without the name just
        // entered.
        QCOMPARE(list.rows(), before);
        QCOMPARE(list.text()->text(), text);
        QCOMPARE(list.status(), status);
        QVERIFY(!list.window->adding());
        QVERIFY(list.browsing());
        QVERIFY(list.app.messages.shown().empty());
    }

    void editThenUpdateWithoutMoving() {
        OpenList list(ThreeDepartments);
        list.moveNext(1);

        list.click("cmdEdit");
        QCOMPARE(list.status(), u"编辑记录"_s);
        QVERIFY(list.window->editing());
        list.type(u"国际部"_s);
        list.click("cmdUpdate");

        QCOMPARE(list.rows(), (QStringList{u"营业部"_s, u"国际部"_s, u"会计部"_s}));
        QCOMPARE(list.status(), u"编辑记录"_s); // until the next move
        // The grid shows the new name in the same place without a refresh, since the update does
        // not move the row.
        QCOMPARE(list.grid()->model()->index(1, 0).data().toString(), u"国际部"_s);
        QVERIFY(!list.window->editing());
        QVERIFY(list.browsing());
        // Editing started on the second row, so one step further is the third. This also shows
        // that Update left the second row current.
        list.click("cmdNext");
        QCOMPARE(list.status(), u"Record: 3"_s);
    }

    void editThenCancel() {
        OpenList list(ThreeDepartments);
        // Starts on the third row, so that ending on the first cannot be mistaken for having
        // stayed in place.
        list.moveNext(2);
        list.click("cmdEdit");
        list.type(u"国际部"_s);
        list.click("cmdCancel");
        // Add was never pressed: Cancel goes to the first row.
        QCOMPARE(list.rows(), ThreeDepartments);
        QCOMPARE(list.text()->text(), u"营业部"_s);
        QCOMPARE(list.status(), u"Record: 1"_s);
        QVERIFY(!list.window->editing());
    }

    void typingWithoutEdit_data() {
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QString>("status");
        QTest::newRow("then Edit and Update") << QStringList{u"cmdEdit"_s, u"cmdUpdate"_s} << u"编辑记录"_s;
        // Leaving the row stores what was typed into it.
        QTest::newRow("then a move to another row") << QStringList{u"cmdNext"_s} << u"Record: 2"_s;
    }
    void typingWithoutEdit() {
        QFETCH(QStringList, buttons);
        QFETCH(QString, status);
        OpenList list(ThreeDepartments);

        list.type(u"国际部"_s);
        QVERIFY(!list.window->editing());
        // Typing alone marks no edit and writes nothing. The new name stays pending until Edit and
        // Update, or a move to another row, store it.
        QCOMPARE(list.rows(), ThreeDepartments);
        for (const QString& name : buttons)
            list.click(name.toUtf8().constData());

        QCOMPARE(list.rows(), (QStringList{u"国际部"_s, u"信贷部"_s, u"会计部"_s}));
        QCOMPARE(list.status(), status);
        QVERIFY(list.app.messages.shown().empty());
    }

    // Assistive technology sets the text without typing it, through the editable text or the value;
    // what it sets is stored as typed text is.
    void textSetByAssistiveTechnologyIsStored_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("asValue");
        QTest::addColumn<QStringList>("stored");
        const QStringList added = ThreeDepartments + QStringList{u"储蓄部"_s};
        // The window opens on the first row, so an edit without any move replaces the first
        // department.
        const QStringList edited{u"储蓄部"_s, u"信贷部"_s, u"会计部"_s};
        QTest::newRow("adding, editable text") << u"cmdAdd"_s << false << added;
        QTest::newRow("adding, value") << u"cmdAdd"_s << true << added;
        QTest::newRow("editing, editable text") << u"cmdEdit"_s << false << edited;
        QTest::newRow("editing, value") << u"cmdEdit"_s << true << edited;
    }
    void textSetByAssistiveTechnologyIsStored() {
        QFETCH(QString, command);
        QFETCH(bool, asValue);
        QFETCH(QStringList, stored);
        OpenList list(ThreeDepartments);
        list.click(command.toUtf8().constData());
        // The text goes in through the accessibility interface and no key event is sent, so a
        // window that listened only to key presses would miss the change and store the old name.
        QAccessibleInterface* text = QAccessible::queryAccessibleInterface(list.text());
        QVERIFY(text && text->editableTextInterface());

        // The value route sets the whole text in one call. The editable-text route replaces a
        // range, which must run from 0 to the character count to cover the old name; after Add
        // that count is 0 and the call simply inserts.
        if (asValue)
            text->setText(QAccessible::Value, u"储蓄部"_s);
        else
            text->editableTextInterface()->replaceText(0, text->textInterface()->characterCount(),
                                                       u"储蓄部"_s);
        QCOMPARE(list.text()->text(), u"储蓄部"_s);
        list.click("cmdUpdate");

        QCOMPARE(list.rows(), stored);
        QVERIFY(list.app.messages.shown().empty());
    }

    void typingIntoAnEmptyListIsRefused() {
        OpenList list({});
        // One character is typed, so exactly one refusal is expected. No command is pressed first:
        // with neither a current row nor an Add there is nothing the text could belong to.
        QTest::keyClicks(list.text(), u"x"_s);
        QCOMPARE(list.app.messages.shown().size(), std::size_t(1));
        QCOMPARE(list.app.messages.last().title, u"Quorrin"_s);
        QCOMPARE(list.text()->text(), QString()); // nothing looks kept that is not
        QVERIFY(list.rows().isEmpty());
    }

    void deleteRow_data() {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<int>("moves");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("status");
        // After a delete the row that moved into the gap becomes current, so the first of three
        // stays "Record: 1" with the second name. With nothing behind it, the row before takes
        // over: deleting the third leads to "Record: 2". Without rows the status shows -1 and the
        // box is empty.
        QTest::newRow("the first of several")
            << ThreeDepartments << 0 << QStringList{u"信贷部"_s, u"会计部"_s} << u"信贷部"_s
            << u"Record: 1"_s;
        QTest::newRow("the last of several") << ThreeDepartments << 2 << QStringList{u"营业部"_s, u"信贷部"_s}
                                             << u"信贷部"_s << u"Record: 2"_s;
        QTest::newRow("the only row")
            << QStringList{u"营业部"_s} << 0 << QStringList{} << QString() << u"Record: -1"_s;
    }
    void deleteRow() {
        QFETCH(QStringList, before);
        QFETCH(int, moves);
        QFETCH(QStringList, after);
        QFETCH(QString, text);
        QFETCH(QString, status);
        OpenList list(before);
        list.moveNext(moves);

        list.click("cmdDelete");

        QCOMPARE(list.rows(), after);
        QCOMPARE(list.text()->text(), text);
        QCOMPARE(list.status(), status);
        QCOMPARE(list.grid()->model()->rowCount(), after.size());
        QVERIFY(list.app.messages.shown().empty());
        // Stepping back from a deleted last row is no user's bump against the end, so it must stay
        // silent.
        QCOMPARE(list.beeps.count(), 0);
    }

    void refusedUpdateKeepsTheChange_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("refusal");
        // The placeholders are filled with table and column in the row lambda below, so one text
        // serves both windows.
        const QString duplicate = u"表“%1”的字段“%2”中已有相同的值，不能重复。"_s;
        const QString empty = u"表“%1”的字段“%2”不能为空。"_s;
        for (const Instance& instance : {departments(), titles()}) {
            // Adds one case for the current window, with the table in its title so that the same
            // case is told apart between the two.
            const auto row = [&](const char* name, const char* command, const QString& typed,
                                 const QString& refusal) {
                QTest::addRow("%s %s", qUtf8Printable(instance.table), name)
                    << instance.table << QString::fromUtf8(command) << typed
                    << refusal.arg(instance.table, instance.column);
            };
            row("adding a duplicate", "cmdAdd", u"营业部"_s, duplicate);
            row("editing into a duplicate", "cmdEdit", u"营业部"_s, duplicate);
            row("adding a duplicate in other letter case", "cmdAdd", u"abc"_s, duplicate);
            row("adding nothing", "cmdAdd", QString(), empty);
            row("adding only spaces", "cmdAdd", u"   "_s, empty);
            row("editing into only spaces", "cmdEdit", u"  "_s, empty);
        }
    }
    void refusedUpdateKeepsTheChange() {
        QFETCH(QString, table);
        QFETCH(QString, command);
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        const bool adding = command == u"cmdAdd"_s;
        // The table refuses an empty name and a second one that differs only in letter case.
        OpenList list({u"营业部"_s, u"信贷部"_s, u"ABC"_s}, instanceNamed(table));
        // Moves to the second row, so that editing it into the first row's name collides with a
        // different row and not with itself.
        list.moveNext(1);

        list.click(command.toUtf8().constData());
        // For an empty name while adding there is nothing to type, because Add has already emptied
        // the box.
        if (!typed.isEmpty() || !adding)
            list.type(typed);
        list.click("cmdUpdate");

        QCOMPARE(list.app.messages.shown(),
                 (std::vector<Message>{{refusal, u"Quorrin"_s, MessageIcon::None, MessageButtons::Ok}}));
        // The refusal must leave the window in the state it was in, adding or editing, with Update
        // showing, navigation disabled and the rejected text still in the box.
        QCOMPARE(list.window->adding(), adding);
        QCOMPARE(list.window->editing(), !adding);
        QVERIFY(list.button("cmdUpdate")->isVisible());
        QVERIFY(!list.button("cmdNext")->isEnabled());
        QCOMPARE(list.text()->text(), typed);
        QCOMPARE(list.rows(), (QStringList{u"营业部"_s, u"信贷部"_s, u"ABC"_s}));

        // The change is still pending: corrected, it is stored.
        list.type(u"储蓄部"_s);
        list.click("cmdUpdate");
        // The count covers the whole test, so it is still one only if the second Update was
        // accepted without another message.
        QCOMPARE(list.app.messages.shown().size(), std::size_t(1));
        // A corrected Add becomes a fourth row, while a corrected edit replaces the second row in
        // place.
        const QStringList stored = adding ? QStringList{u"营业部"_s, u"信贷部"_s, u"ABC"_s, u"储蓄部"_s}
                                          : QStringList{u"营业部"_s, u"储蓄部"_s, u"ABC"_s};
        QCOMPARE(list.rows(), stored);
        QVERIFY(list.browsing());
    }

    // While adding or editing, 更新 is the default button: Enter in the name box stores it. While
    // browsing, Enter does nothing.
    void enterPressesUpdateWhileChanging_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("adding") << u"cmdAdd"_s << QStringList{u"营业部"_s, u"储蓄部"_s};
        QTest::newRow("editing") << u"cmdEdit"_s << QStringList{u"储蓄部"_s};
        // An empty command presses no button and types nothing, so Enter is sent to an untouched
        // row.
        QTest::newRow("browsing") << QString() << QStringList{u"营业部"_s};
    }
    void enterPressesUpdateWhileChanging() {
        QFETCH(QString, command);
        QFETCH(QStringList, stored);
        OpenList list({u"营业部"_s});
        if (!command.isEmpty())
            list.click(command.toUtf8().constData());
        QVERIFY(list.focusText());
        if (!command.isEmpty())
            list.type(u"储蓄部"_s);
        QTest::keyClick(list.text(), Qt::Key_Return);
        // In every case the window ends in browsing, either because Enter pressed Update or
        // because it was never left.
        QVERIFY(list.browsing());
        QCOMPARE(list.rows(), stored);
        QVERIFY(list.app.messages.shown().empty());
    }

    // An access key whose button is hidden or disabled is swallowed, never typed into the name.
    void accessKeysOfHiddenButtonsAreNotTyped() {
        OpenList list({u"营业部"_s});
        QVERIFY(list.focusText());
        // An access key presses its button as a click that shows: it lands a moment later.
        QTest::keyClick(list.text(), Qt::Key_E, Qt::AltModifier); // 编辑
        QTRY_VERIFY(list.window->editing());
        // Puts the cursor at the end and drops any selection, so a letter wrongly typed would show
        // as an addition to the name.
        QTest::keyClick(list.text(), Qt::Key_End);
        // The first four belong to Delete, Add, Edit and Refresh; Q belongs to none of the
        // captions, so an unused access key must not be typed either.
        for (const Qt::Key hidden : {Qt::Key_D, Qt::Key_A, Qt::Key_E, Qt::Key_R, Qt::Key_Q})
            QTest::keyClick(list.text(), hidden, Qt::AltModifier);
        QCOMPARE(list.text()->text(), u"营业部"_s);
        QTest::keyClick(list.text(), Qt::Key_U, Qt::AltModifier); // 更新
        QTRY_VERIFY(list.browsing());
        // Update without a change stores the row as it was and returns to browsing.
        QCOMPARE(list.rows(), QStringList{u"营业部"_s});
        QVERIFY(list.app.messages.shown().empty());
    }

    // After 添加 (or 编辑) the name box has the focus, so what is typed next is the name.
    void theNameBoxHasTheFocusAfterAddAndEdit_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("byAccessKey");
        QTest::newRow("添加 clicked") << u"cmdAdd"_s << false;
        QTest::newRow("添加 by Alt+A") << u"cmdAdd"_s << true;
        QTest::newRow("编辑 clicked") << u"cmdEdit"_s << false;
        QTest::newRow("编辑 by Alt+E") << u"cmdEdit"_s << true;
    }
    void theNameBoxHasTheFocusAfterAddAndEdit() {
        QFETCH(QString, command);
        QFETCH(bool, byAccessKey);
        OpenList list({u"营业部"_s});
        QVERIFY(list.focusText());
        QPushButton* button = list.button(command.toUtf8().constData());
        // Takes the focus out of the name box first, so finding it there afterwards shows that the
        // command moved it.
        button->setFocus();
        if (byAccessKey)
            QTest::keyClick(button, command == u"cmdAdd"_s ? Qt::Key_A : Qt::Key_E, Qt::AltModifier);
        else
            QTest::mouseClick(button, Qt::LeftButton);
        // Waits for the focus, since the click made by an access key comes later than the key
        // itself.
        QTRY_COMPARE(QApplication::focusWidget(), list.text());
        // Edit keeps the old name in the box, so it is selected for the typed one to replace it;
        // after Add the box is empty.
        if (command == u"cmdEdit"_s)
            list.text()->selectAll();
        typeText(QApplication::focusWidget(), u"储蓄部"_s);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_U, Qt::AltModifier);
        QTRY_VERIFY(list.browsing());
        QCOMPARE(list.rows(),
                 command == u"cmdAdd"_s ? (QStringList{u"营业部"_s, u"储蓄部"_s}) : QStringList{u"储蓄部"_s});
    }

    void navigation_data() {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<int>("moves");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("beeps");
        QTest::addColumn<int>("messages");
        QTest::newRow("next from the first")
            << ThreeDepartments << 0 << u"cmdNext"_s << u"Record: 2"_s << 0 << 0;
        // At either end the row stays current and the step answers with one beep. From the third
        // of three rows, Next leaves "Record: 3".
        QTest::newRow("next on the last")
            << ThreeDepartments << 2 << u"cmdNext"_s << u"Record: 3"_s << 1 << 0;
        QTest::newRow("previous on the first")
            << ThreeDepartments << 0 << u"cmdPrevious"_s << u"Record: 1"_s << 1 << 0;
        QTest::newRow("previous from the last")
            << ThreeDepartments << 2 << u"cmdPrevious"_s << u"Record: 2"_s << 0 << 0;
        QTest::newRow("last") << ThreeDepartments << 0 << u"cmdLast"_s << u"Record: 3"_s << 0 << 0;
        QTest::newRow("first") << ThreeDepartments << 2 << u"cmdFirst"_s << u"Record: 1"_s << 0 << 0;
        // Without rows, Next and Previous say so in the status, with neither beep nor message,
        // while First and Last also show one message each.
        QTest::newRow("next on an empty list")
            << QStringList{} << 0 << u"cmdNext"_s << u"没有记录"_s << 0 << 0;
        QTest::newRow("previous on an empty list")
            << QStringList{} << 0 << u"cmdPrevious"_s << u"没有记录"_s << 0 << 0;
        QTest::newRow("first on an empty list")
            << QStringList{} << 0 << u"cmdFirst"_s << u"没有记录"_s << 0 << 1;
        QTest::newRow("last on an empty list")
            << QStringList{} << 0 << u"cmdLast"_s << u"没有记录"_s << 0 << 1;
    }
    void navigation() {
        QFETCH(QStringList, before);
        QFETCH(int, moves);
        QFETCH(QString, button);
        QFETCH(QString, status);
        QFETCH(int, beeps);
        QFETCH(int, messages);
        OpenList list(before);
        list.moveNext(moves);

        list.click(button.toUtf8().constData());

        QCOMPARE(list.status(), status);
        QCOMPARE(list.beeps.count(), beeps);
        QCOMPARE(int(list.app.messages.shown().size()), messages);
        // Takes the part after the first space as a number counted from one: "Record: 2" gives row
        // 1. The text for an empty list has no space, so the part is empty, toInt() gives 0 and
        // the row becomes -1, which skips the checks below.
        const int row = status.section(u' ', 1).toInt() - 1;
        if (row >= 0) {
            QCOMPARE(list.text()->text(), ThreeDepartments.at(row));
            QCOMPARE(list.grid()->currentIndex().row(), row);
        }
    }

    void keyTable_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<int>("row"); // where the keys lead from the third of five; -1: the window closes
        const Qt::KeyboardModifiers none;
        const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
        const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
        QTest::newRow("Down") << int(Qt::Key_Down) << none << 3;
        QTest::newRow("PageDown") << int(Qt::Key_PageDown) << none << 3;
        QTest::newRow("Ctrl+Down") << int(Qt::Key_Down) << ctrl << 4;
        QTest::newRow("Ctrl+PageDown") << int(Qt::Key_PageDown) << ctrl << 4;
        // Ctrl jumps to the end of the list only when it is the sole modifier. With Shift or Alt
        // held as well, the key moves a single row, from index 2 to 3 and not to 4.
        QTest::newRow("Ctrl+Shift+Down") << int(Qt::Key_Down) << ctrlShift << 3;
        QTest::newRow("Ctrl+Alt+Down") << int(Qt::Key_Down) << (ctrl | Qt::AltModifier) << 3;
        QTest::newRow("Up") << int(Qt::Key_Up) << none << 1;
        QTest::newRow("PageUp") << int(Qt::Key_PageUp) << none << 1;
        QTest::newRow("Ctrl+Up") << int(Qt::Key_Up) << ctrl << 0;
        QTest::newRow("Ctrl+PageUp") << int(Qt::Key_PageUp) << ctrl << 0;
        QTest::newRow("Ctrl+Shift+Up") << int(Qt::Key_Up) << ctrlShift << 1;
        QTest::newRow("Home") << int(Qt::Key_Home) << none << 0;
        QTest::newRow("End") << int(Qt::Key_End) << none << 4;
        QTest::newRow("F5 does nothing") << int(Qt::Key_F5) << none << 2;
        QTest::newRow("Esc") << int(Qt::Key_Escape) << none << -1;
    }
    void keyTable() {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(int, row);
        const QStringList five = ThreeDepartments + QStringList{u"储蓄部"_s, u"国际部"_s};
        OpenList list(five);
        // Starting in the middle of five keeps one step and a jump to the end apart in both
        // directions: 3 against 4 and 1 against 0.
        list.moveNext(2);
        QVERIFY(list.focusText());

        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);

        // Only Escape has the row -1, so this checks both that Escape closes the window and that
        // no other key does.
        QCOMPARE(list.window->isLoaded(), row >= 0);
        if (row >= 0) {
            QCOMPARE(list.status(), u"Record: %1"_s.arg(row + 1));
            QCOMPARE(list.text()->text(), five.at(row));
        }
    }

    void keysOnTheGrid() {
        OpenList list(ThreeDepartments);
        list.app.mdiArea().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&list.app.mdiArea()));
        list.grid()->setFocus();
        QCOMPARE(QApplication::focusWidget(), list.grid());

        // A single Down must move exactly one row even though the grid has the focus and could
        // also handle the key itself.
        QTest::keyClick(list.grid(), Qt::Key_Down);
        QCOMPARE(list.status(), u"Record: 2"_s);
        QCOMPARE(list.grid()->currentIndex().row(), 1);

        QTest::keyClick(list.grid(), Qt::Key_Tab); // leaves the grid
        // Tab goes on to the next control and does not step through cells, so grid row and status
        // stay as they were.
        QCOMPARE(QApplication::focusWidget(), list.button("cmdAdd"));
        QCOMPARE(list.grid()->currentIndex().row(), 1);
        QCOMPARE(list.status(), u"Record: 2"_s);
    }

    void keysIgnoredWhileChanging_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("adding") << u"cmdAdd"_s;
        QTest::newRow("editing") << u"cmdEdit"_s;
    }
    void keysIgnoredWhileChanging() {
        QFETCH(QString, command);
        OpenList list(ThreeDepartments);
        list.click(command.toUtf8().constData());
        // The status shows the adding or editing text at this point, and a move to another row
        // would overwrite it.
        const QString status = list.status();
        QVERIFY(list.focusText());

        // While browsing, Escape closes the window and Ctrl+Down jumps to the last row. Either
        // would abandon the pending change, so both must do nothing here.
        QTest::keyClick(list.text(), Qt::Key_Escape);
        QTest::keyClick(list.text(), Qt::Key_Down, Qt::ControlModifier);

        QVERIFY(list.window->isLoaded());
        QCOMPARE(list.status(), status);
    }

    void accessKeysDriveTheWindow() {
        OpenList list({u"营业部"_s});
        QVERIFY(list.focusText());
        // An access key presses its button as a click that shows: it lands a moment later.
        QTest::keyClick(list.text(), Qt::Key_A, Qt::AltModifier);
        QTRY_VERIFY(list.window->adding());
        // Types into whatever has the focus, so the test depends on Add having put it in the name
        // box.
        typeText(QApplication::focusWidget(), u"储蓄部"_s);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_U, Qt::AltModifier);
        QTRY_COMPARE(list.rows(), (QStringList{u"营业部"_s, u"储蓄部"_s}));
        // 关闭 and 取消 share C; only the visible one answers.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::AltModifier);
        QTRY_VERIFY(!list.window->isLoaded());
    }

    // The list follows the table's current row in the table's order: a header click does not sort it.
    void headerClickKeepsTheTableOrder() {
        OpenList list(ThreeDepartments);
        list.window->subWindow()->resize(600, 400);
        // Lets the pending events run, so the new size has reached the grid before its header is
        // clicked.
        QTest::qWait(0);
        quorrin::test::clickHeader(*list.grid(), 0);
        QStringList shown;
        for (int row = 0; row < list.grid()->model()->rowCount(); ++row)
            shown << list.grid()->model()->index(row, 0).data().toString();
        // An ascending sort by code point would reverse these three names, so the unchanged order
        // shows that the click sorted nothing.
        QCOMPARE(shown, ThreeDepartments);
        QCOMPARE(list.status(), u"Record: 1"_s);
    }

    void gridSelectionMakesTheRowCurrent() {
        OpenList list(ThreeDepartments);
        list.window->subWindow()->resize(600, 400);
        QTest::qWait(0);
        list.type(u"国际部"_s); // pending on the first row

        const QRect cell = list.grid()->visualRect(list.grid()->model()->index(2, 0));
        // The click goes to the middle of the cell in viewport coordinates, so it needs the cell
        // to lie fully inside the viewport.
        QVERIFY(list.grid()->viewport()->rect().contains(cell));
        QTest::mouseClick(list.grid()->viewport(), Qt::LeftButton, {}, cell.center());

        QCOMPARE(list.status(), u"Record: 3"_s);
        QCOMPARE(list.text()->text(), u"会计部"_s);
        // Choosing another row in the grid stores the pending text into the row being left, as
        // Next does: the first department is renamed, the clicked one is untouched.
        QCOMPARE(list.rows(), (QStringList{u"国际部"_s, u"信贷部"_s, u"会计部"_s}));
    }

    void refreshShowsRowsChangedElsewhere() {
        OpenList list({u"营业部"_s, u"信贷部"_s});
        // One row goes and one comes, so the count is two before and after; only the names tell
        // whether the window has read the table again.
        list.app.db.exec(
            u"DELETE FROM 部门管理 WHERE 部门名称 = '营业部'; INSERT INTO 部门管理 VALUES ('会计部')"_s);
        // Until Refresh the window goes on showing the rows it loaded, even the one that has been
        // deleted.
        QCOMPARE(list.grid()->model()->rowCount(), 2);
        QCOMPARE(list.text()->text(), u"营业部"_s);

        list.click("cmdRefresh");

        QCOMPARE(list.grid()->model()->rowCount(), 2);
        QCOMPARE(list.grid()->model()->index(0, 0).data().toString(), u"信贷部"_s);
        QCOMPARE(list.grid()->model()->index(1, 0).data().toString(), u"会计部"_s);
        // Refresh starts over at the first row, which is now the former second one.
        QCOMPARE(list.grid()->currentIndex().row(), 0);
        QCOMPARE(list.text()->text(), u"信贷部"_s);
        QCOMPARE(list.status(), u"Record: 1"_s);
    }

    void reopeningKeepsTheFlags() {
        OpenList list(ThreeDepartments);
        list.moveNext(1);
        list.click("cmdAdd");
        // Closes in the middle of an Add, with neither Update nor Cancel pressed, so the adding
        // flag is still set when the window goes.
        list.window->subWindow()->close(); // the close box
        QVERIFY(!list.window->isLoaded());

        // The row is inserted while the window is closed, so a count of four after reopening shows
        // that the rows were loaded anew: three from the start and this one.
        list.app.db.exec(u"INSERT INTO 部门管理 VALUES ('国际部')"_s);
        list.window->showIn(list.app.mdiArea());
        QVERIFY(list.window->adding());
        QVERIFY(list.button("cmdCancel")->isVisible());
        QCOMPARE(list.grid()->model()->rowCount(), 4); // the table was opened again

        // The remembered position also survives closing: Add was pressed on the second row, and
        // Cancel leads there and not to the first row, where a fresh window opens.
        list.click("cmdCancel"); // back to the row of the last Add
        QCOMPARE(list.text()->text(), u"信贷部"_s);
        QCOMPARE(list.status(), u"Record: 2"_s);
        QVERIFY(list.browsing());
    }

    void updateAfterReopeningWhileAddingAddsARow() {
        OpenList list(ThreeDepartments);
        list.click("cmdAdd");
        list.window->subWindow()->close();
        list.window->showIn(list.app.mdiArea());
        // The reopened window is still adding, so Add is not pressed again; the name typed now
        // must become a fourth row and not overwrite the first.
        QCOMPARE(list.status(), u"添加记录"_s);
        typeText(list.text(), u"国际部"_s);
        list.click("cmdUpdate");
        QCOMPARE(tableRows(list.app, departments()),
                 (QStringList{u"营业部"_s, u"信贷部"_s, u"会计部"_s, u"国际部"_s}));
        QVERIFY(list.browsing());
    }

    void theTwoInstancesAreIndependent() {
        OpenList list({u"营业部"_s});
        // The second table has to be filled before its window opens, as the window loads its rows
        // when shown.
        insertRows(list.app, titles(), {u"柜员"_s, u"主任"_s});
        ListWindow* other = list.open(titles());

        // From here the first window stays in an Add while the other moves, edits and stores. Each
        // check on one window looks for traces left by the other.
        list.click("cmdAdd");
        QVERIFY(!other->adding());
        child<QPushButton>(other, "cmdNext")->click();
        QCOMPARE(child<QLabel>(other, "lblStatus")->text(), u"Record: 2"_s);
        QCOMPARE(list.status(), u"添加记录"_s);
        // The other window moved from its first to its second row, so no end of a list was hit.
        QCOMPARE(list.beeps.count(), 0);

        child<QPushButton>(other, "cmdEdit")->click();
        QLineEdit* title = child<QLineEdit>(other, "txtFields(0)");
        title->selectAll();
        typeText(title, u"行长"_s);
        child<QPushButton>(other, "cmdUpdate")->click();
        QCOMPARE(tableRows(list.app, titles()), (QStringList{u"柜员"_s, u"行长"_s}));
        // Storing in the other window neither ended this Add nor wrote anything into the
        // department table.
        QVERIFY(list.window->adding());
        QCOMPARE(list.rows(), QStringList{u"营业部"_s});
    }

    void layoutFollowsTheWindow() {
        using namespace quorrin::app;
        OpenList list({});
        ListWindow* window = list.window;
        auto* grid = list.grid();
        auto* status = child<QLabel>(window, "lblStatus");
        auto* buttons = child<QWidget>(window, "picButtons");
        auto* navigation = child<QWidget>(window, "picStatBox");

        // Two sizes, the larger first, show that the layout is worked out anew each time and can
        // shrink as well as grow.
        for (const QSize frame : {QSize(700, 450), QSize(500, 300)}) {
            list.window->subWindow()->resize(frame);
            QTest::qWait(0);
            const int clientHeight = pixelsToTwipsY(window->height());
            QCOMPARE(grid->width(), window->width());
            // The grid gets what is left of the client height after 380 + 30 + 300 + 300 = 1010
            // twips. The subtraction is done in twips and only the result is turned into pixels,
            // so rounding happens once.
            QCOMPARE(grid->height(), twipsToPixelsY(clientHeight - 380 - 30 - 300 - 300));
            QCOMPARE(status->width(),
                     twipsToPixelsX(pixelsToTwipsX(list.window->subWindow()->width()) - 1500));
            // Reads the label's width back from pixels, so the button positions build on the
            // rounded width and not on the twips it came from.
            const int nextLeft = pixelsToTwipsX(status->width()) + 700;
            QCOMPARE(child<QWidget>(window, "cmdNext")->x(), twipsToPixelsX(nextLeft));
            QCOMPARE(child<QWidget>(window, "cmdLast")->x(), twipsToPixelsX(nextLeft + 340));
            QCOMPARE(navigation->geometry(),
                     QRect(0, window->height() - twipsToPixelsY(300), window->width(), twipsToPixelsY(300)));
            // QRect::bottom() is the last row inside the rectangle, so adding one gives the first
            // row below it. The button strip must end exactly where the navigation strip begins.
            QCOMPARE(buttons->geometry().bottom() + 1, navigation->y());
        }

        // Too small for the grid: its height stays as it was, the other assignments still run.
        const int gridHeight = grid->height();
        list.window->subWindow()->resize(450, 80);
        QTest::qWait(0);
        // Makes sure the frame really is too small: below the same 1010 twips the grid's height
        // would come out negative.
        QVERIFY(pixelsToTwipsY(window->height()) < 380 + 30 + 600);
        QCOMPARE(grid->height(), gridHeight);
        QCOMPARE(grid->width(), window->width());
        QCOMPARE(status->width(), twipsToPixelsX(pixelsToTwipsX(list.window->subWindow()->width()) - 1500));
    }

    void tableThatCannotBeOpened() {
        // The table is dropped before the window opens. No names are given, since inserting them
        // would already fail.
        OpenList list({}, departments(), u"DROP TABLE 部门管理"_s);
        QCOMPARE(list.app.messages.shown().size(), std::size_t(1));
        // Failing to load costs one message, but the window still opens, with an empty grid.
        QVERIFY(list.window->isLoaded());
        QVERIFY(list.window->subWindow()->isVisible());
        QCOMPARE(list.grid()->model()->rowCount(), 0);

        list.click("cmdAdd");
        // Add without a table brings a second message and must not enter the adding state, or the
        // window would be left with only Update and Cancel.
        QCOMPARE(list.app.messages.shown().size(), std::size_t(2));
        QVERIFY(list.browsing());
        list.click("cmdClose");
        QVERIFY(!list.window->isLoaded());
    }

    void unloadRestoresTheMousePointer() {
        OpenList list({});
        // Override cursors form a stack, so two are set to tell restoring all of them from
        // restoring just the top one.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QApplication::setOverrideCursor(Qt::BusyCursor);
        list.click("cmdClose");
        QVERIFY(!list.window->isLoaded());
        // overrideCursor() is null only when the stack is empty, so this fails if even one cursor
        // is left.
        QVERIFY(!QApplication::overrideCursor());
    }
};

// The test class is known only in this source file, so callers get it as a QObject; its virtual
// destructor lets them delete it through that type.
std::unique_ptr<QObject> makeListWindowTest() {
    return std::make_unique<ListWindowTest>();
}

#include "ListWindowTest.moc"
