#include "records/FrmRecord.h"

#include "AppFixture.h"
#include "ButtonPlaces.h"
#include "ChildControl.h"
#include "ComboTyping.h"
#include "DatabaseOutOfReach.h"
#include "FileOnly.h"
#include "GridClicks.h"
#include "StatementLog.h"
#include "WindowFrame.h"
#include "WriteLock.h"
#include "data/CellStore.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/Recordset.h"
#include "kit/export/SpreadsheetLauncher.h"
#include "kit/services/ChineseFonts.h"
#include "kit/services/Twips.h"
#include "kit/windowkit/DataGrid.h"
#include "kit/windowkit/SortedRowsModel.h"
#include "records/SnapshotReader.h"

#include <QAccessible>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <malloc.h>
#include <memory>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;
using quorrin::app::Border;
using quorrin::app::ControlBox;
using quorrin::app::DataGrid;
using quorrin::app::Message;
using quorrin::app::MessageAnswer;
using quorrin::app::MessageButtons;
using quorrin::app::MessageIcon;
using quorrin::data::CellTable;
using quorrin::data::Recordset;
using quorrin::test::ChooseBy;
namespace ErrorNumber = quorrin::data::ErrorNumber;
using quorrin::records::FrmRecord;
using quorrin::records::SnapshotReader;
using quorrin::test::AppFixture;
using quorrin::test::checkWindowFrame;
using quorrin::test::child;
using quorrin::test::Leave;
using quorrin::test::shownButtonPlaces;

namespace {

// One row of 员工档案 as text, the 27 columns in table order (排班 last); "NULL" stands for null.
using Row = QStringList;

// The controls in the order of the columns they carry: ordinals 0 to 25, then comPb for 排班.
const QStringList kControls{
    u"TxtCode"_s,     u"TxtName"_s,     u"CmbSex"_s,          u"TxtPlace"_s,        u"DTPBrithday"_s,
    u"TxtEdu"_s,      u"TxtSubject"_s,  u"TxtIDCard"_s,       u"CmbMarrageState"_s, u"TxtPolity"_s,
    u"TxtTel"_s,      u"TxtPostCode"_s, u"TxtEmail"_s,        u"TxtAddress"_s,      u"DTPInCompanyDate"_s,
    u"DTPRiceDate"_s, u"TxtBranch"_s,   u"DTPInBranchDate"_s, u"TxtTiltle"_s,       u"DTPTitleDate"_s,
    u"TxtForID"_s,    u"TxtForTitle"_s, u"TxtForUnit"_s,      u"DTPForInToWork"_s,  u"TxtWork"_s,
    u"TxtBeiZhu"_s,   u"comPb"_s};
constexpr int kRecordControls = 26;
constexpr int kShift = 26;
const QString kDateForm = u"yyyy-MM-dd HH:mm:ss"_s;

// Employee n: every column differs from the same column of other employees and from every other
// date column, so that a control bound to the wrong column shows.
Row employee(int n) {
    const QString i = QString::number(n);
    const auto date = [n](int year, int month) {
        return QDate(year, month, n).toString(u"yyyy-MM-dd"_s) + u" 00:00:00"_s;
    };
    return {u"E00"_s + i,
            u"姓名"_s + i,
            n % 2 ? u"男"_s : u"女"_s,
            u"籍贯"_s + i,
            date(1980, 1),
            u"学历"_s + i,
            u"专业"_s + i,
            u"11010119800101000"_s + i,
            n % 2 ? u"已婚"_s : u"未婚"_s,
            u"政治面貌"_s + i,
            u"010-555"_s + i,
            u"10000"_s + i,
            u"e"_s + i + u"@bank.cn"_s,
            u"地址"_s + i,
            date(2000, 2),
            date(2000, 3),
            u"部门"_s + i,
            date(2001, 4),
            u"职称"_s + i,
            date(2002, 5),
            u"原身份"_s + i,
            u"原职务"_s + i,
            u"原单位"_s + i,
            date(1999, 6),
            u"经验"_s + i,
            u"备注"_s + i,
            u"上午"_s};
}

// What a user types for a new employee: surrounding spaces, texts outside the combos' items, several
// lines.
Row typedEmployee() {
    return {u" E900 "_s,
            u"  张三 "_s,
            u" 男"_s,
            u"湖南 长沙 "_s,
            u"1975-05-06 00:00:00"_s,
            u"大专 "_s,
            u" 会计"_s,
            u"43010219750506001X"_s,
            u"离异"_s,
            u" 群众"_s,
            u"0731-8888666"_s,
            u"410000"_s,
            u"zs@bank.cn "_s,
            u" 长沙市 芙蓉区 "_s,
            u"1996-07-01 00:00:00"_s,
            u"1996-08-01 00:00:00"_s,
            u" 营业部"_s,
            u"1998-09-01 00:00:00"_s,
            u"柜员 "_s,
            u"2003-10-01 00:00:00"_s,
            u" 工人 "_s,
            u"班长"_s,
            u" 长沙纺织厂"_s,
            u"1993-11-01 00:00:00"_s,
            u"第一行\n第二行 "_s,
            u"  "_s,
            u"轮班"_s};
}

QString sqlLiteral(const QString& value) {
    if (value == u"NULL"_s)
        return value;
    return quorrin::test::sqlQuoted(value);
}

#if defined(__SANITIZE_ADDRESS__)
extern "C" std::size_t __sanitizer_get_current_allocated_bytes(); // the sanitizer's own count
#endif

// The heap's bytes in use, as the allocator in use counts them: glibc's, whether from its arena or
// mapped on their own, or the address sanitizer's.
std::size_t heapInUse() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 heap = mallinfo2();
    return heap.uordblks + heap.hblkhd;
#endif
}

void insert(const quorrin::test::TestDatabase& db, const Row& row) {
    QStringList values;
    for (const QString& value : row)
        values << sqlLiteral(value);
    db.exec(u"INSERT INTO 员工档案 VALUES ("_s + values.join(u", "_s) + u')');
}

// `count` employees E1, E2, ... with only the columns the table requires.
void insertPlainEmployees(const quorrin::test::TestDatabase& db, int count) {
    db.exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
            u"INSERT INTO 员工档案 (员工编号, 性别, 婚姻状况, 所在部门, 职称) "
            u"SELECT 'E' || i, '男', '已婚', '营业部', '柜员' FROM n"_s.arg(count));
}

Message ok(const QString& text, const QString& title, MessageIcon icon = MessageIcon::None) {
    return {text, title, icon, MessageButtons::Ok};
}
const Message kDeleteQuestion{u"确定要删除吗？"_s, u"删除信息"_s, MessageIcon::Information,
                              MessageButtons::YesNo};
const Message kSaved = ok(u"数据已保存"_s, u"保存成功"_s);
const Message kNoRecordToMove = ok(u"当前没有任何记录"_s, u"移动记录"_s);
const Message kRefused = ok(u"员工编号已存在,\r\n或性别、婚姻状况、部门、职称有空选项！"_s, u"输入错误"_s,
                            MessageIcon::Information);

QString today() {
    return QDate::currentDate().toString(u"yyyy-MM-dd"_s) + u" 00:00:00"_s;
}

// While it lives, the workbooks the export would show are recorded instead; `whileOpening` runs
// inside the export, as the spreadsheet is being started.
class RecordedLaunches {
public:
    explicit RecordedLaunches(std::function<void()> whileOpening = {})
        : previous_(quorrin::app::setSpreadsheetLauncher(
              std::make_unique<Launcher>(opened, std::move(whileOpening)))) {}
    ~RecordedLaunches() { quorrin::app::setSpreadsheetLauncher(std::move(previous_)); }
    RecordedLaunches(const RecordedLaunches&) = delete;
    RecordedLaunches& operator=(const RecordedLaunches&) = delete;

    QStringList opened;

private:
    class Launcher final : public quorrin::app::SpreadsheetLauncher {
    public:
        Launcher(QStringList& opened, std::function<void()> whileOpening)
            : opened_(opened), whileOpening_(std::move(whileOpening)) {}
        void open(const QString& workbookPath) override {
            opened_ << workbookPath;
            if (whileOpening_)
                whileOpening_();
        }

    private:
        QStringList& opened_;
        std::function<void()> whileOpening_;
    };

    std::unique_ptr<quorrin::app::SpreadsheetLauncher> previous_;
};

// The window over a fresh database file with `employees` rows, employee(1) to employee(n); open()
// loads it into the fixture's MDI area.
// SQL that makes every `event` (UPDATE or DELETE) on 员工档案 fail: a trigger that writes to the table
// 日志, which is gone. Each engine has its own form of a trigger.
QString triggerOnAMissingTable(const QString& event) {
    if (quorrin::test::TestDatabase::engineUnderTest() == quorrin::test::Engine::Server)
        return u"CREATE TABLE 日志 (x int); CREATE FUNCTION 记录修改() RETURNS trigger LANGUAGE plpgsql AS "
               u"$$ BEGIN INSERT INTO 日志 VALUES (1); RETURN NULL; END $$; CREATE TRIGGER 记录修改 "
               u"BEFORE %1 ON 员工档案 FOR EACH ROW EXECUTE FUNCTION 记录修改(); DROP TABLE 日志;"_s.arg(
                   event);
    return u"CREATE TABLE 日志 (x); CREATE TRIGGER 记录修改 BEFORE %1 ON 员工档案 "
           u"BEGIN INSERT INTO 日志 VALUES (1); END; DROP TABLE 日志;"_s.arg(event);
}

class RecordWindow {
public:
    explicit RecordWindow(int employees = 0) {
        for (int n = 1; n <= employees; ++n)
            insert(app.db, employee(n));
    }

    void open() { window.showIn(app.mdiArea()); }

    template <class T> T* get(const QString& name) const {
        return child<T>(&window, name.toUtf8().constData());
    }
    QWidget* control(int column) const { return get<QWidget>(kControls.at(column)); }

    // Clicks a button the user can reach: shown and enabled.
    bool press(const QString& name) const {
        auto* button = get<QPushButton>(name);
        if (!button->isVisible() || !button->isEnabled())
            return false;
        button->click();
        return true;
    }

