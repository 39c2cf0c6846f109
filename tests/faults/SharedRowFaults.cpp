// Two writers on one row: two copies of the program (or two windows) show the same row; one saves, and
// the other, still showing the row as it was, saves or deletes. The later write is refused as changed
// elsewhere and writes nothing: the first save stays, the second writer keeps what it typed, and on
// taking the row as it now is it can store its change beside the first. A delete by a rowid that now
// belongs to a newer row deletes nothing.

#include "AppFixture.h"
#include "ChildControl.h"
#include "FaultChecks.h"
#include "FaultLedger.h"
#include "FaultSuite.h"
#include "TypedText.h"
#include "data/Connection.h"
#include "data/Recordset.h"
#include "data/Source.h"
#include "evaluations/FrmWorkComment.h"
#include "lists/ListWindow.h"
#include "lists/ListWindows.h"
#include "records/FrmRecord.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;
using namespace quorrin::data;
using quorrin::app::Message;
using quorrin::app::MessageAnswer;
using quorrin::app::MessageButtons;
using quorrin::app::MessageIcon;
using quorrin::test::AppFixture;
using quorrin::test::child;
using quorrin::test::TestDatabase;

namespace quorrin::faults {
enum class Cursor { Keyset, Snapshot };
} // namespace quorrin::faults

Q_DECLARE_METATYPE(quorrin::faults::Cursor)

namespace quorrin::faults {

namespace {

const QString kOldPhone = u"5550000"_s;
const QString kPhoneOfB = u"5551111"_s;
const QString kOldAddress = u"长沙市旧街1号"_s;
const QString kAddressOfA = u"长沙市新街2号"_s;

void addEmployee(const TestDatabase& db, const QString& code) {
    db.exec(u"INSERT INTO 员工档案 (员工编号, 性别, 婚姻状况, 所在部门, 职称, 原身份, 电话号码, 家庭地址) "
            u"VALUES ('%1', '男', '已婚', '营业部', '柜员', '干部', '%2', '%3')"_s.arg(code, kOldPhone,
                                                                                       kOldAddress));
}

// One copy of the program's view of 员工档案: a recordset on a connection of its own.
std::unique_ptr<Recordset> openEmployees(const TestDatabase& db, Cursor cursor) {
    auto connection = std::make_shared<Connection>(db.connectionString());
    connection->open();
    auto rows = std::make_unique<Recordset>();
    rows->setCursorLocation(cursor == Cursor::Keyset ? CursorLocation::Server : CursorLocation::Client);
    rows->open(Source::table(u"员工档案"_s), connection,
               cursor == Cursor::Keyset ? CursorType::Keyset : CursorType::Dynamic, LockType::Optimistic);
    return rows;
}

QString stored(const TestDatabase& db, const QString& column, const QString& code = u"E0001"_s) {
    return db.scalar(u"SELECT %1 FROM 员工档案 WHERE 员工编号 = '%2'"_s.arg(column, code));
}

void addCursorRows() {
    QTest::addColumn<Cursor>("cursor");
    QTest::newRow("keyset cursor") << Cursor::Keyset;
    QTest::newRow("snapshot") << Cursor::Snapshot;
}

// ---- The windows -----------------------------------------------------------------------------------

void click(QWidget& window, const char* button) {
    child<QPushButton>(&window, button)->click();
}

// Types over what the box shows, key by key.
void retype(QWidget& window, const char* box, const QString& text) {
    auto* edit = child<QLineEdit>(&window, box);
    edit->setFocus();
    edit->selectAll();
    typeKeyByKey(edit, text);
}

QString shownIn(QWidget& window, const char* box) {
    return child<QLineEdit>(&window, box)->text();
}

bool isEditing(QWidget& window, const char* saveButton) {
    return child<QPushButton>(&window, saveButton)->isVisible();
}

const Message kSaved{u"数据已保存"_s, u"保存成功"_s, MessageIcon::None, MessageButtons::Ok};
const Message kDeleteQuestion{u"确定要删除吗？"_s, u"删除信息"_s, MessageIcon::Information,
                              MessageButtons::YesNo};

// Empty when `message` is the question that a write was refused because the row changed elsewhere.
QString notTheConflictQuestion(const Message& message, const QString& table) {
    if (message.title == u"记录已被更改"_s && message.buttons == MessageButtons::YesNo &&
        message.icon == MessageIcon::Warning && message.text.contains(table) &&
        message.text.contains(u"其他用户或窗口修改或删除"_s))
        return {};
    return u"not the question about a row changed elsewhere: "_s + message.title + u" / "_s + message.text;
}

#define QVERIFY_CONFLICT_QUESTION(message, table)                                                            \
    do {                                                                                                     \
        const QString wrong_ = notTheConflictQuestion(message, table);                                       \
        QVERIFY2(wrong_.isEmpty(), qPrintable(wrong_));                                                      \
    } while (false)

class SharedRowFaults : public FaultCases {
    Q_OBJECT

private Q_SLOTS:
    // B changes the phone and saves; A, still holding the old phone, changes the address and saves.
    void twoWritersOnOneRow_data() { addCursorRows(); }
    void twoWritersOnOneRow() {
        QFETCH(Cursor, cursor);
        TestDatabase db;
        addEmployee(db, u"E0001"_s);
        SaveLog phones(u"员工档案"_s, u"电话号码"_s);
        phones.acknowledge(kOldPhone);
        auto a = openEmployees(db, cursor);
        auto b = openEmployees(db, cursor);
        QCOMPARE(a->value(u"电话号码"_s).toText(), kOldPhone);
        QCOMPARE(b->value(u"电话号码"_s).toText(), kOldPhone);

        b->setValue(u"电话号码"_s, kPhoneOfB);
        QVERIFY_STORED(b->update());
        phones.replace(kOldPhone, kPhoneOfB);

        a->setValue(u"家庭地址"_s, kAddressOfA);
        QVERIFY_REFUSED(refusalIfAny([&] { a->update(); }), ErrorNumber::ChangedElsewhere, {u"员工档案"_s});
        QCOMPARE(a->editMode(), EditMode::Editing);
        QCOMPARE(a->value(u"家庭地址"_s).toText(), kAddressOfA);
        QCOMPARE(stored(db, u"家庭地址"_s), kOldAddress);
        QVERIFY_SURVIVED(db, phones);

        QVERIFY(a->resyncCurrent());
        QCOMPARE(a->value(u"电话号码"_s).toText(), kPhoneOfB);
        a->setValue(u"家庭地址"_s, kAddressOfA);
        QVERIFY_STORED(a->update());
        QVERIFY_SURVIVED(db, phones);
        QCOMPARE(stored(db, u"家庭地址"_s), kAddressOfA);
    }

