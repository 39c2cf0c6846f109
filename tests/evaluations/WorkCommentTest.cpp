// The evaluation entry window on real widgets, against a real database file.

#include "AppFixture.h"
#include "ButtonPlaces.h"
#include "ChildControl.h"
#include "ComboTyping.h"
#include "WindowFrame.h"
#include "WriteLock.h"
#include "data/Connection.h"
#include "evaluations/FrmWorkComment.h"
#include "kit/database/Database.h"
#include "kit/services/MessageBox.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;
using quorrin::app::Border;
using quorrin::app::ControlBox;
using quorrin::app::Message;
using quorrin::app::MessageAnswer;
using quorrin::app::MessageButtons;
using quorrin::app::MessageIcon;
using quorrin::evaluations::FrmWorkComment;
using quorrin::test::AppFixture;
using quorrin::test::checkWindowFrame;
using quorrin::test::child;
using quorrin::test::Leave;
using quorrin::test::shownButtonPlaces;
using quorrin::test::sqlQuoted;

namespace {

// The position is the group number: entries 0 to 3 belong to Frame1(0) to Frame1(3), to the four
// entries of Evaluation::ratings and to columns 4 to 7 of a stored row. holder() indexes this list
// and tabOrder() appends it as it stands, so a changed order breaks both.
const QStringList kHolders{u"TxtWork"_s, u"TxtWorkremark"_s, u"TxtMien"_s, u"TxtMienremark"_s};

// Midnight of the current day in the text form the table uses. DTPDate gives the same text through
// shownForm(), so this one value serves for the blank form as well as for a newly stored row.
QString today() {
    return QDate::currentDate().toString(u"yyyy-MM-dd"_s) + u" 00:00:00"_s;
}

// A stored evaluation; its star level and score are not read by the window.
struct Evaluation {
    // The defaults let a case name just the fields it is about. Designated initializers must
    // follow the declaration order, so moving a member here breaks initializers such as {.code,
    // .date, .remarks}.
    QString code = {};
    QString name = u"张三"_s;
    QString department = u"营业部"_s;
    QString date = u"2024-03-05 00:00:00"_s;
    // One entry for each option group, in the order of kHolders. The defaults correspond to
    // options 0, 7, 8 and 12.
    QStringList ratings{u"非常满意"_s, u"在岗"_s, u"优"_s, u"掌握"_s};
    QString remarks = {};

    // The INSERT names no columns, so the values must follow the table's own order: four
    // identifying fields, four ratings, remarks, star level, score. A ratings list of another
    // length would give the wrong number of values. Star level and score are the same for every
    // row, whatever its ratings, so a test that checks them has to save through the window first.
    QString insertSql() const {
        QStringList values{sqlQuoted(code), sqlQuoted(name), sqlQuoted(department), sqlQuoted(date)};
        for (const QString& rating : ratings)
            values << sqlQuoted(rating);
        values << sqlQuoted(remarks) << u"'四级'"_s << u"16"_s;
        return u"INSERT INTO 员工评价 VALUES (%1);"_s.arg(values.join(u", "_s));
    }
    // What the form shows of it: code, name, department, date, the four holders, the remarks.
    QStringList shown() const {
        // These nine entries stand in the same order as those of shownForm() and blankForm(),
        // which makes the three lists directly comparable.
        return QStringList{code, name, department, date} + ratings + QStringList{remarks};
    }
};

// The statement ends with a semicolon, so several results can be joined with + and run in one
// exec(). The three-argument arg() fills its places in one pass, so a % sign inside a value is not
// taken for another place.
QString insertEmployee(const QString& code, const QString& name, const QString& department) {
    return u"INSERT INTO 员工档案 (员工编号, 员工姓名, 性别, 婚姻状况, 所在部门, 职称) VALUES (%1, %2, '男', '未婚', %3, '柜员');"_s
        .arg(sqlQuoted(code), sqlQuoted(name), sqlQuoted(department));
}

// What the form shows for an empty table and right after 添加. The date is the one entry that is not
// blank.
QStringList blankForm() {
    return {QString(), QString(), QString(), today(), {}, {}, {}, {}, {}};
}

// ---- Reading the window --------------------------------------------------------------------------

QComboBox* codeBox(const QWidget* window) {
    return child<QComboBox>(window, "CmbCode");
}
QPlainTextEdit* holder(const QWidget* window, int group) {
    return child<QPlainTextEdit>(window, kHolders.at(group).toUtf8().constData());
}
// The indexes run through all the groups without starting again: 0 is 非常满意, 4 the hidden empty
// attendance, 6 不在岗, 7 在岗, 8 优, 9 良, 12 掌握 and 15 不熟练.
QRadioButton* option(const QWidget* window, int index) {
    return child<QRadioButton>(window, u"Option1(%1)"_s.arg(index).toUtf8().constData());
}
QPushButton* button(const QWidget* window, const char* name) {
    return child<QPushButton>(window, name);
}

// The date is read with its time of day, although the widget is a date field, so that load() can
// tell whether a stored 14:30:00 was kept. Tests also address entries by position: 4 to 7 are the
// holders and 8 the remarks.
QStringList shownForm(const QWidget* window) {
    QStringList form{codeBox(window)->currentText(), child<QLineEdit>(window, "TxtName")->text(),
                     child<QLineEdit>(window, "TxtBranch")->text(),
                     child<QDateEdit>(window, "DTPDate")->dateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s)};
    for (int group = 0; group < 4; ++group)
        form << holder(window, group)->toPlainText();
    form << child<QPlainTextEdit>(window, "TxtBeiZhu")->toPlainText();
    return form;
}

// The result is in ascending order and includes the hidden options 4, 5 and 15, which a stored row
// can select.
QList<int> checkedOptions(const QWidget* window) {
    QList<int> checked;
    for (int index = 0; index < 16; ++index)
        if (option(window, index)->isChecked())
            checked << index;
    return checked;
}

// "browsing" or "editing" (adding looks the same), from the buttons and the editable fields together.
QString stateOf(const QWidget* window) {
    QList<QWidget*> fields{codeBox(window), child<QDateEdit>(window, "DTPDate"),
                           child<QPlainTextEdit>(window, "TxtBeiZhu")};
    for (int group = 0; group < 4; ++group)
        fields << holder(window, group);
    // True only if every field agrees with the expected state, so a single field left behind makes
    // both enabled(true) and enabled(false) false and leads to "mixed".
    const auto enabled = [&](bool expected) {
        return std::all_of(fields.begin(), fields.end(),
                           [&](QWidget* field) { return field->isEnabled() == expected; });
    };
    // isHidden() reports a button's own hidden state, while isVisible() would also be false
    // whenever a parent is not on screen.
    const bool saveShown = !button(window, "CmdSave")->isHidden();
    const bool othersShown = !button(window, "CmdAdd")->isHidden() &&
                             !button(window, "CmdEdit")->isHidden() &&
                             !button(window, "CmdDel")->isHidden() && !button(window, "CmdMove")->isHidden();
    const bool returnEnabled = button(window, "CmdRetrun")->isEnabled();
    if (!saveShown && othersShown && returnEnabled && enabled(false))
        return u"browsing"_s;
    if (saveShown && !othersShown && !returnEnabled && enabled(true))
        return u"editing"_s;
    // No test expects this value. It makes a half-switched window fail the comparison with a word
    // that says why.
    return u"mixed"_s;
}

// ---- Acting as the user --------------------------------------------------------------------------

void click(QWidget* window, const char* buttonName) {
    button(window, buttonName)->click();
}

void clickOptions(QWidget* window, const QList<int>& indexes) {
    for (int index : indexes)
        option(window, index)->click();
}

