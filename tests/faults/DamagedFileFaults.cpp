// A file the program cannot use: not a database, empty, cut in half, another program's database,
// without one of the five tables, or with a table's columns in another order. The data layer and start-up
// refuse it with a message that names the file and the table or column, start-up ends with status 2 before
// any window, and the file is left exactly as it was.

#include "FaultChecks.h"
#include "FaultLedger.h"
#include "FaultSuite.h"
#include "ProgramEndRecorder.h"
#include "ScriptedMessageBox.h"
#include "data/Connection.h"
#include "data/Schema.h"
#include "kit/database/Database.h"
#include "login/StartupCheck.h"
#include "shell/Startup.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QWidget>
#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace quorrin::data;
using quorrin::test::TestDatabase;

namespace quorrin::faults {
namespace {
enum class Damage { NotADatabase, Empty, CutInHalf, ForeignDatabase, Schema };
} // namespace
} // namespace quorrin::faults

Q_DECLARE_METATYPE(quorrin::faults::Damage)

namespace quorrin::faults {

namespace {

// Tables rebuilt with two columns swapped: sound files of another format.
const char* const kSwappedEvaluationColumns =
    "DROP TABLE 员工评价;"
    " CREATE TABLE 员工评价 (员工编号 TEXT, 员工姓名 TEXT, 所在部门 TEXT, 评价日期 DATETIME, 顾客评语 TEXT,"
    " 出勤 TEXT, 工作业绩 TEXT, 业务技能 TEXT, 其它备注 TEXT, 得分 INTEGER, 星级 TEXT)";
const char* const kSwappedAccountColumns =
    "DROP TABLE 管理用户; CREATE TABLE 管理用户 (用户口令 TEXT, 用户名称 TEXT UNIQUE, 用户权限 TEXT)";

QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void overwrite(const QString& path, const QByteArray& contents) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(contents) != contents.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

// A real file of a few hundred pages, so that half of it is half of its rows.
void fillWithRecords(const TestDatabase& db) {
    db.exec(
        u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
        "INSERT INTO 员工档案 (员工编号, 员工姓名, 性别, 婚姻状况, 所在部门, 职称, 家庭地址) "
        "SELECT printf('A%04d', i), '员工' || i, '男', '已婚', '营业部', '柜员', printf('%0600d', i) FROM n"_s);
}

void damage(const TestDatabase& db, Damage kind, const QString& sql) {
    switch (kind) {
    case Damage::NotADatabase:
        overwrite(db.filePath(), u"这不是数据库文件。"_s.repeated(400).toUtf8());
        return;
    case Damage::Empty:
        overwrite(db.filePath(), {});
        return;
    case Damage::ForeignDatabase: // another program's, in the rollback-journal mode that SQLite starts in
        db.exec(
            u"PRAGMA journal_mode = DELETE; DROP TABLE 管理用户; DROP TABLE 员工档案; DROP TABLE 员工评价;"
            " DROP TABLE 部门管理; DROP TABLE 员工职务; CREATE TABLE 客户 (姓名 TEXT); INSERT INTO 客户 VALUES ('王')"_s);
        return;
    case Damage::CutInHalf: {
        fillWithRecords(db);
        const QByteArray whole = contentsOf(db.filePath());
        overwrite(db.filePath(), whole.left(whole.size() / 2));
        return;
    }
    case Damage::Schema:
        db.exec(sql);
        return;
    }
}

// Empty when the refused file is byte for byte as it was and nothing lies beside it; else what changed.
QString changesTo(const TestDatabase& db, const QByteArray& before) {
    QStringList changes;
    if (contentsOf(db.filePath()) != before)
        changes << u"the refused file was changed"_s;
    QStringList beside = QDir(QFileInfo(db.filePath()).path()).entryList(QDir::Files | QDir::Hidden);
    beside.removeAll(u"DateBase.mdb"_s);
    if (!beside.isEmpty())
        changes << u"left beside it: "_s + beside.join(u", "_s);
    return changes.join(u"; "_s);
}

// The rows shared by the data layer's cases and start-up's.
void addDamageRows() {
    QTest::addColumn<Damage>("kind");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("number");
    QTest::addColumn<QStringList>("named");
    QTest::newRow("not a database") << Damage::NotADatabase << QString() << int(ErrorNumber::NotADatabase)
                                    << QStringList();
    QTest::newRow("empty file") << Damage::Empty << QString() << int(ErrorNumber::NoSuchTable)
                                << QStringList();
    QTest::newRow("cut in half") << Damage::CutInHalf << QString() << int(ErrorNumber::NotADatabase)
                                 << QStringList();
    QTest::newRow("another program's database")
        << Damage::ForeignDatabase << QString() << int(ErrorNumber::NoSuchTable)
        << QStringList{u"管理用户"_s};
    for (const Schema::Table& table : Schema::tables())
        QTest::addRow("%s missing", qPrintable(table.name))
            << Damage::Schema << u"DROP TABLE %1"_s.arg(table.name) << int(ErrorNumber::NoSuchTable)
            << QStringList{table.name};
    QTest::newRow("员工评价 with 星级 and 得分 swapped")
        << Damage::Schema << QString::fromUtf8(kSwappedEvaluationColumns) << int(ErrorNumber::NoSuchField)
        << QStringList{u"员工评价"_s, u"星级"_s};
    QTest::newRow("管理用户 with name and password swapped")
        << Damage::Schema << QString::fromUtf8(kSwappedAccountColumns) << int(ErrorNumber::NoSuchField)
        << QStringList{u"管理用户"_s, u"用户名称"_s};
    QTest::newRow("部门管理 with its column renamed")
        << Damage::Schema << u"ALTER TABLE 部门管理 RENAME COLUMN 部门名称 TO 名称"_s
        << int(ErrorNumber::NoSuchField) << QStringList{u"部门管理"_s, u"部门名称"_s};
    // SQLite drops no column that an index holds: the department index goes first.
    QTest::newRow("员工评价 without its last column")
        << Damage::Schema << u"DROP INDEX 员工评价_所在部门_评价日期; ALTER TABLE 员工评价 DROP COLUMN 得分"_s
        << int(ErrorNumber::NoSuchField) << QStringList{u"员工评价"_s, u"得分"_s};
}

class DamagedFileFaults : public FaultCases {
    Q_OBJECT

private Q_SLOTS:
    void refusedByTheDataLayer_data() { addDamageRows(); }
    void refusedByTheDataLayer() {
        QFETCH(Damage, kind);
        QFETCH(QString, sql);
        QFETCH(int, number);
        QFETCH(QStringList, named);
        TestDatabase db;
        damage(db, kind, sql);
        const QByteArray damaged = contentsOf(db.filePath());
        {
            Connection connection(db.connectionString());
            QVERIFY_REFUSED(refusalIfAny([&] {
                                connection.open();
                                Schema::verifyIntegrity(connection);
                            }),
                            number, QStringList{db.filePath()} + named);
        }
        QVERIFY2(changesTo(db, damaged).isEmpty(), qPrintable(changesTo(db, damaged)));
        if (kind == Damage::Schema)
            QCOMPARE(db.scalar(u"PRAGMA integrity_check"_s), u"ok"_s);
    }