    Row shown() const {
        Row row;
        for (int column = 0; column < kControls.size(); ++column) {
            QWidget* widget = control(column);
            if (auto* edit = qobject_cast<QLineEdit*>(widget))
                row << edit->text();
            else if (auto* combo = qobject_cast<QComboBox*>(widget))
                row << combo->currentText();
            else if (auto* notes = qobject_cast<QPlainTextEdit*>(widget))
                row << notes->toPlainText();
            else
                row << qobject_cast<QDateEdit*>(widget)->dateTime().toString(kDateForm);
        }
        return row;
    }

    void type(int column, const QString& value) const {
        QWidget* widget = control(column);
        if (auto* edit = qobject_cast<QLineEdit*>(widget))
            edit->setText(value);
        else if (auto* combo = qobject_cast<QComboBox*>(widget))
            combo->setEditText(value);
        else if (auto* notes = qobject_cast<QPlainTextEdit*>(widget))
            notes->setPlainText(value);
        else
            qobject_cast<QDateEdit*>(widget)->setDateTime(QDateTime::fromString(value, kDateForm));
    }
    void type(const Row& row) const {
        for (int column = 0; column < row.size(); ++column)
            type(column, row.at(column));
    }

    QString count() const { return get<QLabel>(u"LblCount"_s)->text(); }
    QTabWidget* tabs() const { return get<QTabWidget>(u"SSTRecord"_s); }
    int page() const { return tabs()->currentIndex(); }

    // "Browsing" or "Editing" when buttons and controls agree with one of the two, else what is seen.
    QString layout() const {
        QStringList seen;
        for (const QString& name : {u"CmdAdd"_s, u"CmdEdit"_s, u"CmdDel"_s, u"CmdMove"_s, u"CmdSave"_s})
            if (get<QPushButton>(name)->isVisible())
                seen << name;
        if (get<QPushButton>(u"CmdRetrun"_s)->isEnabled())
            seen << u"CmdRetrun"_s;
        int enabled = 0;
        for (int column = 0; column < kRecordControls; ++column)
            enabled += control(column)->isEnabled() ? 1 : 0;
        const bool shiftEnabled = control(kShift)->isEnabled();
        const QStringList browsing{u"CmdAdd"_s, u"CmdEdit"_s, u"CmdDel"_s, u"CmdMove"_s, u"CmdRetrun"_s};
        if (seen == browsing && enabled == 0 && shiftEnabled)
            return u"Browsing"_s;
        if (seen == QStringList{u"CmdSave"_s} && enabled == kRecordControls && shiftEnabled)
            return u"Editing"_s;
        return u"buttons %1, %2 record controls enabled, comPb %3"_s.arg(seen.join(u' '))
            .arg(enabled)
            .arg(shiftEnabled ? u"enabled"_s : u"disabled"_s);
    }

    std::vector<Row> stored() const {
        return app.db.rows(u"SELECT %1 FROM 员工档案 ORDER BY rowid"_s.arg(app.db.columnsOf(u"员工档案"_s)));
    }

    DataGrid* grid() const { return get<DataGrid>(u"VSDateRecord"_s); }
    QTimer* timer() const { return get<QTimer>(u"Tmr"_s); }
    void tick() const { QMetaObject::invokeMethod(timer(), "timeout"); }
    SnapshotReader* reader() const { return window.findChild<SnapshotReader*>(); }
    bool reading() const { return reader()->isReading(); }
    // A tick, then the read it started, if any, until its result has been taken; false if it never ends.
    [[nodiscard]] bool refresh() const {
        tick();
        return QTest::qWaitFor([this] { return !reading(); });
    }

    AppFixture app;
    FrmRecord window;
};

enum class Start { Adding, Editing };
enum class Rebind { LoadAgain, RefreshClick };

} // namespace

Q_DECLARE_METATYPE(Start)
Q_DECLARE_METATYPE(ChooseBy)
Q_DECLARE_METATYPE(Rebind)
Q_DECLARE_METATYPE(MessageAnswer)

class FrmRecordTest : public QObject {
    Q_OBJECT

    QTemporaryDir exportParent_;

private slots:
    void initTestCase() {
        quorrin::app::installChineseFonts();
        // Exported workbooks go to a private folder under the temporary folder: this test's own.
        qputenv("TMPDIR", QFile::encodeName(exportParent_.path()));
    }

    // The grid's copies are read on a worker thread: Qt's complaints about objects used or moved
    // across threads are faults.
    void init() {
        QTest::failOnWarning(QRegularExpression(u"thread"_s, QRegularExpression::CaseInsensitiveOption));
    }

    void controls_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("kind");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("items");