// Replaces the code by typing, as the user does; every keystroke runs the lookup.
void typeCode(QWidget* window, const QString& code) {
    QLineEdit* edit = codeBox(window)->lineEdit();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, code);
}

void chooseCode(QWidget* window, const QString& code) {
    QComboBox* box = codeBox(window);
    // findText() compares the whole text with its letter case, so "e001" would not find "E001". A
    // failing QVERIFY2 returns from this helper alone: the calling test is marked as failed but
    // continues.
    const int index = box->findText(code);
    QVERIFY2(index >= 0, qPrintable(code));
    box->setCurrentIndex(index);
}

// Chinese text arrives from the input method, committed as a whole.
void typeRemarks(QWidget* window, const QString& text) {
    // The text goes in at the caret and replaces nothing unselected. Rows used with this helper
    // have empty remarks, so the stored remarks equal the text given here. sendEvent() delivers at
    // once, so the text is there when the helper returns.
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(child<QPlainTextEdit>(window, "TxtBeiZhu"), &commit);
}

// ---- Holding the database ----------------------------------------------------------------------

// DbConn waits only briefly for a lock, so that a locked database fails at once; the next fixture opens it
// with the usual timeout again.
class ShortBusyTimeout {
public:
    // The new timeout is set between close() and open(). Closing also ends the recordsets on the
    // connection, so this object has to be created before the window under test is opened.
    ShortBusyTimeout() {
        const auto& connection = quorrin::app::DbConn();
        connection->close();
        connection->setBusyTimeout(100);
        connection->open();
    }
    // This puts back the value without reopening the connection.
    ~ShortBusyTimeout() {
        quorrin::app::DbConn()->setBusyTimeout(quorrin::data::Connection::DefaultBusyTimeoutMs);
    }
    // A copy's destructor would put the usual value back while the original is still in use.
    ShortBusyTimeout(const ShortBusyTimeout&) = delete;
    ShortBusyTimeout& operator=(const ShortBusyTimeout&) = delete;
};

// What the backup does to DbConn: closed, and with it every recordset on it, then opened again.
void runBackup() {
    quorrin::app::DbConn()->close();
    quorrin::app::DbConn()->open();
}

// The fields are text, title, icon and buttons. Tests compare whole messages, so a changed title
// or icon fails just as a changed text does.
Message saved() {
    return {u"数据已保存"_s, u"保存成功"_s, MessageIcon::None, MessageButtons::Ok};
}
Message deleteQuestion() {
    return {u"确定要删除吗？"_s, u"删除信息"_s, MessageIcon::Information, MessageButtons::YesNo};
}
// The text is the same for each command; the title tells which one found the table empty, 移动记录 for
// moving or 删除记录 for deleting.
Message noRecords(const QString& title) {
    return {u"当前没有任何记录"_s, title, MessageIcon::None, MessageButtons::Ok};
}

} // namespace

// These let QtTest carry the types through addColumn() and QFETCH. The macro has to stand outside
// any namespace and after the complete type, which is why it follows the unnamed namespace.
Q_DECLARE_METATYPE(Evaluation)
Q_DECLARE_METATYPE(quorrin::app::Message)
Q_DECLARE_METATYPE(quorrin::app::MessageAnswer)

class WorkCommentTest : public QObject {
    Q_OBJECT

private:
    // Holds the database, the MDI area and the recorded messages of the current run. init() also
    // runs before each data row, so each row starts with fresh ones.
    std::unique_ptr<AppFixture> app_;

    // The window is owned by the MDI area, which the fixture deletes.
    FrmWorkComment* openWindow() {
        // Callers must not delete the window. CmdRetrun unloads it but leaves the object alive,
        // and two tests rely on this when they call showIn() on the same pointer again.
        auto* window = new FrmWorkComment;
        window->showIn(app_->mdiArea());
        return window;
    }
    // Rows go in through the fixture's own connection rather than through DbConn, which the window
    // uses. In a fresh table the first row gets rowid 1, the next 2, and chosenRecordIsShown()
    // counts on that.
    void arrange(const QList<Evaluation>& evaluations) {
        for (const Evaluation& evaluation : evaluations)
            app_->db.exec(evaluation.insertSql());
    }
    // The lookup and the code list work on these two records of 员工档案. They are separate from the
    // evaluations, whose codes in most tests are plain letters.
    void arrangeEmployees() {
        app_->db.exec(insertEmployee(u"E001"_s, u"张三"_s, u"营业部"_s) +
                      insertEmployee(u"E002"_s, u"李四"_s, u"信贷部"_s));
    }
    // Each stored row as code|remarks, in the table's order.
    QStringList storedCodesAndRemarks() const {
        QStringList rows;
        for (const QStringList& row :
             app_->db.rows(u"SELECT 员工编号, 其它备注 FROM 员工评价 ORDER BY rowid"_s))
            rows << row.join(u'|');
        return rows;
    }
    // The highest rowid is the row inserted last, or the edited one if the table has a single row.
    // The columns are code, name, department and date (0 to 3), ratings (4 to 7), remarks (8),
    // star level (9) and score (10). An empty table gives an empty list, so a comparison with it
    // fails in the ordinary way.
    QStringList lastStoredRow() const {
        const auto rows = app_->db.rows(
            u"SELECT %1 FROM 员工评价 ORDER BY rowid DESC LIMIT 1"_s.arg(app_->db.columnsOf(u"员工评价"_s)));
        return rows.empty() ? QStringList() : rows.front();
    }
    // Copied into a QList so that QCOMPARE can set it against an expected QList, checking number,
    // order and content of the messages together.
    QList<Message> messagesShown() const {
        const auto& shown = app_->messages.shown();
        return QList<Message>(shown.begin(), shown.end());
    }

private slots:
    void init() { app_ = std::make_unique<AppFixture>(); }
    void cleanup() { app_.reset(); }

    // ---- The window and its controls ----

    void windowFrameAndPlace() {
        FrmWorkComment* window = openWindow();
        // The expected position is a function because it depends on the main window's size: a
        // width of 20000 would put the left edge at 4000, with the top always at 200.
        checkWindowFrame(*window,
                         {u"员工评价"_s, {7215, 5460}, Border::Fixed, ControlBox::Hidden, [](QSizeF main) {
                              return QPointF(main.width() / 5, 200);
                          }});
    }

    // 保存 stands where 移动 stood and the row does not move, while adding or editing and after.
    void saveTakesThePlaceOfMove_data() {
        QTest::addColumn<QByteArray>("command");
        QTest::newRow("adding") << QByteArray("CmdAdd");
        QTest::newRow("editing") << QByteArray("CmdEdit");
    }
    void saveTakesThePlaceOfMove() {
        QFETCH(QByteArray, command);
        arrange({Evaluation{.code = u"A"_s}});
        FrmWorkComment* window = openWindow();
        const QMap<QString, QRect> browsing = shownButtonPlaces(window);
        // A QMap keeps its keys sorted, so the expected names are in alphabetical order and not in
        // the order on screen. CmdSave is missing because hidden buttons are not among the shown
        // places.
        QCOMPARE(browsing.keys(),
                 (QStringList{u"CmdAdd"_s, u"CmdDel"_s, u"CmdEdit"_s, u"CmdMove"_s, u"CmdRetrun"_s}));

        click(window, command.constData());
        const QMap<QString, QRect> editing = shownButtonPlaces(window);
        QCOMPARE(editing.keys(), (QStringList{u"CmdRetrun"_s, u"CmdSave"_s}));
        QCOMPARE(editing.value(u"CmdSave"_s), browsing.value(u"CmdMove"_s));
        QCOMPARE(editing.value(u"CmdRetrun"_s), browsing.value(u"CmdRetrun"_s));

        // A code is needed here for the adding case, since a blank one is refused and the window
        // would stay in its editing state. In the editing case this changes A to B.
        typeCode(window, u"B"_s);
        click(window, "CmdSave");
        QCOMPARE(messagesShown(), QList<Message>{saved()});
        // Comparing the whole map checks both which buttons are back and that each has its old
        // rectangle.
        QCOMPARE(shownButtonPlaces(window), browsing);
    }