    void refusedAtStartUp_data() { addDamageRows(); }
    void refusedAtStartUp() {
        QFETCH(Damage, kind);
        QFETCH(QString, sql);
        QFETCH(QStringList, named);
        TestDatabase db;
        damage(db, kind, sql);
        const QByteArray damaged = contentsOf(db.filePath());
        test::ScriptedMessageBox messages;
        test::ProgramEndRecorder programEnd;
        app::setApplicationFolder(db.applicationFolder());
        app::DbConn()->close();

        app::Main();
        QTRY_VERIFY(app::startupCheckFinished()); // a damaged page is found while the login window shows

        QCOMPARE(programEnd.exitCodes(), std::vector<int>{2});
        QCOMPARE(messages.shown().size(), std::size_t(1));
        const app::Message shown = messages.last();
        for (const QString& name : QStringList{db.filePath()} + named)
            QVERIFY2(shown.text.contains(name),
                     qPrintable(u"“%1” does not name “%2”"_s.arg(shown.text, name)));
        QCOMPARE(shown.title, app::applicationTitle());
        QCOMPARE(shown.icon, app::MessageIcon::Error);
        QVERIFY(!app::DbConn()->isOpen());
        for (const QWidget* window : QApplication::topLevelWidgets())
            QVERIFY2(!window->isVisible(), qPrintable(window->metaObject()->className()));
        QVERIFY2(changesTo(db, damaged).isEmpty(), qPrintable(changesTo(db, damaged)));
    }
};

} // namespace

std::unique_ptr<QObject> damagedFileFaults() {
    return std::make_unique<DamagedFileFaults>();
}

} // namespace quorrin::faults

#include "DamagedFileFaults.moc"
