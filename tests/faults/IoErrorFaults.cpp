// The disk failing under a save, staged by FaultVfs: reads or writes fail after a number of them. The
// save is refused with the data layer's Chinese description, nothing is reported as saved, what was
// typed waits, the file stays sound with every save reported as done, and once the disk is healed
// the same save stores the row once.
//
// Before each failing save another program adds a row, so that the save has to read the file again
// rather than its cache.

#include "AppFixture.h"
#include "ChildControl.h"
#include "FaultChecks.h"
#include "FaultLedger.h"
#include "FaultSuite.h"
#include "FaultVfs.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/Recordset.h"
#include "data/Source.h"
#include "evaluations/FrmWorkComment.h"
#include "kit/services/MessageBox.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace quorrin::data;
using quorrin::test::child;
using quorrin::test::TestDatabase;

Q_DECLARE_METATYPE(quorrin::faults::DiskOperation)

namespace quorrin::faults {

namespace {

const QString kTable = u"员工评价"_s;
const QString kColumn = u"员工编号"_s;
const QString kOtherProgramsCode = u"E-other"_s;
// What the data layer says of a failed read or write; the file's path follows it.
const QString kIoErrorText = u"读写数据库文件"_s;

void addRowAsAnotherProgram(const TestDatabase& db, SaveLog& saves) {
    db.exec(u"INSERT INTO 员工评价 (员工编号) VALUES ('%1')"_s.arg(kOtherProgramsCode));
    saves.acknowledge(kOtherProgramsCode);
}

// Failing operations: at the first one, and later in the save.
void addFailures() {
    QTest::addColumn<DiskOperation>("operation");
    QTest::addColumn<int>("succeeding");
    QTest::newRow("the first read fails") << DiskOperation::Read << 0;
    QTest::newRow("the second read fails") << DiskOperation::Read << 1;
    QTest::newRow("the first write fails") << DiskOperation::Write << 0;
    QTest::newRow("the third write fails") << DiskOperation::Write << 2;
}

void typeCode(QWidget& window, const QString& code) {
    QLineEdit* edit = child<QComboBox>(&window, "CmbCode")->lineEdit();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, code);
}

class IoErrorFaults : public FaultCases {
    Q_OBJECT

private Q_SLOTS:
    void saveOnAFailingDisk_data() { addFailures(); }
    void saveOnAFailingDisk() {
        QFETCH(DiskOperation, operation);
        QFETCH(int, succeeding);
        TestDatabase db;
        FaultVfs vfs;
        SaveLog saves(kTable, kColumn);
        auto connection = std::make_shared<Connection>(db.connectionString());
        connection->setVfsName(FaultVfs::Name);
        QVERIFY_STORED(connection->open());
        Recordset evaluations;
        evaluations.setCursorLocation(CursorLocation::Client);
        QVERIFY_STORED(evaluations.open(Source::table(kTable), connection, CursorType::Dynamic));
        evaluations.addNew();
        evaluations.setValue(0, u"E1"_s);
        QVERIFY_STORED(evaluations.update());
        saves.acknowledge(u"E1"_s);
        addRowAsAnotherProgram(db, saves);

        evaluations.addNew();
        evaluations.setValue(0, u"E2"_s);
        evaluations.setValue(8, u"磁盘出错时输入的备注"_s);
        vfs.failAfter(operation, succeeding);
        QVERIFY_REFUSED(refusalIfAny([&] { evaluations.update(); }), ErrorNumber::Unspecified,
                        {kIoErrorText, db.filePath()});
        QVERIFY(vfs.failures() > 0);
        QCOMPARE(evaluations.editMode(), EditMode::Adding);
        QCOMPARE(evaluations.value(0).toText(), u"E2"_s);
        QCOMPARE(evaluations.value(8).toText(), u"磁盘出错时输入的备注"_s);

        vfs.heal();
        QVERIFY_SURVIVED(db, saves);
        QCOMPARE(db.scalar(u"SELECT count(*) FROM 员工评价"_s), u"2"_s);
        QVERIFY_STORED(evaluations.update());
        saves.acknowledge(u"E2"_s);
        QVERIFY_SURVIVED(db, saves);
        QCOMPARE(db.scalar(u"SELECT 其它备注 FROM 员工评价 WHERE 员工编号 = 'E2'"_s),
                 u"磁盘出错时输入的备注"_s);
    }

    // The same through the evaluation window, on the program's own connections.
    void windowSaveOnAFailingDisk_data() { addFailures(); }
    void windowSaveOnAFailingDisk() {
        QFETCH(DiskOperation, operation);
        QFETCH(int, succeeding);
        FaultVfs vfs(FaultVfs::Registration::AsDefault);
        test::AppFixture app;
        SaveLog saves(kTable, kColumn);
        evaluations::FrmWorkComment window;
        window.showIn(app.mdiArea());
        const app::Message saved{u"数据已保存"_s, u"保存成功"_s, app::MessageIcon::None};
        child<QPushButton>(&window, "CmdAdd")->click();
        typeCode(window, u"E1"_s);
        child<QPushButton>(&window, "CmdSave")->click();
        QCOMPARE(app.messages.shown(), std::vector<app::Message>{saved});
        saves.acknowledge(u"E1"_s);
        addRowAsAnotherProgram(app.db, saves);

        app.messages.clear();
        child<QPushButton>(&window, "CmdAdd")->click();
        typeCode(window, u"E2"_s);
        QTest::keyClicks(child<QPlainTextEdit>(&window, "TxtBeiZhu"), u"typed while the disk fails"_s);
        vfs.failAfter(operation, succeeding);
        child<QPushButton>(&window, "CmdSave")->click();
        QVERIFY(vfs.failures() > 0);
        QCOMPARE(app.messages.shown().size(), std::size_t(1));
        const QString refusal = app.messages.last().text;
        QVERIFY2(refusal.contains(kIoErrorText) && refusal.contains(app.db.filePath()), qPrintable(refusal));
        QCOMPARE(child<QComboBox>(&window, "CmbCode")->currentText(), u"E2"_s);
        QCOMPARE(child<QPlainTextEdit>(&window, "TxtBeiZhu")->toPlainText(), u"typed while the disk fails"_s);
        QVERIFY(child<QPushButton>(&window, "CmdSave")->isVisible());

        vfs.heal();
        QVERIFY_SURVIVED(app.db, saves);
        QCOMPARE(app.db.scalar(u"SELECT count(*) FROM 员工评价"_s), u"2"_s);
        app.messages.clear();
        child<QPushButton>(&window, "CmdSave")->click();
        QCOMPARE(app.messages.shown(), std::vector<app::Message>{saved});
        saves.acknowledge(u"E2"_s);
        QVERIFY_SURVIVED(app.db, saves);
        QCOMPARE(app.db.scalar(u"SELECT 其它备注 FROM 员工评价 WHERE 员工编号 = 'E2'"_s),
                 u"typed while the disk fails"_s);
    }
};

} // namespace

std::unique_ptr<QObject> ioErrorFaults() {
    return std::make_unique<IoErrorFaults>();
}

} // namespace quorrin::faults

#include "IoErrorFaults.moc"