    void controlsLieInTheirPlaces() {
        FrmWorkComment* window = openWindow();
        auto* picFrame = child<QWidget>(window, "PicFrame");
        for (const char* name : {"CmbCode", "TxtName", "TxtBranch", "DTPDate", "TxtBeiZhu", "Frame1(0)",
                                 "Frame1(3)", "CmdAdd", "CmdRetrun"}) {
            auto* control = child<QWidget>(window, name);
            // The controls are nested in frames and their own positions are relative to the
            // parent, so they are first mapped to the window. contains() then asks for the whole
            // rectangle, not just a corner.
            const QRect inWindow(control->mapTo(window, QPoint(0, 0)), control->size());
            QVERIFY2(window->rect().contains(inWindow), name);
        }
        for (int group = 0; group < 4; ++group) {
            auto* frame = child<QGroupBox>(window, u"Frame1(%1)"_s.arg(group).toUtf8().constData());
            // Holder and frame have the same rectangle, so stacking alone decides which is seen.
            // childAt() returns the topmost visible widget at the centre, which may be the frame
            // or an option inside it; a holder lying on top would be neither.
            QCOMPARE(holder(window, group)->geometry(), frame->geometry());
            QWidget* seen = picFrame->childAt(frame->geometry().center());
            QVERIFY(seen == frame || frame->isAncestorOf(seen)); // the frame covers its holder
        }
        // These options are hidden but must stay enabled. A stored row can still select them: 4
        // stands for empty attendance and 15 for 不熟练.
        const QList<int> hidden{4, 5, 15};
        for (int index = 0; index < 16; ++index) {
            QRadioButton* button = option(window, index);
            QCOMPARE(button->isVisible(), !hidden.contains(index));
            QVERIFY(button->isEnabled());
        }
        // Two rows, a wide left and a narrower right column: 非常满意 满意 / 基本满意 不满意.
        QCOMPARE(option(window, 0)->y(), option(window, 1)->y());
        QVERIFY(option(window, 0)->x() < option(window, 1)->x());
        QVERIFY(option(window, 1)->x() > option(window, 0)->parentWidget()->width() / 2);
        QCOMPARE(option(window, 0)->x(), option(window, 2)->x());
        QVERIFY(option(window, 0)->y() < option(window, 2)->y());
        QCOMPARE(option(window, 7)->x(), option(window, 8)->x()); // 在岗 and 优 lead their frames
        // The buddy is the control that a label's access key moves to. For an option group this is
        // the frame itself, which also needs an accessible name.
        QCOMPARE(child<QLabel>(window, "LblLable(0)")->buddy(), codeBox(window));
        QCOMPARE(child<QLabel>(window, "LblLable(4)")->buddy(), child<QWidget>(window, "Frame1(0)"));
        QCOMPARE(child<QWidget>(window, "Frame1(0)")->accessibleName(), u"顾客评语"_s);
    }

    void tabOrder() {
        FrmWorkComment* window = openWindow();
        QStringList expected{u"CmbCode"_s, u"TxtName"_s, u"TxtBranch"_s, u"DTPDate"_s};
        expected << kHolders;
        expected << u"TxtBeiZhu"_s << u"CmdAdd"_s << u"CmdEdit"_s << u"CmdDel"_s << u"CmdMove"_s
                 << u"CmdRetrun"_s << u"CmdSave"_s;
        for (int index = 0; index < 16; ++index)
            expected << u"Option1(%1)"_s.arg(index);
        QStringList chain;
        QWidget* widget = codeBox(window);
        // The focus chain is a ring through every widget of the window, including containers and
        // inner line edits, so names that are not expected are skipped and the walk ends on
        // returning to the code box. Hidden widgets are part of the ring, which is why CmdSave and
        // the hidden options can be checked too.
        do {
            if (expected.contains(widget->objectName()) && !chain.contains(widget->objectName()))
                chain << widget->objectName();
            widget = widget->nextInFocusChain();
        } while (widget != codeBox(window));
        QCOMPARE(chain, expected);
    }

    // ---- Loading ----

    void load_data() {
        QTest::addColumn<QList<Evaluation>>("stored");
        QTest::addColumn<QStringList>("form");
        QTest::addColumn<QList<int>>("checked");
        const Evaluation first{.code = u"E001"_s,
                               .date = u"2024-03-05 14:30:00"_s,
                               .remarks = u"第一行"_s}; // with its time of day
        const Evaluation second{.code = u"E002"_s, .ratings = {u"满意"_s, u"不在岗"_s, u"良"_s, u"熟练"_s}};
        QTest::newRow("empty table: blank form with today's date")
            << QList<Evaluation>{} << blankForm() << QList<int>{};
        // The default ratings are options 0, 7, 8 and 12. The second row has other ratings, so
        // showing the wrong row would fail in the form as well as in the options.
        QTest::newRow("filled table: the first row with its options")
            << QList<Evaluation>{first, second} << first.shown() << QList<int>{0, 7, 8, 12};
    }
    void load() {
        QFETCH(QList<Evaluation>, stored);
        QFETCH(QStringList, form);
        QFETCH(QList<int>, checked);
        arrange(stored);
        // The employee's record has changed since: the row's own name and department are shown.
        app_->db.exec(insertEmployee(u"E001"_s, u"张三丰"_s, u"信贷部"_s));

        FrmWorkComment* window = openWindow();
        QCOMPARE(shownForm(window), form);
        QCOMPARE(checkedOptions(window), checked);
        QCOMPARE(stateOf(window), u"browsing"_s);
        // The employee exists by now, so an empty list means that it has not been read yet, not
        // that there was nothing to read.
        QCOMPARE(codeBox(window)->count(), 0); // no list before the first 添加
        QVERIFY(app_->messages.shown().empty());
    }