    // B deletes E0030 and adds E0031, which takes rowid 30 again; A, still on E0030, deletes.
    void aDeleteByAReusedRowid_data() { addCursorRows(); }
    void aDeleteByAReusedRowid() {
        QFETCH(Cursor, cursor);
        TestDatabase db;
        for (int n = 1; n <= 30; ++n)
            addEmployee(db, u"E%1"_s.arg(n, 4, 10, QLatin1Char('0')));
        SaveLog codes(u"员工档案"_s, u"员工编号"_s);
        auto a = openEmployees(db, cursor);
        auto b = openEmployees(db, cursor);
        a->moveLast();
        b->moveLast();
        QCOMPARE(a->value(0).toText(), u"E0030"_s);

        QVERIFY_STORED(b->deleteCurrent());
        b->addNew();
        for (const auto& [column, value] : {std::pair{u"员工编号"_s, u"E0031"_s},
                                            {u"性别"_s, u"女"_s},
                                            {u"婚姻状况"_s, u"未婚"_s},
                                            {u"所在部门"_s, u"营业部"_s},
                                            {u"职称"_s, u"柜员"_s}})
            b->setValue(column, value);
        QVERIFY_STORED(b->update());
        codes.acknowledge(u"E0031"_s);
        QCOMPARE(stored(db, u"rowid"_s, u"E0031"_s), u"30"_s);

        QVERIFY_REFUSED(refusalIfAny([&] { a->deleteCurrent(); }), ErrorNumber::ChangedElsewhere,
                        {u"员工档案"_s});
        QVERIFY_SURVIVED(db, codes);
        QCOMPARE(db.scalar(u"SELECT count(*) FROM 员工档案"_s), u"30"_s);
    }