        const auto text = [](const char* name, const QString& caption, int limit, int page = 0) {
            QTest::newRow(name) << QString::fromLatin1(name) << QByteArray("QLineEdit") << page << caption
                                << limit << QStringList();
        };
        const auto combo = [](const char* name, const QString& caption, const QStringList& items,
                              int page = 0) {
            QTest::newRow(name) << QString::fromLatin1(name) << QByteArray("QComboBox") << page << caption
                                << 0 << items;
        };
        const auto date = [](const char* name, const QString& caption, int page = 0) {
            QTest::newRow(name) << QString::fromLatin1(name) << QByteArray("QDateEdit") << page << caption
                                << 0 << QStringList();
        };
        const auto notes = [](const char* name, const QString& caption) {
            QTest::newRow(name) << QString::fromLatin1(name) << QByteArray("QPlainTextEdit") << 1 << caption
                                << 0 << QStringList();
        };
        text("TxtCode", u"员工编号："_s, 10);
        text("TxtName", u"员工姓名："_s, 10);
        combo("CmbSex", u"性    别："_s, {u"男"_s, u"女"_s});
        text("TxtPlace", u"籍    贯："_s, 20);
        date("DTPBrithday", u"出生日期："_s);
        text("TxtEdu", u"学    历："_s, 10);
        text("TxtSubject", u"专    业："_s, 20);
        text("TxtIDCard", u"身份证号："_s, 18);
        combo("CmbMarrageState", u"婚姻状况："_s, {u"已婚"_s, u"未婚"_s});
        text("TxtPolity", u"政治面貌："_s, 20);
        text("TxtTel", u"电话号码："_s, 12);
        text("TxtPostCode", u"邮政编码："_s, 6);
        text("TxtEmail", u"电子邮箱："_s, 20);
        text("TxtAddress", u"家庭地址："_s, 200);
        date("DTPInCompanyDate", u"进入公司时间："_s);
        date("DTPRiceDate", u"起薪时间："_s);
        combo("TxtBranch", u"所在部门："_s, {});
        date("DTPInBranchDate", u"调入部门时间："_s);
        combo("TxtTiltle", u"职    称："_s, {});
        date("DTPTitleDate", u"职称时间："_s);
        text("TxtForID", u"原身份："_s, 20, 1);
        text("TxtForTitle", u"原职务："_s, 20, 1);
        text("TxtForUnit", u"原来工作单位："_s, 40, 1);
        date("DTPForInToWork", u"参加工作时间："_s, 1);
        notes("TxtWork", u"工作经验："_s);
        notes("TxtBeiZhu", u"其它备注："_s);
        combo("comPb", u"排班信息:"_s, {u"上午"_s, u"下午"_s, u"全天"_s, u"夜班"_s}, 1);
    }
    void controls() {
        QFETCH(QString, name);
        QFETCH(QByteArray, kind);
        QFETCH(int, page);
        QFETCH(QString, caption);
        QFETCH(int, limit);
        QFETCH(QStringList, items);
        RecordWindow w;
        QWidget* widget = w.get<QWidget>(name);
        QVERIFY(widget->inherits(kind.constData()));
        QVERIFY(w.tabs()->widget(page)->isAncestorOf(widget));

        QStringList captions;
        for (const QLabel* label : w.window.findChildren<QLabel*>())
            if (label->buddy() == widget)
                captions << label->text();
        QCOMPARE(captions, QStringList{caption});

        if (auto* edit = qobject_cast<QLineEdit*>(widget))
            QCOMPARE(edit->maxLength(), limit);
        if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            QVERIFY(combo->isEditable());
            QStringList listed;
            for (int i = 0; i < combo->count(); ++i)
                listed << combo->itemText(i);
            QCOMPARE(listed, items);
        }
        if (auto* date = qobject_cast<QDateEdit*>(widget))
            QVERIFY(date->calendarPopup());
        if (auto* notesBox = qobject_cast<QPlainTextEdit*>(widget)) {
            QCOMPARE(notesBox->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
            QVERIFY(notesBox->tabChangesFocus());
        }
    }

    void windowFrame() {
        RecordWindow w;
        w.open();
        checkWindowFrame(w.window,
                         {u"员工档案"_s, {7230, 6105}, Border::Fixed, ControlBox::Hidden, [](QSizeF main) {
                              return QPointF(main.width() / 5, 0);
                          }});

        QCOMPARE(w.tabs()->count(), 3);
        QCOMPARE(w.tabs()->tabText(0), u"基本信息"_s);
        QCOMPARE(w.tabs()->tabText(1), u"工作信息"_s);
        QCOMPARE(w.tabs()->tabText(2), u"信息列表"_s);
        QVERIFY(w.tabs()->widget(2)->isAncestorOf(w.grid()));
        QVERIFY(w.tabs()->widget(2)->isAncestorOf(w.get<QPushButton>(u"cmdExcel"_s)));
        QCOMPARE(w.get<QPushButton>(u"cmdExcel"_s)->text(), u"打印(&P)"_s);
        QCOMPARE(w.grid()->accessibleName(), u"员工档案列表"_s);
        QVERIFY(w.get<QPushButton>(u"CmdRefresh"_s)->isHidden());
        QCOMPARE(w.timer()->interval(), 6000);
        QVERIFY(w.timer()->isActive());
    }

    // Every page fits the fixed window with the Chinese font: no caption or control is squeezed.
    void pagesFitTheWindow() {
        RecordWindow w(2);
        w.open();
        for (int page = 0; page < w.tabs()->count(); ++page) {
            w.tabs()->setCurrentIndex(page);
            w.window.layout()->activate();
            w.tabs()->currentWidget()->layout()->activate();
            QVERIFY(w.window.layout()->minimumSize().width() <= w.window.width());
            QVERIFY(w.window.layout()->minimumSize().height() <= w.window.height());
            for (QWidget* widget : w.window.findChildren<QWidget*>()) {
                if (!widget->isVisible() ||
                    !(qobject_cast<QLabel*>(widget) || qobject_cast<QPushButton*>(widget)))
                    continue;
                const QSize need = widget->sizeHint();
                QVERIFY2(widget->width() >= need.width() && widget->height() >= need.height(),
                         qPrintable(widget->objectName() + u' ' + widget->property("text").toString()));
            }
        }
    }

    // 保存 stands where 移动 stood and the row does not move, while adding or editing and after.
    void saveTakesThePlaceOfMove_data() {
        QTest::addColumn<Start>("start");
        QTest::newRow("adding") << Start::Adding;
        QTest::newRow("editing") << Start::Editing;
    }
    void saveTakesThePlaceOfMove() {
        QFETCH(Start, start);
        RecordWindow w(1);
        w.open();
        const QMap<QString, QRect> browsing = shownButtonPlaces(&w.window);
        QCOMPARE(browsing.keys(),
                 (QStringList{u"CmdAdd"_s, u"CmdDel"_s, u"CmdEdit"_s, u"CmdMove"_s, u"CmdRetrun"_s}));

        QVERIFY(w.press(start == Start::Adding ? u"CmdAdd"_s : u"CmdEdit"_s));
        const QMap<QString, QRect> editing = shownButtonPlaces(&w.window);
        QCOMPARE(editing.keys(), (QStringList{u"CmdRetrun"_s, u"CmdSave"_s}));
        QCOMPARE(editing.value(u"CmdSave"_s), browsing.value(u"CmdMove"_s));
        QCOMPARE(editing.value(u"CmdRetrun"_s), browsing.value(u"CmdRetrun"_s));

        w.type(typedEmployee());
        QVERIFY(w.press(u"CmdSave"_s));
        QCOMPARE(w.app.messages.last(), kSaved);
        QCOMPARE(shownButtonPlaces(&w.window), browsing);
    }

    void opensOnAnEmptyTable() {
        RecordWindow w;
        w.open();
        Row expected;
        for (int column = 0; column < kControls.size(); ++column)
            expected << (qobject_cast<QDateEdit*>(w.control(column)) ? today() : QString());
        QCOMPARE(w.shown(), expected);
        QCOMPARE(w.count(), u"0"_s);
        QCOMPARE(w.layout(), u"Browsing"_s);
        QCOMPARE(w.page(), 0);
        QCOMPARE(w.grid()->model()->rowCount(), 0);
        QCOMPARE(w.app.messages.shown(), std::vector<Message>{});
    }

    void opensOnAFilledTableAtTheFirstRow() {
        RecordWindow w(3);
        w.open();
        QCOMPARE(w.shown(), employee(1));
        QCOMPARE(w.count(), u"3"_s);
        QCOMPARE(w.layout(), u"Browsing"_s);
        QCOMPARE(w.grid()->model()->rowCount(), 3);
        QCOMPARE(w.grid()->model()->headerData(26, Qt::Horizontal).toString(), u"排班"_s);
    }

    // A screen reader reads the number of records, and what it is beside it.
    void recordCountIsReadByAssistiveTechnology() {
        RecordWindow w(3);
        w.open();
        QAccessibleInterface* count = QAccessible::queryAccessibleInterface(w.get<QLabel>(u"LblCount"_s));
        QVERIFY(count);
        QCOMPARE(count->text(QAccessible::Name), u"3"_s);
        QCOMPARE(count->text(QAccessible::Description), u"当前记录条数"_s);
    }

    // The window's record and its grid come from one reading of the table; the grid's copy is its own.
    void opensWithOneReadOfTheTable() {
        QUORRIN_QSKIP_UNLESS_FILE("the statements SQLite runs");
        RecordWindow w(3);
        const quorrin::test::StatementLog log;
        w.open();
        QCOMPARE(log.count({u"SELECT rowid, "_s, u"员工档案"_s}), 1);
        QCOMPARE(w.grid()->model()->rowCount(), 3);
        QCOMPARE(w.grid()->model()->index(2, 0).data().toString(), employee(3).at(0));

        QVERIFY(w.press(u"CmdEdit"_s));
        w.type(1, u"改名"_s);
        QVERIFY(w.press(u"CmdSave"_s));
        QCOMPARE(w.grid()->model()->index(0, 1).data().toString(), employee(1).at(1)); // until a tick
        QVERIFY(w.refresh());
        QCOMPARE(w.grid()->model()->index(0, 1).data().toString(), u"改名"_s);
    }

    void addAndSaveStoresTheRowAsTyped() {
        RecordWindow w(2);
        w.open();
        w.tabs()->setCurrentIndex(1);
        QVERIFY(w.press(u"CmdAdd"_s));
        QCOMPARE(w.layout(), u"Editing"_s);
        QCOMPARE(w.page(), 1); // the page does not change
        QCOMPARE(w.window.focusWidget(), w.control(20));
        QCOMPARE(w.shown().mid(0, 4), (Row{QString(), QString(), QString(), QString()}));
        w.type(typedEmployee());
        QVERIFY(w.press(u"CmdSave"_s));

        QCOMPARE(w.app.messages.shown(), std::vector<Message>{kSaved});
        QCOMPARE(w.stored(), (std::vector<Row>{employee(1), employee(2), typedEmployee()}));
        QCOMPARE(w.shown(), employee(1));
        QCOMPARE(w.count(), u"3"_s);
        QCOMPARE(w.page(), 0);
        QCOMPARE(w.layout(), u"Browsing"_s);
    }

    // While adding, Tab goes key by key down the left column of the page, then down the right one,
    // then to 保存; the other page's fields are passed over.
    void tabFollowsTheFieldsOfThePage_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<QStringList>("walk");
        QTest::newRow("基本信息") << 0
                                  << QStringList{u"TxtCode"_s,     u"TxtName"_s,      u"CmbSex"_s,
                                                 u"TxtPlace"_s,    u"DTPBrithday"_s,  u"TxtEdu"_s,
                                                 u"TxtSubject"_s,  u"TxtIDCard"_s,    u"CmbMarrageState"_s,
                                                 u"TxtPolity"_s,   u"TxtTel"_s,       u"TxtPostCode"_s,
                                                 u"TxtEmail"_s,    u"TxtAddress"_s,   u"DTPInCompanyDate"_s,
                                                 u"DTPRiceDate"_s, u"TxtBranch"_s,    u"DTPInBranchDate"_s,
                                                 u"TxtTiltle"_s,   u"DTPTitleDate"_s, u"CmdSave"_s};
        QTest::newRow("工作信息") << 1 << QStringList{u"TxtForID"_s,       u"comPb"_s,      u"TxtForTitle"_s,
                                                      u"DTPForInToWork"_s, u"TxtForUnit"_s, u"TxtWork"_s,
                                                      u"TxtBeiZhu"_s,      u"CmdSave"_s};
    }
    void tabFollowsTheFieldsOfThePage() {
        QFETCH(int, page);
        QFETCH(QStringList, walk);
        RecordWindow w;
        w.open();
        w.app.mdiArea().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w.app.mdiArea()));
        w.tabs()->setCurrentIndex(page);
        QVERIFY(w.press(u"CmdAdd"_s));
        QCOMPARE(QApplication::focusWidget()->objectName(), walk.front());

        QStringList walked{walk.front()};
        for (qsizetype step = 1; step < walk.size(); ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* focus = QApplication::focusWidget();
            // A date box and a combo box hand the focus to their own text; the field is their owner.
            while (focus && focus->objectName().isEmpty())
                focus = focus->parentWidget();
            walked << (focus ? focus->objectName() : QString());
        }
        QCOMPARE(walked, walk);
    }

    void saveOnAnEmptyTableShowsTheNewRow() {
        RecordWindow w;
        w.open();
        QVERIFY(w.press(u"CmdAdd"_s));
        QCOMPARE(w.window.focusWidget(), w.control(0));
        w.type(employee(4));
        QVERIFY(w.press(u"CmdSave"_s));
        QCOMPARE(w.stored(), std::vector<Row>{employee(4)});
        QCOMPARE(w.shown(), employee(4));
        QCOMPARE(w.count(), u"1"_s);
    }

    void blankFormerStatusIsRefused_data() {
        QTest::addColumn<Start>("start");
        QTest::addColumn<QString>("formerStatus");
        QTest::newRow("adding, empty") << Start::Adding << QString();
        QTest::newRow("adding, spaces only") << Start::Adding << u"   "_s;
        QTest::newRow("editing, empty") << Start::Editing << QString();
        QTest::newRow("editing, full-width and other spaces") << Start::Editing << u"\u3000 \t"_s;
    }
    void blankFormerStatusIsRefused() {
        QFETCH(Start, start);
        QFETCH(QString, formerStatus);
        RecordWindow w(1);
        w.open();
        QVERIFY(w.press(start == Start::Adding ? u"CmdAdd"_s : u"CmdEdit"_s));
        w.type(typedEmployee());
        w.type(20, formerStatus);
        QVERIFY(w.press(u"CmdSave"_s));

        QCOMPARE(w.app.messages.shown(), std::vector<Message>{ok(u"原身份不能为空"_s, u"验证失败"_s)});
        QCOMPARE(w.page(), 1);
        QCOMPARE(w.window.focusWidget(), w.control(20));
        QCOMPARE(w.layout(), u"Editing"_s);
        QCOMPARE(w.stored(), std::vector<Row>{employee(1)});
        Row typed = typedEmployee();
        typed[20] = formerStatus;
        QCOMPARE(w.shown(), typed);
    }

    // A row the table refuses: the message, the typed values kept, nothing stored; a corrected save
    // then stores exactly that row, and an add never writes over the row current before it.
    void refusedRowKeepsWhatWasTyped_data() {
        QTest::addColumn<Start>("start");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("wrong");
        QTest::newRow("adding, existing code") << Start::Adding << 0 << u"E002"_s;
        QTest::newRow("adding, existing code in other letter case") << Start::Adding << 0 << u"e002"_s;
        QTest::newRow("adding, empty 性别") << Start::Adding << 2 << QString();
        QTest::newRow("adding, empty 婚姻状况") << Start::Adding << 8 << QString();
        QTest::newRow("adding, empty 所在部门") << Start::Adding << 16 << QString();
        QTest::newRow("adding, empty 职称") << Start::Adding << 18 << QString();
        QTest::newRow("editing, existing code") << Start::Editing << 0 << u"E002"_s;
        QTest::newRow("editing, empty 性别") << Start::Editing << 2 << QString();
    }
    void refusedRowKeepsWhatWasTyped() {
        QFETCH(Start, start);
        QFETCH(int, column);
        QFETCH(QString, wrong);
        RecordWindow w(2);
        w.open();
        QVERIFY(w.press(start == Start::Adding ? u"CmdAdd"_s : u"CmdEdit"_s));
        Row typed = typedEmployee();
        typed[column] = wrong;
        w.type(typed);

        QVERIFY(w.press(u"CmdSave"_s));
        QCOMPARE(w.app.messages.shown(), std::vector<Message>{kRefused});
        QCOMPARE(w.layout(), u"Editing"_s);
        QCOMPARE(w.shown(), typed);
        QCOMPARE(w.stored(), (std::vector<Row>{employee(1), employee(2)}));

        QVERIFY(w.press(u"CmdSave"_s)); // refused again, still nothing stored
        QCOMPARE(w.app.messages.shown(), (std::vector<Message>{kRefused, kRefused}));
        QCOMPARE(w.stored(), (std::vector<Row>{employee(1), employee(2)}));

        w.type(column, typedEmployee().at(column));
        QVERIFY(w.press(u"CmdSave"_s));
        QCOMPARE(w.app.messages.last(), kSaved);
        QCOMPARE(w.layout(), u"Browsing"_s);
        if (start == Start::Adding) {
            QCOMPARE(w.stored(), (std::vector<Row>{employee(1), employee(2), typedEmployee()}));
            QCOMPARE(w.shown(), employee(1));
            QCOMPARE(w.count(), u"3"_s);
        } else {
            QCOMPARE(w.stored(), (std::vector<Row>{typedEmployee(), employee(2)}));
            QCOMPARE(w.shown(), employee(2));
        }
    }

    // Any other failure of a save: "非法操作" with the error's own text and number, then the window
    // unloads with nothing stored; the next load starts browsing afresh.
    void otherSaveFailureUnloadsTheWindow_data() {
        QTest::addColumn<int>("employees");
        QTest::addColumn<QString>("breakFile");
        QTest::addColumn<int>("number");
        QTest::newRow("editing an empty table") << 0 << QString() << int(ErrorNumber::NoCurrentRecord);
        QTest::newRow("the database cannot carry out the change")
            << 1 << triggerOnAMissingTable(u"UPDATE"_s) << int(ErrorNumber::NoSuchTable);
    }
    void otherSaveFailureUnloadsTheWindow() {
        QFETCH(int, employees);
        QFETCH(QString, breakFile);
        QFETCH(int, number);
        RecordWindow w(employees);
        w.open();
        if (!breakFile.isEmpty())
            w.app.db.exec(breakFile);
        const std::vector<Row> before = w.stored();
        QVERIFY(w.press(u"CmdEdit"_s));
        w.type(typedEmployee());
        QVERIFY(w.press(u"CmdSave"_s));

        QCOMPARE(w.app.messages.shown().size(), std::size_t(1));
        const Message shown = w.app.messages.last();
        QCOMPARE(shown.title, u"非法操作"_s);
        QCOMPARE(shown.icon, MessageIcon::Error);
        QCOMPARE(shown.buttons, MessageButtons::Ok);
        QVERIFY2(shown.text.startsWith(u"错误描述："_s) &&
                     shown.text.endsWith(u"\r\n错误代码："_s + QString::number(number)),
                 qPrintable(shown.text));
        QVERIFY(!w.window.isLoaded());
        QVERIFY(!w.window.subWindow()->isVisible());
        QVERIFY(!w.timer()->isActive());
        QCOMPARE(w.stored(), before);
        QVERIFY(!w.app.programEnd.ended());

        w.open();
        QCOMPARE(w.layout(), u"Browsing"_s);
        QCOMPARE(w.page(), 0);
        QCOMPARE(w.shown().at(0), employees ? employee(1).at(0) : QString());
    }

    // A database locked by another writer (another program on the file, another workstation on a
    // server): the message, the typed row kept on screen and pending, and the same save stores it
    // once the lock is gone.
    void lockedFileKeepsTheTypedRow_data() {
        QTest::addColumn<Start>("start");
        QTest::newRow("adding") << Start::Adding;
        QTest::newRow("editing") << Start::Editing;
    }
    void lockedFileKeepsTheTypedRow() {
        QFETCH(Start, start);
        quorrin::data::Connection::setDefaultBusyTimeout(50);
        RecordWindow w(1);
        w.open();
        QVERIFY(w.press(start == Start::Adding ? u"CmdAdd"_s : u"CmdEdit"_s));
        w.type(typedEmployee());
        std::optional<quorrin::test::WriteLock> other(std::in_place, w.app.db);
        QVERIFY(w.press(u"CmdSave"_s));
        QCOMPARE(w.app.messages.last().title, u"非法操作"_s);
        QVERIFY(w.app.messages.last().text.endsWith(QString::number(ErrorNumber::DatabaseLocked)));
        QVERIFY(w.window.isLoaded());
        QCOMPARE(w.layout(), u"Editing"_s);
        QCOMPARE(w.shown(), typedEmployee());
        other.reset();
        quorrin::data::Connection::setDefaultBusyTimeout(quorrin::data::Connection::DefaultBusyTimeoutMs);

        QVERIFY(w.press(u"CmdSave"_s));
        QCOMPARE(w.app.messages.last(), kSaved);
        QCOMPARE(w.stored(), start == Start::Adding ? (std::vector<Row>{employee(1), typedEmployee()})
                                                    : std::vector<Row>{typedEmployee()});
    }

    void savedEditShowsTheNextRow_data() {
        QTest::addColumn<int>("moves");
        QTest::addColumn<Row>("after");
        QTest::newRow("first of three shows the second") << 0 << employee(2);
        QTest::newRow("last of three shows the first") << 2 << employee(1);
    }
    void savedEditShowsTheNextRow() {
        QFETCH(int, moves);
        QFETCH(Row, after);
        RecordWindow w(3);
        w.open();
        for (int i = 0; i < moves; ++i)
            QVERIFY(w.press(u"CmdMove"_s));
        QVERIFY(w.press(u"CmdEdit"_s));
        QCOMPARE(w.layout(), u"Editing"_s);
        w.type(typedEmployee());
        QVERIFY(w.press(u"CmdSave"_s));

        std::vector<Row> expected{employee(1), employee(2), employee(3)};
        expected[std::size_t(moves)] = typedEmployee();
        QCOMPARE(w.stored(), expected);
        QCOMPARE(w.shown(), after);
        QCOMPARE(w.app.messages.shown(), std::vector<Message>{kSaved});
        QCOMPARE(w.page(), 0);
        QCOMPARE(w.layout(), u"Browsing"_s);
    }

    void moveGoesForwardAndWraps() {
        RecordWindow w(3);
        w.open();
        for (int n : {2, 3, 1, 2}) {
            QVERIFY(w.press(u"CmdMove"_s));
            QCOMPARE(w.shown(), employee(n));
        }
        QCOMPARE(w.app.messages.shown(), std::vector<Message>{});
    }

    void moveOnAnEmptyTableSaysSo() {
        RecordWindow w;
        w.open();
        w.type(1, u"留在屏幕上"_s);
        QVERIFY(w.press(u"CmdMove"_s));
        QCOMPARE(w.app.messages.shown(), std::vector<Message>{kNoRecordToMove});
        QCOMPARE(w.shown().at(1), u"留在屏幕上"_s);
    }

    void deleteAsksFirst_data() {
        QTest::addColumn<int>("employees");
        QTest::addColumn<int>("moves");
        QTest::addColumn<MessageAnswer>("answer");
        QTest::addColumn<QStringList>("storedCodes");
        QTest::addColumn<QString>("shownCode");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("reportTitle"); // of the message after the question; empty: none

        QTest::newRow("answered No") << 3 << 1 << MessageAnswer::No
                                     << QStringList{u"E001"_s, u"E002"_s, u"E003"_s} << u"E002"_s << u"3"_s
                                     << QString();
        QTest::newRow("one of several") << 3 << 1 << MessageAnswer::Yes << QStringList{u"E001"_s, u"E003"_s}
                                        << u"E003"_s << u"2"_s << QString();
        QTest::newRow("the last row shows the first")
            << 3 << 2 << MessageAnswer::Yes << QStringList{u"E001"_s, u"E002"_s} << u"E001"_s << u"2"_s
            << QString();
        // The deleted row's values and the old count stay on screen.
        QTest::newRow("the only row")
            << 1 << 0 << MessageAnswer::Yes << QStringList{} << u"E001"_s << u"1"_s << u"移动记录"_s;
        QTest::newRow("an empty table clears the controls")
            << 0 << 0 << MessageAnswer::Yes << QStringList{} << QString() << u"0"_s << u"删除记录"_s;
    }
    void deleteAsksFirst() {
        QFETCH(int, employees);
        QFETCH(int, moves);
        QFETCH(MessageAnswer, answer);
        QFETCH(QStringList, storedCodes);
        QFETCH(QString, shownCode);
        QFETCH(QString, count);
        QFETCH(QString, reportTitle);
        RecordWindow w(employees);
        w.open();
        for (int i = 0; i < moves; ++i)
            QVERIFY(w.press(u"CmdMove"_s));
        if (employees == 0)
            w.type(1, u"被清除"_s);
        w.app.messages.queueAnswer(answer);
        QVERIFY(w.press(u"CmdDel"_s));

        std::vector<Message> expected{kDeleteQuestion};
        if (!reportTitle.isEmpty())
            expected.push_back(ok(u"当前没有任何记录"_s, reportTitle));
        QCOMPARE(w.app.messages.shown(), expected);
        QStringList codes;
        for (const Row& row : w.stored())
            codes << row.at(0);
        QCOMPARE(codes, storedCodes);
        QCOMPARE(w.shown().at(0), shownCode);
        if (employees == 0)
            QCOMPARE(w.shown().at(1), QString());
        QCOMPARE(w.count(), count);
        QCOMPARE(w.layout(), u"Browsing"_s);
    }

    void failedDeleteIsReportedAndTheRowStays() {
        RecordWindow w(2);
        w.open();
        w.app.db.exec(triggerOnAMissingTable(u"DELETE"_s));
        w.app.messages.queueAnswer(MessageAnswer::Yes);
        QVERIFY(w.press(u"CmdDel"_s));

        QCOMPARE(w.app.messages.shown().size(), std::size_t(2));
        const Message report = w.app.messages.last();
        QCOMPARE(report.title, u"Quorrin"_s);
        QCOMPARE(report.icon, MessageIcon::None);
        QVERIFY2(report.text.contains(u"日志"_s), qPrintable(report.text));
        QCOMPARE(w.stored(), (std::vector<Row>{employee(1), employee(2)}));
        QCOMPARE(w.shown(), employee(1));
        QCOMPARE(w.layout(), u"Browsing"_s);
        QVERIFY(w.press(u"CmdMove"_s));
        QCOMPARE(w.shown(), employee(2));
    }

    void returnUnloadsAndTheNextLoadReadsAgain() {
        RecordWindow w(1);
        w.open();
        QVERIFY(w.press(u"CmdRetrun"_s));
        QVERIFY(!w.window.isLoaded());
        QVERIFY(!w.timer()->isActive());

        insert(w.app.db, employee(2));
        w.open();
        QCOMPARE(w.count(), u"2"_s);
        QCOMPARE(w.grid()->model()->rowCount(), 2);
        QVERIFY(w.timer()->isActive());
    }

    // Unloading lets go of the snapshots' memory (the pool of free chunks emptied, so that the heap
    // shows it); the next load reads the table again.
    void unloadReleasesTheSnapshots() {
        QUORRIN_QSKIP_UNLESS_FILE("the statements SQLite runs");
        RecordWindow w(1);
        insertPlainEmployees(w.app.db, 20000);
        w.open();
        const std::size_t held = w.grid()->recordset()->bytesHeld();
        QVERIFY(held > 1'000'000);
        const std::size_t open = heapInUse();
        QVERIFY(w.press(u"CmdRetrun"_s));
        CellTable::releasePooledChunks();
        const std::size_t unloaded = heapInUse();
        QVERIFY2(unloaded + held * 9 / 10 < open,
                 qPrintable(u"%1 bytes in use open, %2 unloaded"_s.arg(open).arg(unloaded)));

        const quorrin::test::StatementLog log;
        w.open();
        QCOMPARE(log.count({u"SELECT rowid, "_s, u"员工档案"_s}), 1);
        QCOMPARE(w.shown(), employee(1));
        QCOMPARE(w.grid()->model()->rowCount(), 20001);
    }

    void failedLoadIsReportedAndTheWindowStaysUsable() {
        RecordWindow w(1);
        w.app.db.exec(u"ALTER TABLE 员工档案 RENAME TO 旧档案"_s);
        w.open();
        QVERIFY(w.window.isLoaded());
        QCOMPARE(w.app.messages.shown().size(), std::size_t(1)); // one report, not one per copy
        QCOMPARE(w.app.messages.last().title, u"Quorrin"_s);
        QVERIFY2(w.app.messages.last().text.contains(u"员工档案"_s), qPrintable(w.app.messages.last().text));
        QCOMPARE(w.count(), u"0"_s);
        QCOMPARE(w.shown().at(0), QString());
        QCOMPARE(w.layout(), u"Browsing"_s);

        QVERIFY(w.press(u"CmdMove"_s));
        QCOMPARE(w.app.messages.shown().size(), std::size_t(2));
        QCOMPARE(w.app.messages.last().title, u"Quorrin"_s);
        QVERIFY(w.press(u"CmdRetrun"_s));
        QVERIFY(!w.window.isLoaded());
    }

    void nullShiftShowsEmptyAndSavesEmptyText() {
        RecordWindow w;
        Row row = employee(1);
        row[kShift] = u"NULL"_s;
        insert(w.app.db, row);
        w.open();
        QCOMPARE(w.shown().at(kShift), QString());
        QVERIFY(w.press(u"CmdEdit"_s));
        QVERIFY(w.press(u"CmdSave"_s));
        QCOMPARE(w.app.db.scalar(u"SELECT 排班 FROM 员工档案"_s), u""_s); // an empty text, not "NULL"
    }

    void nullTextShowsEmpty() {
        RecordWindow w;
        Row row = employee(1);
        row[1] = row[3] = row[24] = u"NULL"_s;
        insert(w.app.db, row);
        w.open();
        QCOMPARE(w.shown().at(1), QString());
        QCOMPARE(w.shown().at(3), QString());
        QCOMPARE(w.shown().at(24), QString());
    }

    void storedDates_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("null shows today") << u"NULL"_s << today();
        QTest::newRow("a time of day is kept") << u"2001-02-03 08:30:15"_s << u"2001-02-03 08:30:15"_s;
        QTest::newRow("before 1752") << u"1700-01-31 00:00:00"_s << u"1700-01-31 00:00:00"_s;
    }
    void storedDates() {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        RecordWindow w;
        Row row = employee(1);
        row[4] = stored;
        insert(w.app.db, row);
        w.open();
        QCOMPARE(w.shown().at(4), shown);
        QVERIFY(w.press(u"CmdEdit"_s));
        QVERIFY(w.press(u"CmdSave"_s));
        QCOMPARE(w.app.db.scalar(u"SELECT 出生日期 FROM 员工档案"_s), shown);
    }

    // The limits stop typing; they never cut a longer text already stored.
    void longStoredTextIsShownAndSavedWhole() {
        RecordWindow w;
        Row row = employee(1);
        row[3] = u"内蒙古自治区呼和浩特市赛罕区某某街道某某社区"_s; // 22 characters, the limit is 20
        insert(w.app.db, row);
        w.open();
        QCOMPARE(w.shown().at(3), row.at(3));
        QVERIFY(w.press(u"CmdEdit"_s));
        QVERIFY(w.press(u"CmdSave"_s));
        QCOMPARE(w.app.db.scalar(u"SELECT 籍贯 FROM 员工档案"_s), row.at(3));

        QVERIFY(w.press(u"CmdAdd"_s));
        QTest::keyClicks(w.control(3), u"Hohhot Saihan District 1"_s);
        QCOMPARE(w.shown().at(3), u"Hohhot Saihan Distri"_s);
    }

    void shiftStaysEnabledAndABrowsingChangeIsNotStored() {
        RecordWindow w(2);
        w.open();
        w.type(kShift, u"夜班"_s);
        QVERIFY(w.press(u"CmdMove"_s));
        QVERIFY(w.press(u"CmdMove"_s));
        QCOMPARE(w.shown(), employee(1));
        QCOMPARE(w.stored(), (std::vector<Row>{employee(1), employee(2)}));

        w.type(kShift, u"夜班"_s);
        QVERIFY(w.press(u"CmdEdit"_s));
        QVERIFY(w.press(u"CmdSave"_s));
        QCOMPARE(w.app.db.scalar(u"SELECT 排班 FROM 员工档案 WHERE 员工编号 = 'E001'"_s), u"夜班"_s);
    }

    // The lists are read on the first add of the window's life; later rows of the two tables are not.
    void firstAddOpensTheLists() {
        RecordWindow w(1);
        w.app.db.exec(u"INSERT INTO 部门管理 VALUES ('营业部'), ('会计部');"
                      u"INSERT INTO 员工职务 VALUES ('柜员'), ('主任');"_s);
        w.open();
        QVERIFY(w.press(u"CmdEdit"_s)); // an edit before the first add finds no lists
        auto* branch = w.get<QComboBox>(u"TxtBranch"_s);
        auto* title = w.get<QComboBox>(u"TxtTiltle"_s);
        QCOMPARE(branch->count(), 0);
        QCOMPARE(title->count(), 0);
        QVERIFY(w.press(u"CmdSave"_s));

        QVERIFY(w.press(u"CmdAdd"_s));
        const auto items = [](const QComboBox* combo) {
            QStringList listed;
            for (int i = 0; i < combo->count(); ++i)
                listed << combo->itemText(i);
            return listed;
        };
        QCOMPARE(items(branch), (QStringList{u"营业部"_s, u"会计部"_s}));
        QCOMPARE(items(title), (QStringList{u"柜员"_s, u"主任"_s}));
        QCOMPARE(branch->currentText(), QString()); // a list offers, it does not choose
        QCOMPARE(title->currentText(), QString());
        w.type(employee(2));
        branch->setCurrentIndex(1);
        QVERIFY(w.press(u"CmdSave"_s));
        QCOMPARE(w.app.db.scalar(u"SELECT 所在部门 FROM 员工档案 WHERE 员工编号 = 'E002'"_s), u"会计部"_s);

        w.app.db.exec(u"INSERT INTO 部门管理 VALUES ('储蓄部'); INSERT INTO 员工职务 VALUES ('经理');"_s);
        QVERIFY(w.press(u"CmdAdd"_s));
        QCOMPARE(items(branch), (QStringList{u"营业部"_s, u"会计部"_s}));
        QCOMPARE(items(title), (QStringList{u"柜员"_s, u"主任"_s}));
    }

    // Each combo box of the form stores what was typed into it, key by key, however it was left: an
    // entry of its list that extends the text or differs from it only in letter case does not take its
    // place.
    void typedComboTextIsStoredAsTyped_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<Leave>("leave");
        for (const Leave leave : {Leave::ByMouse, Leave::ByEnter}) {
            const char* how = leave == Leave::ByMouse ? "left by mouse" : "left by Enter";
            QTest::addRow("职称 会计 with 会计主管 listed, %s", how) << 18 << u"会计"_s << leave;
            QTest::addRow("部门 it部 with IT部 listed, %s", how) << 16 << u"it部"_s << leave;
            QTest::addRow("婚姻状况 已 with 已婚 listed, %s", how) << 8 << u"已"_s << leave;
            QTest::addRow("排班 全 with 全天 listed, %s", how) << kShift << u"全"_s << leave;
        }
    }
    void typedComboTextIsStoredAsTyped() {
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(Leave, leave);
        RecordWindow w;
        w.app.db.exec(u"INSERT INTO 部门管理 VALUES ('IT部'); INSERT INTO 员工职务 VALUES ('会计主管');"_s);
        w.open();
        QVERIFY(w.press(u"CmdAdd"_s));
        Row expected = typedEmployee();
        expected[column] = typed;
        w.type(expected);
        auto* combo = qobject_cast<QComboBox*>(w.control(column));
        w.tabs()->setCurrentWidget(w.tabs()->widget(w.tabs()->indexOf(combo->parentWidget())));

        quorrin::test::typeKeyByKey(*combo, typed);
        QCOMPARE(combo->currentText(), typed);
        quorrin::test::leaveCombo(*combo, leave, *w.get<QPushButton>(u"CmdSave"_s));

        QCOMPARE(w.app.messages.shown(), std::vector<Message>{kSaved});
        QCOMPARE(w.stored(), std::vector<Row>{expected});
    }

    // Assistive technology sets a field's text without typing it; what it sets is stored.
    void textSetByAssistiveTechnologyIsStored() {
        RecordWindow w;
        w.app.db.exec(u"INSERT INTO 员工职务 VALUES ('会计主管');"_s);
        w.open();
        QVERIFY(w.press(u"CmdAdd"_s));
        Row expected = typedEmployee();
        w.type(expected);
        expected[1] = u"李四"_s;
        expected[18] = u"会计"_s;
        for (const int column : {1, 18}) {
            QWidget* field = w.control(column);
            if (auto* combo = qobject_cast<QComboBox*>(field))
                field = combo->lineEdit();
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(field);
            QVERIFY(accessible && accessible->editableTextInterface());
            const int length = accessible->textInterface()->characterCount();
            accessible->editableTextInterface()->replaceText(0, length, expected[column]);
        }
        QTest::mouseClick(w.get<QPushButton>(u"CmdSave"_s), Qt::LeftButton);

        QCOMPARE(w.app.messages.shown(), std::vector<Message>{kSaved});
        QCOMPARE(w.stored(), std::vector<Row>{expected});
    }

    void failedListOpenIsReportedAndAddingGoesOn() {
        RecordWindow w;
        w.app.db.exec(u"ALTER TABLE 部门管理 RENAME TO 旧部门"_s);
        w.open();
        QVERIFY(w.press(u"CmdAdd"_s));
        QCOMPARE(w.app.messages.shown().size(), std::size_t(1));
        QCOMPARE(w.app.messages.last().title, u"Quorrin"_s);
        QVERIFY2(w.app.messages.last().text.contains(u"部门管理"_s), qPrintable(w.app.messages.last().text));
        QCOMPARE(w.layout(), u"Editing"_s);
        w.type(employee(1));
        QVERIFY(w.press(u"CmdSave"_s));
        QCOMPARE(w.stored(), std::vector<Row>{employee(1)});
    }

    // A row of 信息列表, chosen by double-click or Enter in the order the list is sorted in, shows its
    // record on 基本信息; the list says how many rows it shows.
    void aListRowShowsItsRecord_data() {
        QTest::addColumn<ChooseBy>("how");
        QTest::newRow("double-click") << ChooseBy::DoubleClick;
        QTest::newRow("Enter") << ChooseBy::Enter;
    }
    void aListRowShowsItsRecord() {
        QFETCH(ChooseBy, how);
        RecordWindow w(3);
        w.open();
        w.tabs()->setCurrentIndex(2);
        QCOMPARE(w.get<QLabel>(u"LblListCount"_s)->text(), u"共 3 条记录"_s);
        quorrin::test::clickHeader(*w.grid(), 0);
        quorrin::test::clickHeader(*w.grid(), 0); // 员工编号, last first

        quorrin::test::chooseRow(*w.grid(), 0, how);

        QCOMPARE(w.page(), 0);
        QCOMPARE(w.shown(), employee(3));
        QCOMPARE(w.layout(), u"Browsing"_s);
        QVERIFY(w.app.messages.shown().empty());
        QVERIFY(w.press(u"CmdMove"_s)); // the window's own order goes on from the shown record
        QCOMPARE(w.shown(), employee(1));
    }

    // A record that the window's own copy does not hold (added after it was read) is reported, and the
    // shown record stays.
    // The grid starts on the rows the window read, held once: sorting and selecting in the grid leave
    // the window's record alone, and the window's saves leave the grid's rows as read until a tick.
    void gridAndWindowKeepTheirOwnRows() {
        RecordWindow w(3);
        w.open();
        w.tabs()->setCurrentIndex(2);
        quorrin::test::clickHeader(*w.grid(), 0);
        quorrin::test::clickHeader(*w.grid(), 0); // 员工编号, last first
        QTRY_VERIFY(!w.grid()->rows().isSorting());
        const QModelIndex second = w.grid()->model()->index(1, 0);
        QTest::mouseClick(w.grid()->viewport(), Qt::LeftButton, {}, w.grid()->visualRect(second).center());
        QCOMPARE(w.grid()->currentIndex().row(), 1);
        w.tabs()->setCurrentIndex(0);
        QCOMPARE(w.shown(), employee(1));
        QVERIFY(w.press(u"CmdMove"_s));
        QCOMPARE(w.shown(), employee(2));

        QVERIFY(w.press(u"CmdEdit"_s));
        w.type(1, u"改名"_s);
        QVERIFY(w.press(u"CmdSave"_s));
        QVERIFY(w.press(u"CmdAdd"_s));
        w.type(employee(4));
        QVERIFY(w.press(u"CmdSave"_s));
        QCOMPARE(w.count(), u"4"_s);
        const auto gridNames = [&w] {
            QStringList names;
            for (int row = 0; row < w.grid()->model()->rowCount(); ++row)
                names << w.grid()->model()->index(row, 1).data().toString();
            return names;
        };
        QCOMPARE(gridNames(), (QStringList{employee(3)[1], employee(2)[1], employee(1)[1]}));

        QVERIFY(w.refresh());
        QCOMPARE(w.grid()->model()->rowCount(), 4);
        QVERIFY(gridNames().contains(u"改名"_s));
        QVERIFY(gridNames().contains(employee(4)[1]));
        QVERIFY(!gridNames().contains(employee(2)[1]));
    }

    void aChosenRecordMissingFromTheWindowIsReported() {
        RecordWindow w(2);
        w.open();
        insert(w.app.db, employee(3)); // rowid 3, through another connection
        w.window.showChosenRecord(3);
        QCOMPARE(
            w.app.messages.shown(),
            (std::vector<Message>{ok(u"找不到所选的记录：它可能已被删除，或是在本窗口打开之后才添加的。"_s,
                                     u"查看记录"_s, MessageIcon::Information)}));
        QCOMPARE(w.shown(), employee(1));
        w.window.showChosenRecord(2);
        QCOMPARE(w.shown(), employee(2));
    }

    // While a row is being added or edited, a chosen row would lose what was typed: it waits.
    void aListRowWaitsForTheSave_data() {
        QTest::addColumn<Start>("start");
        QTest::newRow("adding") << Start::Adding;
        QTest::newRow("editing") << Start::Editing;
    }
    void aListRowWaitsForTheSave() {
        QFETCH(Start, start);
        RecordWindow w(3);
        w.open();
        QVERIFY(w.press(start == Start::Adding ? u"CmdAdd"_s : u"CmdEdit"_s));
        w.type(1, u"正在输入"_s);
        w.tabs()->setCurrentIndex(2);

        quorrin::test::chooseRow(*w.grid(), 2, ChooseBy::DoubleClick);

        QCOMPARE(w.app.messages.shown(), (std::vector<Message>{ok(u"请先保存正在添加或编辑的记录。"_s,
                                                                  u"查看记录"_s, MessageIcon::Information)}));
        QCOMPARE(w.page(), 2);
        QCOMPARE(w.layout(), u"Editing"_s);
        QCOMPARE(w.get<QLineEdit>(u"TxtName"_s)->text(), u"正在输入"_s);
    }

    void timerShowsStoredRowsInTheGrid() {
        RecordWindow w;
        w.open();
        w.timer()->setInterval(10);
        QVERIFY(w.press(u"CmdAdd"_s));
        w.type(employee(1));
        QVERIFY(w.press(u"CmdSave"_s));
        QTRY_COMPARE(w.grid()->model()->rowCount(), 1);
        QCOMPARE(w.grid()->model()->index(0, 0).data().toString(), u"E001"_s);

        insert(w.app.db, employee(2)); // through another connection
        QTRY_COMPARE(w.grid()->model()->rowCount(), 2);
        QCOMPARE(w.count(), u"2"_s); // the window's own copy follows the grid's
        QCOMPARE(w.get<QLabel>(u"LblListCount"_s)->text(), u"共 2 条记录"_s);

        w.app.messages.queueAnswer(MessageAnswer::Yes);
        QVERIFY(w.press(u"CmdDel"_s));
        QTRY_COMPARE(w.grid()->model()->rowCount(), 1);
        QCOMPARE(w.grid()->model()->index(0, 0).data().toString(), u"E002"_s);
    }

    // After a tick that read the table again, the window's snapshot is a copy of the grid's, on the same
    // record: the pages show it as it now is and rows added elsewhere can be chosen. A record deleted
    // elsewhere stays shown, as it was, with the window's older snapshot.
    void aTickBringsTheWindowsRecordUpToDate_data() {
        QTest::addColumn<bool>("deleted");
        QTest::newRow("changed elsewhere") << false;
        QTest::newRow("deleted elsewhere") << true;
    }
    void aTickBringsTheWindowsRecordUpToDate() {
        QFETCH(bool, deleted);
        RecordWindow w(3);
        w.open();
        QVERIFY(w.press(u"CmdMove"_s));
        QCOMPARE(w.shown(), employee(2));
        w.app.db.exec(deleted ? u"DELETE FROM 员工档案 WHERE 员工编号 = 'E002'"_s
                              : u"UPDATE 员工档案 SET 员工姓名 = '改名' WHERE 员工编号 = 'E002'"_s);
        insert(w.app.db, employee(4));

        QVERIFY(w.refresh());
        QTRY_COMPARE(w.grid()->model()->rowCount(), deleted ? 3 : 4);

        Row expected = employee(2);
        if (!deleted)
            expected[1] = u"改名"_s;
        QCOMPARE(w.shown(), expected);
        QCOMPARE(w.count(), deleted ? u"3"_s : u"4"_s);
        w.window.showChosenRecord(4);
        if (deleted) {
            QCOMPARE(w.app.messages.shown().size(), std::size_t(1)); // the older snapshot has no row 4
            QCOMPARE(w.shown(), employee(2));
        } else {
            QCOMPARE(w.app.messages.shown().size(), std::size_t(0));
            QCOMPARE(w.shown(), employee(4));
        }
    }

    // A tick that read the table again leaves it held once: the window's earlier snapshot goes as soon
    // as the new copy is shown. What the window holds is what unloading it gives back (the pool of free
    // chunks emptied each time, so that the heap shows it): one copy of the table with its connection,
    // not two.
    void aTickHoldsTheTableOnce() {
        QUORRIN_QSKIP_UNLESS_FILE("the heap of this process");
        RecordWindow w(1);
        insertPlainEmployees(w.app.db, 20000);
        w.open();
        w.app.db.exec(u"UPDATE 员工档案 SET 其它备注 = '改' WHERE 员工编号 = 'E001'"_s);
        QVERIFY(w.refresh());
        QCOMPARE(w.grid()->model()->rowCount(), 20001);
        const std::size_t copy = w.grid()->recordset()->bytesHeld();
        CellTable::releasePooledChunks();
        const std::size_t ticked = heapInUse();

        QVERIFY(w.press(u"CmdRetrun"_s));
        CellTable::releasePooledChunks();
        const std::size_t unloaded = heapInUse();
        QVERIFY2(
            ticked - unloaded < copy * 7 / 4,
            qPrintable(u"%1 bytes given back by the unload, %2 per copy"_s.arg(ticked - unloaded).arg(copy)));
    }

    // The row being edited was deleted by another program: the save stores nothing; on Yes the window
    // shows the row after it, browsing, and counts what is left.
    void saveOfARowDeletedElsewhereOffersTheNextRow() {
        RecordWindow w(3);
        w.open();
        QVERIFY(w.press(u"CmdMove"_s));
        QCOMPARE(w.shown(), employee(2));
        w.app.db.exec(u"DELETE FROM 员工档案 WHERE 员工编号 = 'E002'"_s);
        QVERIFY(w.press(u"CmdEdit"_s));
        w.type(1, u"新名字"_s);
        w.app.messages.queueAnswer(MessageAnswer::Yes);
        QVERIFY(w.press(u"CmdSave"_s));
        QCOMPARE(w.app.messages.shown().size(), std::size_t(1));
        QCOMPARE(w.app.messages.last().title, u"记录已被更改"_s);
        QCOMPARE(w.shown(), employee(3));
        QCOMPARE(w.layout(), u"Browsing"_s);
        QCOMPARE(w.count(), u"2"_s);
        QCOMPARE(w.stored(), (std::vector<Row>{employee(1), employee(3)}));
    }

    void tickDuringAnAddLeavesTheRowAlone() {
        RecordWindow w(1);
        w.open();
        QVERIFY(w.press(u"CmdAdd"_s));
        w.type(employee(2));
        insert(w.app.db, employee(3));
        QVERIFY(w.refresh());
        QCOMPARE(w.grid()->model()->rowCount(), 2);
        QCOMPARE(w.shown(), employee(2));
        QCOMPARE(w.layout(), u"Editing"_s);
        QVERIFY(w.press(u"CmdSave"_s));
        QCOMPARE(w.stored(), (std::vector<Row>{employee(1), employee(3), employee(2)}));
    }

    // A tick reads the table again only when something has been committed since the last read.
    void tickSkipsTheReadWhileNothingChanged() {
        RecordWindow w(1);
        w.open();
        const QPointer<Recordset> first = w.grid()->recordset();
        w.tick();
        QVERIFY(!w.reading());
        w.tick();
        QVERIFY(!w.reading());
        QVERIFY(first);
        QVERIFY(w.grid()->recordset() == first);

        insert(w.app.db, employee(2)); // by another program
        QVERIFY(w.refresh());
        QVERIFY(first.isNull()); // read again, and the previous copy released
        QCOMPARE(w.grid()->model()->index(1, 1).data().toString(), employee(2)[1]);

        const QPointer<Recordset> second = w.grid()->recordset();
        QVERIFY(w.press(u"CmdEdit"_s));
        w.type(1, u"再改名"_s);
        QVERIFY(w.press(u"CmdSave"_s)); // through the window's own copy
        QVERIFY(w.refresh());
        QVERIFY(second.isNull());
        QCOMPARE(w.grid()->model()->index(0, 1).data().toString(), u"再改名"_s);
    }

    // A tick only starts the read: the grid keeps its copy until the new one is ready.
    void tickReadsTheNewCopyWithoutWaitingForIt() {
        RecordWindow w(1);
        w.open();
        const QPointer<Recordset> before = w.grid()->recordset();
        insert(w.app.db, employee(2));
        w.tick();
        QVERIFY(w.reading());
        QVERIFY(w.grid()->recordset() == before);
        QCOMPARE(w.grid()->model()->rowCount(), 1);

        QTRY_COMPARE(w.grid()->model()->rowCount(), 2);
        QVERIFY(before.isNull());
        QCOMPARE(w.grid()->model()->index(1, 0).data().toString(), u"E002"_s);
        QCOMPARE(w.grid()->recordset()->thread(), w.window.thread());
    }

    // One read at a time. A copy carries the file's version from before its read, so a commit made
    // while it was read makes the next tick read again.
    void tickDuringAReadStartsNoSecondRead() {
        RecordWindow w(1);
        w.open();
        int copies = 0;
        QObject::connect(w.reader(), &SnapshotReader::ready, w.reader(), [&copies] { ++copies; });
        insert(w.app.db, employee(2));
        w.tick();
        QVERIFY(w.reading());
        insert(w.app.db, employee(3));
        w.tick();
        QTRY_VERIFY(!w.reading());
        QCOMPARE(copies, 1);

        QVERIFY(w.refresh());
        QCOMPARE(copies, 2);
        QCOMPARE(w.grid()->model()->rowCount(), 3);
        QVERIFY(w.refresh()); // nothing committed since
        QCOMPARE(copies, 2);
    }

    void unloadDuringAReadDropsItsCopy() {
        RecordWindow w(1);
        w.open();
        insert(w.app.db, employee(2));
        w.tick();
        QVERIFY(w.press(u"CmdRetrun"_s));
        QVERIFY(w.reading());
        QTRY_VERIFY(!w.reading());
        QVERIFY(w.grid()->recordset() == nullptr);
        QCOMPARE(w.grid()->model()->rowCount(), 0);
    }

    // A load, or a click of CmdRefresh, binds a copy of its own at once; a copy still being read from
    // before does not replace it.
    void bindingDuringAReadKeepsItsOwnCopy_data() {
        QTest::addColumn<Rebind>("rebind");
        QTest::newRow("load again") << Rebind::LoadAgain;
        QTest::newRow("CmdRefresh") << Rebind::RefreshClick;
    }

    void bindingDuringAReadKeepsItsOwnCopy() {
        QFETCH(Rebind, rebind);
        RecordWindow w(1);
        w.open();
        insert(w.app.db, employee(2));
        w.tick();
        insert(w.app.db, employee(3));
        if (rebind == Rebind::LoadAgain) {
            QVERIFY(w.press(u"CmdRetrun"_s));
            w.open();
        } else {
            w.get<QPushButton>(u"CmdRefresh"_s)->click();
        }
        QVERIFY(w.reading());
        const QPointer<Recordset> bound = w.grid()->recordset();
        QCOMPARE(w.grid()->model()->rowCount(), 3);
        QTRY_VERIFY(!w.reading());
        QVERIFY(bound);
        QVERIFY(w.grid()->recordset() == bound);
    }

    // The window object may go while its read runs; the read's copy goes with it.
    void windowDestroyedDuringAReadIsSafe() {
        AppFixture app;
        insertPlainEmployees(app.db, 10000); // a read that lasts a while
        auto window = std::make_unique<FrmRecord>();
        window->showIn(app.mdiArea());
        insert(app.db, employee(1));
        QMetaObject::invokeMethod(child<QTimer>(window.get(), "Tmr"), "timeout");
        QVERIFY(window->findChild<SnapshotReader*>()->isReading());
        window.reset();
        QCoreApplication::processEvents(); // nothing the read left behind may reach the window
        QCOMPARE(app.messages.shown(), std::vector<Message>{});
    }

    void refreshKeepsTheCurrentCellAndTheScrollPosition() {
        RecordWindow w;
        insertPlainEmployees(w.app.db, 300);
        w.open();
        w.tabs()->setCurrentIndex(2);
        DataGrid* grid = w.grid();
        QTest::qWait(0);
        grid->setCurrentIndex(grid->model()->index(150, 3));
        grid->verticalScrollBar()->setValue(120);
        grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum() / 2);
        const int vertical = grid->verticalScrollBar()->value();
        const int horizontal = grid->horizontalScrollBar()->value();
        QVERIFY(vertical > 0 && horizontal > 0);
        const QPointer<Recordset> before = grid->recordset();

        insert(w.app.db, employee(1));
        QVERIFY(w.refresh());
        QVERIFY(before.isNull());
        QCOMPARE(grid->model()->rowCount(), 301);
        QCOMPARE(grid->currentIndex(), grid->model()->index(150, 3));
        QCOMPARE(grid->selectionModel()->selectedRows(), QModelIndexList{grid->model()->index(150, 0)});
        QCOMPARE(grid->verticalScrollBar()->value(), vertical);
        QCOMPARE(grid->horizontalScrollBar()->value(), horizontal);
        QTest::qWait(0); // and after the view has laid itself out again
        QCOMPARE(grid->verticalScrollBar()->value(), vertical);
        QCOMPARE(grid->horizontalScrollBar()->value(), horizontal);
    }

    // A grid that cannot be read is reported once, not at every tick, and again after a good read.
    void failingRefreshIsReportedOnce() {
        // A server announces the rows committed, not a table renamed: its watch sees no change.
        QUORRIN_QSKIP_UNLESS_FILE("a table renamed under the watch");
        RecordWindow w(1);
        w.open();
        w.app.db.exec(u"ALTER TABLE 员工档案 RENAME TO 旧档案"_s);
        QVERIFY(w.refresh());
        QCOMPARE(w.app.messages.shown().size(), std::size_t(1));
        QVERIFY2(w.app.messages.last().text.contains(u"员工档案"_s), qPrintable(w.app.messages.last().text));
        QVERIFY(w.refresh());
        QVERIFY(w.refresh());
        QCOMPARE(w.app.messages.shown().size(), std::size_t(1));
        QCOMPARE(w.grid()->model()->rowCount(), 1); // the last good copy stays

        w.app.db.exec(
            u"ALTER TABLE 旧档案 RENAME TO 员工档案; INSERT INTO 员工档案 (员工编号, 性别, 婚姻状况, "
            u"所在部门, 职称) VALUES ('E002', '女', '未婚', '营业部', '柜员')"_s);
        QVERIFY(w.refresh());
        QCOMPARE(w.grid()->model()->rowCount(), 2);
        w.app.db.exec(u"ALTER TABLE 员工档案 RENAME TO 旧档案"_s);
        QVERIFY(w.refresh());
        QCOMPARE(w.app.messages.shown().size(), std::size_t(2));
    }

    // ---- The server restarted or stopped under the open window ----------------------------------

    // The connections that sat idle through a restart are made again where a read meets the loss: the
    // next tick shows the rows committed since, and the window's record follows; the first add offers
    // the lists, read on the program's shared connection. No message: nothing failed.
    void aRestartIsReadThroughWithoutAMessage() {
        QUORRIN_QSKIP_UNLESS_SERVER("a server restarted under the window");
        RecordWindow w(1);
        w.app.db.exec(u"INSERT INTO 部门管理 VALUES ('营业部'); INSERT INTO 员工职务 VALUES ('柜员');"_s);
        w.open();
        quorrin::test::DatabaseOutOfReach(w.app.db).back();
        insert(w.app.db, employee(2));

        QVERIFY(w.refresh());
        QCOMPARE(w.grid()->model()->rowCount(), 2);
        QCOMPARE(w.count(), u"2"_s);
        QVERIFY(w.press(u"CmdAdd"_s));
        QCOMPARE(w.get<QComboBox>(u"TxtBranch"_s)->itemText(0), u"营业部"_s);
        QCOMPARE(w.get<QComboBox>(u"TxtTiltle"_s)->itemText(0), u"柜员"_s);
        QCOMPARE(w.app.messages.shown().size(), std::size_t(0));
        w.type(employee(3));
        QVERIFY(w.press(u"CmdSave"_s));
        QCOMPARE(w.app.messages.last(), kSaved);
        QCOMPARE(w.stored(), (std::vector<Row>{employee(1), employee(2), employee(3)}));
    }

    // A save on the window's connection after a restart: whether a write that met the loss took effect
    // is unknown, so it is not sent again. The message says the connection was lost; what was typed stays
    // on screen and pending, nothing is stored, and the same save then stores it on a new connection.
    void aSaveThatMeetsARestartKeepsTheTypedRow_data() {
        QTest::addColumn<Start>("start");
        QTest::newRow("adding") << Start::Adding;
        QTest::newRow("editing") << Start::Editing;
    }
    void aSaveThatMeetsARestartKeepsTheTypedRow() {
        QUORRIN_QSKIP_UNLESS_SERVER("a server restarted under the window");
        QFETCH(Start, start);
        RecordWindow w(1);
        w.open();
        QVERIFY(w.press(start == Start::Adding ? u"CmdAdd"_s : u"CmdEdit"_s));
        w.type(typedEmployee());
        quorrin::test::DatabaseOutOfReach(w.app.db).back();

        QVERIFY(w.press(u"CmdSave"_s));
        QCOMPARE(w.app.messages.shown().size(), std::size_t(1));
        QCOMPARE(w.app.messages.last().title, u"非法操作"_s);
        QVERIFY2(w.app.messages.last().text.contains(u"连接已断开"_s),
                 qPrintable(w.app.messages.last().text));
        QVERIFY(w.window.isLoaded());
        QCOMPARE(w.layout(), u"Editing"_s);
        QCOMPARE(w.shown(), typedEmployee());
        QCOMPARE(w.stored(), std::vector<Row>{employee(1)});

        QVERIFY(w.press(u"CmdSave"_s));
        QCOMPARE(w.app.messages.last(), kSaved);
        QCOMPARE(w.stored(), start == Start::Adding ? (std::vector<Row>{employee(1), typedEmployee()})
                                                    : std::vector<Row>{typedEmployee()});
    }

    // Ticks while the server is down: one message for the outage, however many ticks meet it; once the
    // server is back the next tick reads the table without a word, and a later outage is said again.
    void ticksWhileTheServerIsDownSayItOnce() {
        QUORRIN_QSKIP_UNLESS_SERVER("a server stopped under the window");
        RecordWindow w(1);
        w.open();
        std::optional<quorrin::test::DatabaseOutOfReach> away(std::in_place, w.app.db);
        for (int tick = 0; tick < 3; ++tick)
            QVERIFY(w.refresh());
        QCOMPARE(w.app.messages.shown().size(), std::size_t(1));
        QCOMPARE(w.app.messages.last().title, u"Quorrin"_s);
        QVERIFY2(w.app.messages.last().text.contains(away->name()), qPrintable(w.app.messages.last().text));
        QVERIFY2(w.app.messages.last().text.contains(u"无法连接"_s), qPrintable(w.app.messages.last().text));
        QCOMPARE(w.grid()->model()->rowCount(), 1); // the last good copy stays

        away.reset();
        insert(w.app.db, employee(2));
        QVERIFY(w.refresh());
        QCOMPARE(w.grid()->model()->rowCount(), 2);
        QCOMPARE(w.count(), u"2"_s);
        QCOMPARE(w.app.messages.shown().size(), std::size_t(1));

        away.emplace(w.app.db);
        QVERIFY(w.refresh());
        QCOMPARE(w.app.messages.shown().size(), std::size_t(2));
    }

    void printExportsTheGridsCopy() {
        const RecordedLaunches launches;
        RecordWindow w(2);
        w.open();
        insert(w.app.db, employee(3));
        QVERIFY(w.refresh());
        QVERIFY(!w.press(u"cmdExcel"_s)); // only on its page
        w.tabs()->setCurrentIndex(2);
        QVERIFY(w.press(u"cmdExcel"_s));

        QCOMPARE(w.app.messages.shown(), std::vector<Message>{});
        QCOMPARE(launches.opened.size(), 1);
        QVERIFY(QFileInfo(launches.opened.front()).size() > 0);
        QVERIFY(w.grid()->recordset()->eof()); // the export went through the grid's three rows
        QCOMPARE(w.grid()->recordset()->recordCount(), 3);
        QCOMPARE(w.count(), u"3"_s); // the window's snapshot follows the grid's
        QCOMPARE(w.shown(), employee(1));
    }

    // The export keeps the window painted, so ticks can come while it reads the grid's copy: none may
    // replace that copy under it.
    void ticksDuringPrintLeaveTheExportedCopyAlone() {
        RecordWindow w(1);
        w.open();
        const QPointer<Recordset> exported = w.grid()->recordset();
        bool keptDuringExport = false;
        const RecordedLaunches launches([&] {
            insert(w.app.db, employee(2));
            w.tick();
            keptDuringExport = QTest::qWaitFor([&] { return !w.reading(); }) && exported &&
                               w.grid()->recordset() == exported;
        });
        w.tabs()->setCurrentIndex(2);
        QVERIFY(w.press(u"cmdExcel"_s));
        QCOMPARE(launches.opened.size(), 1);
        QVERIFY(keptDuringExport);
        QVERIFY(w.refresh());
        QCOMPARE(w.grid()->model()->rowCount(), 2);
    }

    // A read that runs when the export begins and ends during it is dropped, and read again.
    void readEndingDuringPrintLeavesTheExportedCopyAlone() {
        RecordWindow w(1);
        w.open();
        const QPointer<Recordset> exported = w.grid()->recordset();
        bool keptDuringExport = false;
        const RecordedLaunches launches([&] {
            keptDuringExport = QTest::qWaitFor([&] { return !w.reading(); }) && exported &&
                               w.grid()->recordset() == exported;
        });
        insert(w.app.db, employee(2));
        w.tick();
        QVERIFY(w.reading());
        w.tabs()->setCurrentIndex(2);
        QVERIFY(w.press(u"cmdExcel"_s));
        QCOMPARE(launches.opened.size(), 1);
        QVERIFY(keptDuringExport);
        QCOMPARE(w.app.messages.shown(), std::vector<Message>{});
        QVERIFY(w.refresh());
        QCOMPARE(w.grid()->model()->rowCount(), 2);
    }

    void printOfAnEmptyTableDoesNothing() {
        const RecordedLaunches launches;
        RecordWindow w;
        w.open();
        w.tabs()->setCurrentIndex(2);
        QVERIFY(w.press(u"cmdExcel"_s));
        QCOMPARE(launches.opened, QStringList{});
        QCOMPARE(w.app.messages.shown(), std::vector<Message>{});
    }
};

QTEST_MAIN(FrmRecordTest)
#include "FrmRecordTest.moc"