    // A stored rating selects its own group's option; saving the row again stores the captions.
    void storedRatingsShowAndSaveAgain_data() {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QList<int>>("checked");
        QTest::addColumn<QStringList>("savedAgain");
        // The level follows from the score. The cases in this class give 一级 for 0, 二级 for 9, 三级
        // for 10, 11 and 13, and 四级 for 14, so one limit lies between 9 and 10 and another between
        // 13 and 14.
        QTest::addColumn<QString>("starLevel");
        QTest::addColumn<QString>("score");
        // Matching ignores the spaces around 优, while the holder keeps them until the row is
        // saved. 满意 gives 3 and 在岗 4, which leaves 7 for 优 and 熟练 together in the total of 14.
        QTest::newRow("优 with spaces selects 优")
            << QStringList{u"满意"_s, u"在岗"_s, u" 优  "_s, u"熟练"_s} << QList<int>{1, 7, 8, 13}
            << QStringList{u"满意"_s, u"在岗"_s, u"优"_s, u"熟练"_s} << u"四级"_s << u"14"_s;
        // 3 for 满意, 4 for 在岗, 3 for 良 and 1 for 不熟练 make 11. If the hidden option were not
        // selected, the rating would be lost on saving and the score would be 10.
        QTest::newRow("不熟练 selects the hidden option and keeps its point")
            << QStringList{u"满意"_s, u"在岗"_s, u"良"_s, u"不熟练"_s} << QList<int>{1, 7, 9, 15}
            << QStringList{u"满意"_s, u"在岗"_s, u"良"_s, u"不熟练"_s} << u"三级"_s << u"11"_s;
        // Empty attendance adds nothing: 3 + 0 + 3 + 4 = 10, which is still 三级.
        QTest::newRow("empty attendance selects the hidden empty option")
            << QStringList{u"满意"_s, QString(), u"良"_s, u"掌握"_s} << QList<int>{1, 4, 9, 12}
            << QStringList{u"满意"_s, QString(), u"良"_s, u"掌握"_s} << u"三级"_s << u"10"_s;
    }
    void storedRatingsShowAndSaveAgain() {
        QFETCH(QStringList, stored);
        QFETCH(QList<int>, checked);
        QFETCH(QStringList, savedAgain);
        QFETCH(QString, starLevel);
        QFETCH(QString, score);
        const Evaluation evaluation{.code = u"E001"_s, .ratings = stored};
        arrange({evaluation});

        FrmWorkComment* window = openWindow();
        QCOMPARE(shownForm(window), evaluation.shown()); // holders show the stored text as stored
        QCOMPARE(checkedOptions(window), checked);

        // Saving without a change is the point here: the ratings are written anew from the checked
        // options, not copied from the old text.
        click(window, "CmdEdit");
        click(window, "CmdSave");
        QCOMPARE(app_->messages.last(), saved());
        QCOMPARE(lastStoredRow().mid(4, 4), savedAgain);
        // The row was inserted with a score of 16, so the expected 14, 11 or 10 shows that the
        // save worked the score out again.
        QCOMPARE(lastStoredRow().mid(9), (QStringList{starLevel, score}));
    }

    // ---- Adding ----

    void roadOfOneEvaluation() {
        arrangeEmployees();
        const Evaluation a{.code = u"A"_s}, b{.code = u"B"_s};
        arrange({a, b});
        FrmWorkComment* window = openWindow();

        click(window, "CmdAdd");
        QCOMPARE(stateOf(window), u"editing"_s);
        QCOMPARE(shownForm(window), blankForm());
        QStringList list;
        for (int i = 0; i < codeBox(window)->count(); ++i)
            list << codeBox(window)->itemText(i);
        // The list comes from the employee records, not from the evaluations A and B.
        QCOMPARE(list, (QStringList{u"E001"_s, u"E002"_s}));

        chooseCode(window, u"E002"_s);
        QCOMPARE(child<QLineEdit>(window, "TxtName")->text(), u"李四"_s);
        QCOMPARE(child<QLineEdit>(window, "TxtBranch")->text(), u"信贷部"_s);
        // 良 gives 3 and 不在岗 nothing, which leaves 6 for 非常满意 and 一般掌握 together. The total of 9 is
        // the highest score here that still gives 二级.
        clickOptions(window, {0, 6, 9, 14});
        // A click writes the caption into the group's holder at once, before any save.
        QCOMPARE(holder(window, 1)->toPlainText(), u"不在岗"_s);
        typeRemarks(window, u"按时到岗"_s);
        click(window, "CmdSave");

        QCOMPARE(messagesShown(), QList<Message>{saved()});
        QCOMPARE(shownForm(window), a.shown()); // C was the last row: A follows
        QCOMPARE(stateOf(window), u"browsing"_s);
        QCOMPARE(lastStoredRow(),
                 (QStringList{u"E002"_s, u"李四"_s, u"信贷部"_s, today(), u"非常满意"_s, u"不在岗"_s, u"良"_s,
                              u"一般掌握"_s, u"按时到岗"_s, u"二级"_s, u"9"_s}));
    }