    // Two record windows, as two copies of the program show them, on E0001. A answers No first (it
    // keeps what it typed and stores nothing), then Yes (it shows the row as B left it), and then
    // makes its change again.
    void twoRecordWindowsOnOneRow() {
        AppFixture app;
        addEmployee(app.db, u"E0001"_s);
        SaveLog phones(u"员工档案"_s, u"电话号码"_s);
        records::FrmRecord a;
        records::FrmRecord b;
        a.showIn(app.mdiArea());
        b.showIn(app.mdiArea());

        click(b, "CmdEdit");
        retype(b, "TxtTel", kPhoneOfB);
        click(b, "CmdSave");
        QCOMPARE(app.messages.shown(), std::vector<Message>{kSaved});
        phones.acknowledge(kPhoneOfB);
        app.messages.clear();

        click(a, "CmdEdit");
        QCOMPARE(shownIn(a, "TxtTel"), kOldPhone);
        retype(a, "TxtAddress", kAddressOfA);
        app.messages.queueAnswer(MessageAnswer::No);
        click(a, "CmdSave");
        QCOMPARE(app.messages.shown().size(), std::size_t(1));
        QVERIFY_CONFLICT_QUESTION(app.messages.last(), u"员工档案"_s);
        QVERIFY(isEditing(a, "CmdSave"));
        QCOMPARE(shownIn(a, "TxtAddress"), kAddressOfA);
        QCOMPARE(stored(app.db, u"家庭地址"_s), kOldAddress);
        QVERIFY_SURVIVED(app.db, phones);

        app.messages.clear();
        app.messages.queueAnswer(MessageAnswer::Yes);
        click(a, "CmdSave");
        QCOMPARE(app.messages.shown().size(), std::size_t(1));
        QVERIFY_CONFLICT_QUESTION(app.messages.last(), u"员工档案"_s);
        QVERIFY(!isEditing(a, "CmdSave"));
        QCOMPARE(shownIn(a, "TxtTel"), kPhoneOfB);
        QCOMPARE(shownIn(a, "TxtAddress"), kOldAddress);

        app.messages.clear();
        click(a, "CmdEdit");
        retype(a, "TxtAddress", kAddressOfA);
        click(a, "CmdSave");
        QCOMPARE(app.messages.shown(), std::vector<Message>{kSaved});
        QVERIFY_SURVIVED(app.db, phones);
        QCOMPARE(stored(app.db, u"家庭地址"_s), kAddressOfA);
    }

    // Both windows on E0002; B deletes it, another writer adds E0003 (rowid 2 again), and A, still
    // showing E0002, deletes: nothing is deleted, and on Yes A shows the row the rowid now holds.
    void twoRecordWindowsDeleteByAReusedRowid() {
        AppFixture app;
        addEmployee(app.db, u"E0001"_s);
        addEmployee(app.db, u"E0002"_s);
        SaveLog codes(u"员工档案"_s, u"员工编号"_s);
        codes.acknowledge(u"E0001"_s);
        records::FrmRecord a;
        records::FrmRecord b;
        a.showIn(app.mdiArea());
        b.showIn(app.mdiArea());
        click(a, "CmdMove");
        click(b, "CmdMove");
        QCOMPARE(shownIn(a, "TxtCode"), u"E0002"_s);

        app.messages.queueAnswer(MessageAnswer::Yes);
        click(b, "CmdDel");
        QCOMPARE(app.messages.shown(), std::vector<Message>{kDeleteQuestion});
        addEmployee(app.db, u"E0003"_s);
        codes.acknowledge(u"E0003"_s);
        QCOMPARE(stored(app.db, u"rowid"_s, u"E0003"_s), u"2"_s);

        app.messages.clear();
        app.messages.queueAnswer(MessageAnswer::Yes);
        app.messages.queueAnswer(MessageAnswer::Yes);
        click(a, "CmdDel");
        QCOMPARE(app.messages.shown().size(), std::size_t(2));
        QCOMPARE(app.messages.shown().front(), kDeleteQuestion);
        QVERIFY_CONFLICT_QUESTION(app.messages.last(), u"员工档案"_s);
        QVERIFY_SURVIVED(app.db, codes);
        QCOMPARE(app.db.scalar(u"SELECT count(*) FROM 员工档案"_s), u"2"_s);
        QCOMPARE(shownIn(a, "TxtCode"), u"E0003"_s);
    }