    void employeeLookup_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("department");
        QTest::newRow("known code") << u"E001"_s << u"张三"_s << u"营业部"_s;
        QTest::newRow("other letter case, as the table compares") << u"e001"_s << u"张三"_s << u"营业部"_s;
        QTest::newRow("unknown code") << u"E999"_s << QString() << QString();
        QTest::newRow("surrounding spaces are not removed") << u" E001 "_s << QString() << QString();
        QTest::newRow("code erased") << QString() << QString() << QString();
    }
    void employeeLookup() {
        QFETCH(QString, typed);
        QFETCH(QString, name);
        QFETCH(QString, department);
        arrangeEmployees();
        FrmWorkComment* window = openWindow();
        click(window, "CmdAdd");
        // Name and department are filled first with another employee's. Otherwise the cases that
        // expect empty fields would pass even if a failed lookup left the old values standing.
        chooseCode(window, u"E002"_s);

        typeCode(window, typed);
        // The lookup must not alter the entry itself: no trimming, no change of letter case.
        QCOMPARE(codeBox(window)->currentText(), typed);
        QCOMPARE(child<QLineEdit>(window, "TxtName")->text(), name);
        QCOMPARE(child<QLineEdit>(window, "TxtBranch")->text(), department);
        QVERIFY(app_->messages.shown().empty());
    }

    void blankCodeIsRefused_data() {
        QTest::addColumn<QString>("typed");
        QTest::newRow("empty") << QString();
        QTest::newRow("spaces only") << u"   "_s;
    }
    void blankCodeIsRefused() {
        QFETCH(QString, typed);
        FrmWorkComment* window = openWindow();
        // hasFocus() is true only in the active window, and activation may come later than the
        // request, so the test waits for it before going on.
        QApplication::setActiveWindow(&app_->mdiArea());
        QVERIFY(QTest::qWaitForWindowActive(&app_->mdiArea()));
        click(window, "CmdAdd");
        typeCode(window, typed);
        // Gives the form something to lose, so that the check after the refusal shows that the
        // entry was kept.
        typeRemarks(window, u"备注"_s);
        click(window, "CmdSave");

        QCOMPARE(messagesShown(), (QList<Message>{{u"员工编号不能为空"_s, u"验证失败"_s, MessageIcon::None,
                                                   MessageButtons::Ok}}));
        QVERIFY(codeBox(window)->hasFocus());
        QCOMPARE(stateOf(window), u"editing"_s);
        QCOMPARE(child<QPlainTextEdit>(window, "TxtBeiZhu")->toPlainText(), u"备注"_s);
        QCOMPARE(app_->db.scalar(u"SELECT COUNT(*) FROM 员工评价"_s), u"0"_s);
    }

    void codeIsStoredAsTyped() {
        arrangeEmployees();
        FrmWorkComment* window = openWindow();
        click(window, "CmdAdd");
        // Spaces around a code are not the same as a blank code: the save accepts it. The lookup
        // finds no employee for it, so name and department are stored empty.
        typeCode(window, u" E001 "_s);
        click(window, "CmdSave");
        QCOMPARE(app_->messages.last(), saved());
        QCOMPARE(lastStoredRow().mid(0, 3), (QStringList{u" E001 "_s, QString(), QString()}));
    }

    // After 添加, clicked or by its access key, what is typed is the code; the access keys of the
    // hidden buttons type nothing.
    void addPutsTheFocusInTheCode_data() {
        QTest::addColumn<bool>("byAccessKey");
        QTest::newRow("clicked") << false;
        QTest::newRow("Alt+A") << true;
    }
    void addPutsTheFocusInTheCode() {
        QFETCH(bool, byAccessKey);
        arrangeEmployees();
        FrmWorkComment* window = openWindow();
        app_->mdiArea().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&app_->mdiArea()));
        QPushButton* add = button(window, "CmdAdd");
        // The access key is sent to the button, so both ways begin with the focus on CmdAdd. The
        // button is then hidden, and the focus has to end up in the code box.
        add->setFocus();
        if (byAccessKey)
            QTest::keyClick(add, Qt::Key_A, Qt::AltModifier);
        else
            QTest::mouseClick(add, Qt::LeftButton);
        QTRY_COMPARE(stateOf(window), u"editing"_s); // an access key's click lands a moment later
        QVERIFY(codeBox(window)->hasFocus());
        // These letters belong to buttons that are hidden while adding. The keys go to whichever
        // widget has the focus, so a letter that got through as text would show up in the code.
        for (const Qt::Key hidden : {Qt::Key_A, Qt::Key_E, Qt::Key_D, Qt::Key_M})
            QTest::keyClick(QApplication::focusWidget(), hidden, Qt::AltModifier);
        QCOMPARE(codeBox(window)->currentText(), QString());
        // Typing into the focus widget rather than into the code box proves that the focus really
        // is there; with the focus elsewhere the box would stay empty.
        QTest::keyClicks(QApplication::focusWidget(), u"E001"_s);
        QCOMPARE(codeBox(window)->currentText(), u"E001"_s);
    }

    void selectionsOutliveTheRow() {
        const Evaluation shown{.code = u"A"_s, .ratings = {u"基本满意"_s, u"在岗"_s, u"良"_s, u"掌握"_s}};
        arrange({shown});
        FrmWorkComment* window = openWindow();

        click(window, "CmdAdd");
        QCOMPARE(shownForm(window), blankForm());                    // holders empty ...
        QCOMPARE(checkedOptions(window), (QList<int>{2, 7, 9, 12})); // ... the choices still shown
        typeCode(window, u"E001"_s);
        click(window, "CmdSave");
        // The ratings are stored from the options although the holders were empty: 基本满意 2, 在岗 4, 良
        // 3 and 掌握 4 make 13, the highest score here that gives 三级.
        QCOMPARE(lastStoredRow().mid(4),
                 (QStringList{u"基本满意"_s, u"在岗"_s, u"良"_s, u"掌握"_s, QString(), u"三级"_s, u"13"_s}));
    }

    // A closed and reopened window starts afresh: an earlier opening's choices are not stored with a
    // new evaluation.
    void eachOpeningStartsWithNothingChosen_data() {
        QTest::addColumn<QList<Evaluation>>("stored");
        QTest::newRow("no evaluations") << QList<Evaluation>{};
        // No option has the caption "x", so loading this row checks nothing. Choices left from the
        // earlier opening would therefore still be visible afterwards.
        QTest::newRow("a row whose ratings match no choice")
            << QList<Evaluation>{{.code = u"A"_s, .ratings = {u"x"_s, u"x"_s, u"x"_s, u"x"_s}}};
    }
    void eachOpeningStartsWithNothingChosen() {
        QFETCH(QList<Evaluation>, stored);
        arrange(stored);
        FrmWorkComment* window = openWindow();
        clickOptions(window, {2, 7, 9, 12});
        click(window, "CmdRetrun");

        // The same object is shown a second time, so whatever it kept from the first opening would
        // be seen here.
        window->showIn(app_->mdiArea());
        QCOMPARE(checkedOptions(window), QList<int>{});
        click(window, "CmdAdd");
        typeCode(window, u"E001"_s);
        click(window, "CmdSave");

        // With nothing chosen the four ratings are stored empty, and the score of 0 still has a
        // level, 一级.
        QCOMPARE(lastStoredRow().mid(4),
                 (QStringList{QString(), QString(), QString(), QString(), QString(), u"一级"_s, u"0"_s}));
    }

    // ---- What stands in the window is what is stored ----

    // With E0010 in the list, a typed E001 is not completed to it, and a code in other letter case is
    // not replaced by the list's, however the box is left. The name and department are those the lookup
    // finds for the code as typed (the database compares codes ignoring case).
    void typedCodeIsStoredAsTyped_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<Leave>("leave");
        QTest::addColumn<QStringList>("stored"); // code, name, department
        // Only E0010 exists in this test, so E001 has no employee. Had the entry been completed to
        // E0010, the name 朱娜 would be stored as well.
        const QStringList noEmployee{u"E001"_s, QString(), QString()};
        // The code keeps its small letter while name and department are found all the same, so
        // this case separates the stored text from the lookup.
        const QStringList otherCase{u"e0010"_s, u"朱娜"_s, u"营业部"_s};
        QTest::newRow("an entry extends it, left by mouse") << u"E001"_s << Leave::ByMouse << noEmployee;
        QTest::newRow("an entry extends it, left by Enter") << u"E001"_s << Leave::ByEnter << noEmployee;
        QTest::newRow("other letter case, left by mouse") << u"e0010"_s << Leave::ByMouse << otherCase;
        QTest::newRow("other letter case, left by Enter") << u"e0010"_s << Leave::ByEnter << otherCase;
    }
    void typedCodeIsStoredAsTyped() {
        QFETCH(QString, typed);
        QFETCH(Leave, leave);
        QFETCH(QStringList, stored);
        app_->db.exec(insertEmployee(u"E0010"_s, u"朱娜"_s, u"营业部"_s));
        FrmWorkComment* window = openWindow();
        click(window, "CmdAdd");

        quorrin::test::typeKeyByKey(*codeBox(window), typed);
        QCOMPARE(codeBox(window)->currentText(), typed);
        // Both ways of leaving must end in a save: the mouse reaches CmdSave, and Enter presses it
        // from the box.
        quorrin::test::leaveCombo(*codeBox(window), leave, *button(window, "CmdSave"));

        QCOMPARE(app_->messages.last(), saved());
        QCOMPARE(lastStoredRow().mid(0, 3), stored);
    }

    // The list still helps: moving through the suggestions changes nothing, picking one takes it.
    void aPickedSuggestionIsStored() {
        app_->db.exec(insertEmployee(u"E0010"_s, u"朱娜"_s, u"营业部"_s) +
                      insertEmployee(u"E0011"_s, u"钱七"_s, u"信贷部"_s));
        FrmWorkComment* window = openWindow();
        click(window, "CmdAdd");
        QComboBox* code = codeBox(window);

        quorrin::test::typeKeyByKey(*code, u"E001"_s);
        QVERIFY(QApplication::activePopupWidget()); // the suggestions
        // Two steps down highlight the second suggestion, E0011. The box must still read E001
        // then, as highlighting alone is not a choice; Return makes it one.
        quorrin::test::pressKey(*code, Qt::Key_Down);
        quorrin::test::pressKey(*code, Qt::Key_Down);
        QCOMPARE(code->currentText(), u"E001"_s);
        quorrin::test::pressKey(*code, Qt::Key_Return);
        QCOMPARE(code->currentText(), u"E0011"_s);
        QTest::mouseClick(button(window, "CmdSave"), Qt::LeftButton);

        QCOMPARE(lastStoredRow().mid(0, 3), (QStringList{u"E0011"_s, u"钱七"_s, u"信贷部"_s}));
    }

    // ---- Enter ----

    // While adding, Enter that no control takes presses 保存, from any field that leaves it alone.
    void enterSaves_data() {
        QTest::addColumn<QString>("focus"); // where the focus stands when Enter is pressed
        QTest::newRow("the code, its suggestions closed") << u"CmbCode"_s;
        QTest::newRow("the date") << u"DTPDate"_s;
        QTest::newRow("an option") << u"Option1(6)"_s;
    }
    void enterSaves() {
        QFETCH(QString, focus);
        arrangeEmployees();
        FrmWorkComment* window = openWindow();
        click(window, "CmdAdd");
        quorrin::test::typeKeyByKey(*codeBox(window), u"E002"_s);
        // An open list of suggestions would take the Enter for itself, so it is closed first.
        // Escape is sent only if the list is open, since otherwise it would go to the form.
        if (QApplication::activePopupWidget())
            quorrin::test::pressKey(*codeBox(window), Qt::Key_Escape);
        QVERIFY(!QApplication::activePopupWidget());
        auto* target = child<QWidget>(window, focus.toUtf8().constData());
        target->setFocus();
        // keyClick() delivers to the widget it is given, whether or not that widget has the focus,
        // so the focus is checked separately.
        QCOMPARE(QApplication::focusWidget(), target);

        QTest::keyClick(target, Qt::Key_Return);

        QCOMPARE(messagesShown(), QList<Message>{saved()});
        QCOMPARE(lastStoredRow().mid(0, 3), (QStringList{u"E002"_s, u"李四"_s, u"信贷部"_s}));
        QCOMPARE(stateOf(window), u"browsing"_s);
    }

    // The date is typed key by key at the caret, as the clerk reads it from the paper form.
    void aTypedDateIsStored() {
        arrangeEmployees();
        FrmWorkComment* window = openWindow();
        click(window, "CmdAdd");
        quorrin::test::typeKeyByKey(*codeBox(window), u"E002"_s);
        if (QApplication::activePopupWidget())
            quorrin::test::pressKey(*codeBox(window), Qt::Key_Escape);
        auto* date = child<QDateEdit>(window, "DTPDate");
        // QDateEdit does its text editing in an inner line edit, which is found by its type.
        auto* dateText = date->findChild<QLineEdit*>();
        QTest::mouseClick(dateText, Qt::LeftButton, {}, QPoint(2, dateText->height() / 2));
        // The click near the left edge acts as the clerk's; setting the caret to 0 makes sure that
        // typing starts in the year whatever the font's widths.
        dateText->setCursorPosition(0);
        QTest::keyClicks(date, u"2024-03-05"_s);
        QTest::keyClick(date, Qt::Key_Return);
        QCOMPARE(messagesShown(), QList<Message>{saved()});
        // The new row carries the typed day with midnight as its time.
        QCOMPARE(lastStoredRow().at(3), u"2024-03-05 00:00:00"_s);
    }

    // Enter on a suggestion of the code picks it and saves nothing; the next Enter saves.
    void enterOnASuggestionPicksItAlone() {
        arrangeEmployees();
        app_->db.exec(insertEmployee(u"E0011"_s, u"钱七"_s, u"信贷部"_s));
        FrmWorkComment* window = openWindow();
        click(window, "CmdAdd");
        QComboBox* code = codeBox(window);

        // "E00" fits E001, E002 and E0011, so the list stays open with several entries and one
        // step down reaches E001.
        quorrin::test::typeKeyByKey(*code, u"E00"_s);
        QVERIFY(QApplication::activePopupWidget()); // the suggestions
        quorrin::test::pressKey(*code, Qt::Key_Down);
        quorrin::test::pressKey(*code, Qt::Key_Return);

        QCOMPARE(code->currentText(), u"E001"_s);
        QVERIFY(messagesShown().isEmpty());
        QCOMPARE(stateOf(window), u"editing"_s);
        QCOMPARE(app_->db.scalar(u"SELECT COUNT(*) FROM 员工评价"_s), u"0"_s);

        // The list is closed now, so the same key reaches the form and saves.
        quorrin::test::pressKey(*code, Qt::Key_Return);
        QCOMPARE(messagesShown(), QList<Message>{saved()});
        QCOMPARE(lastStoredRow().mid(0, 3), (QStringList{u"E001"_s, u"张三"_s, u"营业部"_s}));
    }

    // The remarks take Enter as a line break; while browsing Enter saves nothing.
    void enterThatIsNotForSaving() {
        arrange({{.code = u"A"_s}});
        FrmWorkComment* window = openWindow();
        app_->mdiArea().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&app_->mdiArea()));
        QRadioButton* anOption = option(window, 1); // the options stay enabled while browsing
        anOption->setFocus();
        QTest::keyClick(anOption, Qt::Key_Return);
        QVERIFY(messagesShown().isEmpty());
        QCOMPARE(stateOf(window), u"browsing"_s);

        click(window, "CmdEdit");
        auto* remarks = child<QPlainTextEdit>(window, "TxtBeiZhu");
        remarks->setFocus();
        QTest::keyClicks(remarks, u"ab"_s);
        QTest::keyClick(remarks, Qt::Key_Return);
        // The old remarks are empty, so the text must be exactly the two typed parts with one line
        // break between them.
        QTest::keyClicks(remarks, u"cd"_s);
        QCOMPARE(remarks->toPlainText(), u"ab\ncd"_s);
        QVERIFY(messagesShown().isEmpty());
        QCOMPARE(stateOf(window), u"editing"_s);
    }

    // Assistive technology checks an option without a click and sets texts without typing; what it
    // leaves in the window is stored.
    void assistiveTechnologyEntriesAreStored_data() {
        QTest::addColumn<QString>("optionAction");
        QTest::newRow("toggle") << QAccessibleActionInterface::toggleAction();
        QTest::newRow("press") << QAccessibleActionInterface::pressAction();
    }
    void assistiveTechnologyEntriesAreStored() {
        QFETCH(QString, optionAction);
        arrangeEmployees();
        FrmWorkComment* window = openWindow();
        click(window, "CmdAdd");

        for (int index : {2, 7, 9, 12}) {
            // The option is checked through its accessible interface, with no mouse or key event.
            // Either interface may be missing, so both are tested before use.
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(option(window, index));
            QVERIFY(accessible && accessible->actionInterface());
            accessible->actionInterface()->doAction(optionAction);
            QTRY_VERIFY(option(window, index)->isChecked()); // a press clicks a moment later
        }
        QAccessibleInterface* code = QAccessible::queryAccessibleInterface(codeBox(window)->lineEdit());
        QVERIFY(code && code->editableTextInterface());
        // The text is inserted in one piece without a keystroke, so the lookup must react to the
        // changed text; the name checked below depends on that.
        code->editableTextInterface()->insertText(0, u"E002"_s);
        QAccessibleInterface* remarks =
            QAccessible::queryAccessibleInterface(child<QPlainTextEdit>(window, "TxtBeiZhu"));
        QVERIFY(remarks && remarks->editableTextInterface());
        remarks->editableTextInterface()->insertText(0, u"按时到岗"_s);
        QCOMPARE(child<QLineEdit>(window, "TxtName")->text(), u"李四"_s);
        QTest::mouseClick(button(window, "CmdSave"), Qt::LeftButton);

        // The options set this way count as clicked ones do: 2 + 4 + 3 + 4 = 13, hence 三级.
        QCOMPARE(lastStoredRow(),
                 (QStringList{u"E002"_s, u"李四"_s, u"信贷部"_s, today(), u"基本满意"_s, u"在岗"_s, u"良"_s,
                              u"掌握"_s, u"按时到岗"_s, u"三级"_s, u"13"_s}));
    }

    // ---- Editing ----

    void editKeepsTheStoredNameAndDepartment_data() {
        QTest::addColumn<int>("movesFirst");
        QTest::addColumn<QString>("shownAfterSave");
        QTest::newRow("first row: the next follows") << 0 << u"B"_s;
        QTest::newRow("last row: the first follows") << 1 << u"A"_s;
    }
    void editKeepsTheStoredNameAndDepartment() {
        QFETCH(int, movesFirst);
        QFETCH(QString, shownAfterSave);
        // The stored rows and the employee records share their codes but differ in name and
        // department. A lookup run by the edit would replace 旧名 with 新名, which the checks would
        // show.
        arrange({{.code = u"A"_s, .name = u"旧名"_s, .department = u"旧部门"_s},
                 {.code = u"B"_s, .name = u"旧名"_s, .department = u"旧部门"_s}});
        app_->db.exec(insertEmployee(u"A"_s, u"新名"_s, u"新部门"_s) +
                      insertEmployee(u"B"_s, u"新名"_s, u"新部门"_s));
        FrmWorkComment* window = openWindow();
        for (int move = 0; move < movesFirst; ++move)
            click(window, "CmdMove");
        // Kept before the save, because afterwards the window shows the next row and its code
        // would lead to the wrong record.
        const QString edited = codeBox(window)->currentText();

        click(window, "CmdEdit");
        QCOMPARE(stateOf(window), u"editing"_s);
        QCOMPARE(child<QLineEdit>(window, "TxtName")->text(), u"旧名"_s);
        typeRemarks(window, u"已改"_s);
        option(window, 6)->click();
        click(window, "CmdSave");

        QCOMPARE(app_->messages.last(), saved());
        QCOMPARE(codeBox(window)->currentText(), shownAfterSave);
        QCOMPARE(stateOf(window), u"browsing"_s);
        const auto row = app_->db.rows(
            u"SELECT 员工姓名, 所在部门, 出勤, 其它备注, 得分 FROM 员工评价 WHERE 员工编号 = "_s +
            sqlQuoted(edited));
        // The row began with 16 points; changing 在岗 (4) to 不在岗 (0) leaves 12.
        QCOMPARE(row.at(0), (QStringList{u"旧名"_s, u"旧部门"_s, u"不在岗"_s, u"已改"_s, u"12"_s}));
        // The count shows that the save changed the row in place and added none.
        QCOMPARE(app_->db.scalar(u"SELECT COUNT(*) FROM 员工评价"_s), u"2"_s);
    }

    // ---- Moving and deleting ----

    void moveWrapsAround() {
        arrange({{.code = u"A"_s}, {.code = u"B"_s}, {.code = u"C"_s}});
        FrmWorkComment* window = openWindow();
        QStringList codes;
        // The window opens on A, so three moves visit B and C and come back to A.
        for (int move = 0; move < 3; ++move) {
            click(window, "CmdMove");
            codes << codeBox(window)->currentText();
        }
        QCOMPARE(codes, (QStringList{u"B"_s, u"C"_s, u"A"_s}));
        QVERIFY(app_->messages.shown().empty());
    }

    // A record chosen in a query's result: shown as it is stored, also one added after the window
    // opened; a deleted one is reported; while a row is being edited nothing moves.
    void chosenRecordIsShown() {
        arrange({{.code = u"A"_s}, {.code = u"B"_s}});
        FrmWorkComment* window = openWindow();
        arrange({{.code = u"C"_s}}); // through another connection, after the window opened: rowid 3
        window->showChosenRecord(3);
        QCOMPARE(codeBox(window)->currentText(), u"C"_s);
        window->showChosenRecord(2);
        QCOMPARE(codeBox(window)->currentText(), u"B"_s);
        click(window, "CmdMove"); // the window's own order goes on from the shown row
        QCOMPARE(codeBox(window)->currentText(), u"C"_s);
        QVERIFY(app_->messages.shown().empty());

        // The deletion goes through the fixture's connection, so the window is not told of it. The
        // shown row must stay C when the record cannot be found.
        app_->db.exec(u"DELETE FROM 员工评价 WHERE rowid = 1"_s);
        window->showChosenRecord(1);
        QCOMPARE(codeBox(window)->currentText(), u"C"_s);
        QCOMPARE(messagesShown(),
                 (QList<Message>{{u"找不到所选的记录：它可能已被删除，或是在本窗口打开之后才添加的。"_s,
                                  u"查看记录"_s, MessageIcon::Information, MessageButtons::Ok}}));

        click(window, "CmdEdit");
        // Rowid 2 still exists, so the refusal comes from the editing state alone.
        window->showChosenRecord(2);
        QCOMPARE(codeBox(window)->currentText(), u"C"_s);
        QCOMPARE(app_->messages.last(), (Message{u"请先保存正在添加或编辑的记录。"_s, u"查看记录"_s,
                                                 MessageIcon::Information, MessageButtons::Ok}));
    }

    void deleteAsked_data() {
        QTest::addColumn<int>("movesFirst");
        QTest::addColumn<MessageAnswer>("answer");
        QTest::addColumn<QString>("shownAfter");
        QTest::addColumn<QStringList>("remaining");
        // One move from A shows B. An unchanged row reads "B|", its code followed by empty
        // remarks.
        QTest::newRow("No changes nothing")
            << 1 << MessageAnswer::No << u"B"_s << QStringList{u"A|"_s, u"B|"_s, u"C|"_s};
        QTest::newRow("Yes shows the next row")
            << 1 << MessageAnswer::Yes << u"C"_s << QStringList{u"A|"_s, u"C|"_s};
        // Two moves show C. With no row after it the window returns to the first, as moving does.
        QTest::newRow("Yes on the last row shows the first")
            << 2 << MessageAnswer::Yes << u"A"_s << QStringList{u"A|"_s, u"B|"_s};
    }
    void deleteAsked() {
        QFETCH(int, movesFirst);
        QFETCH(MessageAnswer, answer);
        QFETCH(QString, shownAfter);
        QFETCH(QStringList, remaining);
        arrange({{.code = u"A"_s}, {.code = u"B"_s}, {.code = u"C"_s}});
        FrmWorkComment* window = openWindow();
        for (int move = 0; move < movesFirst; ++move)
            click(window, "CmdMove");

        // The click runs the whole command, question included, so the answer has to be waiting
        // beforehand.
        app_->messages.queueAnswer(answer);
        click(window, "CmdDel");
        QCOMPARE(messagesShown(), QList<Message>{deleteQuestion()});
        QCOMPARE(codeBox(window)->currentText(), shownAfter);
        QCOMPARE(storedCodesAndRemarks(), remaining);
    }

    void deletingTheOnlyRowLeavesABlankForm() {
        arrange({{.code = u"A"_s}});
        FrmWorkComment* window = openWindow();
        app_->messages.queueAnswer(MessageAnswer::Yes);
        click(window, "CmdDel");
        // The second message has the title for moving: the row is deleted, and the step to the
        // next one finds nothing. On a table that was empty from the start, deleting reports 删除记录
        // instead.
        QCOMPARE(messagesShown(), (QList<Message>{deleteQuestion(), noRecords(u"移动记录"_s)}));
        QCOMPARE(shownForm(window), blankForm());
        QCOMPARE(storedCodesAndRemarks(), QStringList());

        // The emptied table behaves as one that was empty from the start.
        app_->messages.clear();
        click(window, "CmdMove");
        QCOMPARE(messagesShown(), QList<Message>{noRecords(u"移动记录"_s)});
        click(window, "CmdAdd");
        typeCode(window, u"B"_s);
        click(window, "CmdSave");
        // The new row is the only one, so the step to the next row after saving comes back to it.
        QCOMPARE(codeBox(window)->currentText(), u"B"_s);
        QCOMPARE(storedCodesAndRemarks(), QStringList{u"B|"_s});
    }

    void commandsOnAnEmptyTable_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QList<Message>>("messages");
        QTest::newRow("move") << u"move"_s << QList<Message>{noRecords(u"移动记录"_s)};
        // The question comes first even with nothing to delete; after Yes the message follows.
        QTest::newRow("delete") << u"delete"_s << QList<Message>{deleteQuestion(), noRecords(u"删除记录"_s)};
        QTest::newRow("save of an edit: nothing to edit")
            << u"edit"_s
            << QList<Message>{{u"要修改的记录不存在，修改未保存。"_s, u"保存记录"_s, MessageIcon::None,
                               MessageButtons::Ok}};
    }
    void commandsOnAnEmptyTable() {
        QFETCH(QString, command);
        QFETCH(QList<Message>, messages);
        FrmWorkComment* window = openWindow();
        if (command == u"move"_s) {
            click(window, "CmdMove");
        } else if (command == u"delete"_s) {
            app_->messages.queueAnswer(MessageAnswer::Yes);
            click(window, "CmdDel");
        } else {
            click(window, "CmdEdit");
            // With a code in the box, a blank code cannot be the reason for the refusal.
            typeCode(window, u"E001"_s);
            click(window, "CmdSave");
        }
        QCOMPARE(messagesShown(), messages);
        QCOMPARE(shownForm(window), blankForm());
        QCOMPARE(stateOf(window), u"browsing"_s);
        QCOMPARE(storedCodesAndRemarks(), QStringList());
    }

    // ---- Failures and the backup ----

    void lockedFileKeepsWhatWasTyped_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("adding") << u"CmdAdd"_s << QStringList{u"A|"_s, u"E001|已输入"_s};
        QTest::newRow("editing") << u"CmdEdit"_s << QStringList{u"A|已输入"_s};
    }
    void lockedFileKeepsWhatWasTyped() {
        QFETCH(QString, command);
        QFETCH(QStringList, stored);
        // Declared before the window opens, since its constructor closes DbConn, and with it the
        // recordsets on it.
        const ShortBusyTimeout shortWait;
        arrangeEmployees();
        arrange({{.code = u"A"_s}});
        FrmWorkComment* window = openWindow();
        click(window, command.toUtf8().constData());
        // Adding starts with an empty code, which would be refused before the database is reached.
        // Editing already shows A.
        if (command == u"CmdAdd"_s)
            chooseCode(window, u"E001"_s);
        typeRemarks(window, u"已输入"_s);
        option(window, 1)->click();
        // What the user typed, and the holders as the save fills them from the choices.
        QStringList typed = shownForm(window);
        // Entries 5 to 7 are the holders of attendance and the two groups after it. When adding
        // they are still empty while the choices of row A remain checked. Entry 4 needs no change,
        // as the click on option 1 has filled it with 满意.
        typed.replace(5, u"在岗"_s);
        typed.replace(6, u"优"_s);
        typed.replace(7, u"掌握"_s);

        // The lock is taken after everything is typed, so the save is the first step to meet it.
        quorrin::test::WriteLock lock(app_->db);
        click(window, "CmdSave");
        QCOMPARE(app_->messages.shown().size(), std::size_t(1));
        const Message failure = app_->messages.last();
        QVERIFY2(failure.text.contains(u"锁定"_s), qPrintable(failure.text));
        QCOMPARE(failure.title, u"Quorrin"_s);
        QCOMPARE(stateOf(window), u"editing"_s);
        QCOMPARE(shownForm(window), typed);
        // Option 1 is the user's click; 7, 8 and 12 come from row A, in the adding case too.
        QCOMPARE(checkedOptions(window), (QList<int>{1, 7, 8, 12}));

        lock.release();
        click(window, "CmdSave");
        QCOMPARE(app_->messages.last(), saved());
        QCOMPARE(stateOf(window), u"browsing"_s);
        // One new or changed row shows that the failed attempt left nothing behind: a
        // half-finished first save would appear as an extra row.
        QCOMPARE(storedCodesAndRemarks(), stored);
    }

    void failedOpenLeavesTheWindowUsable() {
        app_->db.exec(u"DROP TABLE 员工评价;"_s);
        FrmWorkComment* window = openWindow();
        // The missing table is reported once, and the window opens all the same with a blank form.
        QCOMPARE(app_->messages.shown().size(), std::size_t(1));
        QCOMPARE(app_->messages.last().title, u"Quorrin"_s);
        QCOMPARE(shownForm(window), blankForm());
        QCOMPARE(stateOf(window), u"browsing"_s);

        click(window, "CmdMove");
        // The next command reports again, with one message more and not a series of them.
        QCOMPARE(app_->messages.shown().size(), std::size_t(2));
        click(window, "CmdRetrun");
        QVERIFY(!window->isLoaded());
    }

    // The backup closes every recordset on DbConn; the window goes on from the row it shows.
    void goesOnAfterABackup_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("shownAfter");
        QTest::addColumn<QStringList>("stored");
        const QStringList unchanged{u"A|"_s, u"B|"_s, u"C|"_s};
        QTest::newRow("move goes on from the shown row") << u"move"_s << u"C"_s << unchanged;
        QTest::newRow("delete removes the shown row")
            << u"delete"_s << u"C"_s << QStringList{u"A|"_s, u"C|"_s};
        // The new row is the last, so the window goes on to A. A second copy of "E001|新" would
        // mean that the save was repeated after the connection came back.
        QTest::newRow("a new row is stored once")
            << u"add"_s << u"A"_s << unchanged + QStringList{u"E001|新"_s};
        // B is the row being edited when the recordsets are closed. Its remarks must change in
        // place, with A and C untouched, and C is shown next.
        QTest::newRow("an edit is stored into its row")
            << u"edit"_s << u"C"_s << QStringList{u"A|"_s, u"B|新"_s, u"C|"_s};
        QTest::newRow("return, then load again") << u"return"_s << u"A"_s << unchanged;
    }
    void goesOnAfterABackup() {
        QFETCH(QString, command);
        QFETCH(QString, shownAfter);
        QFETCH(QStringList, stored);
        arrangeEmployees();
        arrange({{.code = u"A"_s}, {.code = u"B"_s}, {.code = u"C"_s}});
        FrmWorkComment* window = openWindow();
        click(window, "CmdMove"); // B is shown

        if (command == u"move"_s) {
            runBackup();
            click(window, "CmdMove");
        } else if (command == u"delete"_s) {
            runBackup();
            app_->messages.queueAnswer(MessageAnswer::Yes);
            click(window, "CmdDel");
        } else if (command == u"add"_s || command == u"edit"_s) {
            click(window, command == u"add"_s ? "CmdAdd" : "CmdEdit");
            if (command == u"add"_s)
                chooseCode(window, u"E001"_s);
            typeRemarks(window, u"新"_s);
            // Here the backup falls between typing and saving, so the save has to find its row
            // again while the entry stays in the form. For the other commands it comes before the
            // click.
            runBackup();
            click(window, "CmdSave");
            QCOMPARE(app_->messages.last(), saved());
        } else {
            runBackup();
            click(window, "CmdRetrun");
            QVERIFY(!window->isLoaded());
            // Loading starts again from the first row, so A is expected although B was shown
            // before.
            window->showIn(app_->mdiArea());
        }
        QCOMPARE(codeBox(window)->currentText(), shownAfter);
        QCOMPARE(stateOf(window), u"browsing"_s);
        QCOMPARE(storedCodesAndRemarks(), stored);

        // The code list is read again after the backup.
        runBackup();
        click(window, "CmdAdd");
        // There are two employees. In the "add" and "edit" cases the list may have been filled
        // before, so 2 also shows that reading it again does not append the codes a second time.
        QCOMPARE(codeBox(window)->count(), 2);
    }
};

int main(int argc, char** argv) {
    // Widgets need the application object, so it is made before the test object and outlives it.
    QApplication app(argc, argv);
    WorkCommentTest test;
    // qExec() returns 0 when every test passed, which makes its result fit as the exit code.
    return QTest::qExec(&test, argc, argv);
}

#include "WorkCommentTest.moc"