    // Two evaluation windows (both on the shared connection) on one evaluation: B changes the remarks,
    // A's later change of them is refused and kept, and on Yes A shows B's remarks.
    void twoEvaluationWindowsOnOneRow() {
        AppFixture app;
        app.db.exec(
            u"INSERT INTO 员工评价 VALUES ('E0001', '张三', '营业部', '2024-01-02 00:00:00', '非常满意', "
            u"'全勤', '优秀', '熟练', '旧备注', '四级', 16)"_s);
        SaveLog remarks(u"员工评价"_s, u"其它备注"_s);
        evaluations::FrmWorkComment a;
        evaluations::FrmWorkComment b;
        a.showIn(app.mdiArea());
        b.showIn(app.mdiArea());
        const auto retypeRemarks = [](QWidget& window, const QString& text) {
            auto* box = child<QPlainTextEdit>(&window, "TxtBeiZhu");
            box->setFocus();
            box->selectAll();
            typeKeyByKey(box, text);
        };
        const auto remarksIn = [](QWidget& window) {
            return child<QPlainTextEdit>(&window, "TxtBeiZhu")->toPlainText();
        };

        click(b, "CmdEdit");
        retypeRemarks(b, u"B的备注"_s);
        click(b, "CmdSave");
        QCOMPARE(app.messages.shown(), std::vector<Message>{kSaved});
        remarks.acknowledge(u"B的备注"_s);
        app.messages.clear();

        click(a, "CmdEdit");
        retypeRemarks(a, u"A的备注"_s);
        app.messages.queueAnswer(MessageAnswer::No);
        click(a, "CmdSave");
        QCOMPARE(app.messages.shown().size(), std::size_t(1));
        QVERIFY_CONFLICT_QUESTION(app.messages.last(), u"员工评价"_s);
        QVERIFY(isEditing(a, "CmdSave"));
        QCOMPARE(remarksIn(a), u"A的备注"_s);
        QVERIFY_SURVIVED(app.db, remarks);

        app.messages.queueAnswer(MessageAnswer::Yes);
        click(a, "CmdSave");
        QVERIFY(!isEditing(a, "CmdSave"));
        QCOMPARE(remarksIn(a), u"B的备注"_s);
        QVERIFY_SURVIVED(app.db, remarks);
    }

    // Two 职务管理 windows on one title: B renames it; A's later rename is refused and kept, and on Yes
    // A shows B's name and leaves editing.
    void twoListWindowsOnOneRow() {
        AppFixture app;
        app.db.exec(u"INSERT INTO 员工职务 VALUES ('柜员')"_s);
        SaveLog titles(u"员工职务"_s, u"员工职务"_s);
        const std::unique_ptr<lists::ListWindow> a = lists::makeFrm员工职务();
        const std::unique_ptr<lists::ListWindow> b = lists::makeFrm员工职务();
        a->showIn(app.mdiArea());
        b->showIn(app.mdiArea());

        click(*b, "cmdEdit");
        retype(*b, "txtFields(0)", u"综合柜员"_s);
        click(*b, "cmdUpdate");
        titles.acknowledge(u"综合柜员"_s);
        QCOMPARE(app.messages.shown(), std::vector<Message>{});

        click(*a, "cmdEdit");
        retype(*a, "txtFields(0)", u"大堂经理"_s);
        app.messages.queueAnswer(MessageAnswer::No);
        click(*a, "cmdUpdate");
        QCOMPARE(app.messages.shown().size(), std::size_t(1));
        QVERIFY_CONFLICT_QUESTION(app.messages.last(), u"员工职务"_s);
        QVERIFY(a->editing());
        QCOMPARE(shownIn(*a, "txtFields(0)"), u"大堂经理"_s);
        QVERIFY_SURVIVED(app.db, titles);

        app.messages.queueAnswer(MessageAnswer::Yes);
        click(*a, "cmdUpdate");
        QVERIFY(!a->editing());
        QCOMPARE(shownIn(*a, "txtFields(0)"), u"综合柜员"_s);
        QVERIFY_SURVIVED(app.db, titles);
        QCOMPARE(app.db.scalar(u"SELECT count(*) FROM 员工职务"_s), u"1"_s);
    }
};

} // namespace

std::unique_ptr<QObject> sharedRowFaults() {
    return std::make_unique<SharedRowFaults>();
}

} // namespace quorrin::faults

#include "SharedRowFaults.moc"
