// The database file changed under the running program: replaced by `mv` with another copy, moved
// away, deleted, or truncated to 0 bytes, while a recordset (or a record window) is open on it. The
// next write is refused with a message that says to restart, stores nothing anywhere (neither in the
// file now at the path nor in the one that was opened), and the change stays pending with what was
// typed on screen. Nothing is reported as saved.

#include "AppFixture.h"
#include "ChildControl.h"
#include "FaultChecks.h"
#include "FaultLedger.h"
#include "FaultSuite.h"
#include "TypedText.h"
#include "accounts/FrmModifyPassWord.h"
#include "data/Connection.h"
#include "data/Recordset.h"
#include "passwords/PasswordHash.h"
#include "records/FrmRecord.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace quorrin::data;
using quorrin::app::MessageIcon;
using quorrin::test::AppFixture;
using quorrin::test::child;
using quorrin::test::TestDatabase;

namespace quorrin::faults {
enum class FileFault { ReplacedByMv, MovedAway, Deleted, Truncated };
} // namespace quorrin::faults

Q_DECLARE_METATYPE(quorrin::faults::FileFault)

namespace quorrin::faults {

namespace {

const QString kExisting = u"柜员"_s;
const QString kTyped = u"大堂经理"_s;

const std::pair<const char*, FileFault> kFaults[] = {{"replaced by mv", FileFault::ReplacedByMv},
                                                     {"moved away", FileFault::MovedAway},
                                                     {"deleted", FileFault::Deleted},
                                                     {"truncated to 0 bytes", FileFault::Truncated}};

// Where the file went, so that the case can look into every file the write could have reached.
class ChangedFile {
public:
    // `spare` is a copy of the file made before the run: what `mv` puts in its place.
    ChangedFile(const TestDatabase& db, const QString& spare) : path_(db.filePath()), spare_(spare) {}

    bool apply(FileFault fault) {
        switch (fault) {
        case FileFault::ReplacedByMv:
            return ::rename(QFile::encodeName(spare_).constData(), QFile::encodeName(path_).constData()) == 0;
        case FileFault::MovedAway:
            movedTo_ = path_ + u".moved"_s;
            return QFile::rename(path_, movedTo_);
        case FileFault::Deleted:
            return QFile::remove(path_);
        case FileFault::Truncated:
            return QFile::resize(path_, 0);
        }
        return false;
    }

    // The files that hold a database now: the one at the path (unless gone or empty) and the one
    // moved away.
    QStringList databases() const {
        QStringList files;
        if (QFile(path_).size() > 0)
            files << path_;
        if (!movedTo_.isEmpty())
            files << movedTo_;
        return files;
    }

private:
    QString path_;
    QString spare_;
    QString movedTo_;
};

QString makeSpare(const TestDatabase& db) {
    const QString spare = db.applicationFolder() + u"/spare.mdb"_s;
    return QFile::copy(db.filePath(), spare) ? spare : QString();
}

// Empty when no file holds `text` in the column and each passes integrity_check.
QString writtenSomewhere(const ChangedFile& file, const QString& table, const QString& column,
                         const QString& text) {
    QString problems;
    for (const QString& path : file.databases()) {
        const QString integrity = queryFile(path, u"PRAGMA integrity_check"_s);
        if (integrity != u"ok"_s)
            problems += path + u": integrity_check says "_s + integrity + u"\n"_s;
        const QString count =
            queryFile(path, u"SELECT count(*) FROM %1 WHERE %2 = '%3'"_s.arg(table, column, text));
        if (count != u"0"_s)
            problems += path + u": holds the refused text "_s + count + u" times\n"_s;
    }
    return problems;
}

#define QVERIFY_WRITTEN_NOWHERE(file, table, column, text)                                                   \
    do {                                                                                                     \
        const QString problems_ = writtenSomewhere(file, table, column, text);                               \
        QVERIFY2(problems_.isEmpty(), qPrintable(problems_));                                                \
    } while (false)

class MovedFileFaults : public FaultCases {
    Q_OBJECT

private Q_SLOTS:
    void fileChangedUnderARecordset_data() {
        QTest::addColumn<FileFault>("fault");
        QTest::addColumn<Change>("change");
        const std::pair<const char*, Change> changes[] = {
            {"adding: ", Change::Add}, {"changing: ", Change::Edit}, {"deleting: ", Change::Delete}};
        for (const auto& [name, change] : changes)
            for (const auto& [faultName, fault] : kFaults)
                QTest::addRow("%s%s", name, faultName) << fault << change;
    }
    void fileChangedUnderARecordset() {
        QFETCH(FileFault, fault);
        QFETCH(Change, change);
        TestDatabase db;
        db.exec(u"INSERT INTO 员工职务 VALUES ('%1')"_s.arg(kExisting));
        ChangedFile file(db, makeSpare(db));
        auto connection = std::make_shared<Connection>(db.connectionString());
        QVERIFY_STORED(connection->open());
        Recordset titles;
        QVERIFY_STORED(beginTitleChange(titles, connection, change, kTyped));

        QVERIFY(file.apply(fault));
        const auto apply = [&] { saveTitleChange(titles, change); };
        QVERIFY_REFUSED(refusalIfAny(apply), ErrorNumber::FileReplaced, {db.filePath(), u"重新启动"_s});
        if (change == Change::Delete) {
            QCOMPARE(titles.recordCount(), 1L);
            QCOMPARE(titles.value(0).toText(), kExisting);
        } else {
            QCOMPARE(titles.editMode(), change == Change::Add ? EditMode::Adding : EditMode::Editing);
            QCOMPARE(titles.value(0).toText(), kTyped);
        }
        QVERIFY_REFUSED(refusalIfAny(apply), ErrorNumber::FileReplaced, {db.filePath()}); // and again
        QVERIFY_WRITTEN_NOWHERE(file, u"员工职务"_s, u"员工职务"_s, kTyped);
        if (change == Change::Delete)
            for (const QString& path : file.databases())
                QCOMPARE(queryFile(path, u"SELECT count(*) FROM 员工职务"_s), u"1"_s);
    }

    // The record window: the save says what happened and to restart, never "数据已保存"; the window
    // stays open, editing, with what was typed.
    void fileChangedUnderTheRecordWindow_data() {
        QTest::addColumn<FileFault>("fault");
        for (const auto& [name, fault] : kFaults)
            QTest::newRow(name) << fault;
    }
    void fileChangedUnderTheRecordWindow() {
        QFETCH(FileFault, fault);
        AppFixture app;
        app.db.exec(u"INSERT INTO 员工档案 (员工编号, 性别, 婚姻状况, 所在部门, 职称, 原身份) "
                    u"VALUES ('E0001', '男', '已婚', '营业部', '柜员', '干部')"_s);
        // As a file the program found at its start: whole, with nothing left in its -wal.
        app.db.exec(u"PRAGMA wal_checkpoint(TRUNCATE)"_s);
        ChangedFile file(app.db, makeSpare(app.db));
        records::FrmRecord window;
        window.showIn(app.mdiArea());
        child<QPushButton>(&window, "CmdEdit")->click();
        auto* name = child<QLineEdit>(&window, "TxtName");
        name->setFocus();
        typeKeyByKey(name, kTyped);

        QVERIFY(file.apply(fault));
        child<QPushButton>(&window, "CmdSave")->click();
        QCOMPARE(app.messages.shown().size(), std::size_t(1));
        const auto message = app.messages.last();
        QCOMPARE(message.title, u"非法操作"_s);
        QCOMPARE(message.icon, MessageIcon::Error);
        QVERIFY2(message.text.contains(app.db.filePath()) && message.text.contains(u"重新启动"_s) &&
                     message.text.contains(QString::number(ErrorNumber::FileReplaced)),
                 qPrintable(message.text));
        QVERIFY(window.isVisible());
        QVERIFY(child<QPushButton>(&window, "CmdSave")->isVisible());
        QCOMPARE(name->text(), kTyped);
        QVERIFY_WRITTEN_NOWHERE(file, u"员工档案"_s, u"员工姓名"_s, kTyped);
    }

    // The password window: the change is refused with the same message, the program goes on (the
    // failure is not an untrapped one), and "密码修改成功" is never shown. (A truncated file fails
    // the account's lookup already, a read, as a damaged file.)
    void fileChangedUnderThePasswordWindow_data() {
        QTest::addColumn<FileFault>("fault");
        QTest::newRow("replaced by mv") << FileFault::ReplacedByMv;
        QTest::newRow("moved away") << FileFault::MovedAway;
        QTest::newRow("deleted") << FileFault::Deleted;
    }
    void fileChangedUnderThePasswordWindow() {
        QFETCH(FileFault, fault);
        AppFixture app;
        app.db.exec(u"INSERT INTO 管理用户 VALUES ('admin', '%1', 'Administrators')"_s.arg(
            accounts::PasswordHash::hash(u"old123"_s)));
        app.db.exec(u"PRAGMA wal_checkpoint(TRUNCATE)"_s);
        const QString storedHash = app.db.scalar(u"SELECT 用户口令 FROM 管理用户"_s);
        ChangedFile file(app.db, makeSpare(app.db));
        accounts::FrmModifyPassWord window;
        window.showIn(app.mdiArea());
        for (const auto& [box, text] :
             {std::pair{"TxtUserName", u"admin"_s}, {"TxtForPWD", u"old123"_s}, {"TxtNewPWD", u"new456"_s}}) {
            auto* edit = child<QLineEdit>(&window, box);
            edit->setFocus();
            typeKeyByKey(edit, text);
        }

        QVERIFY(file.apply(fault));
        child<QPushButton>(&window, "CmdOK")->click();
        QCOMPARE(app.messages.shown().size(), std::size_t(1));
        QVERIFY2(app.messages.last().text.contains(u"重新启动"_s), qPrintable(app.messages.last().text));
        QVERIFY(!app.programEnd.ended());
        QVERIFY(window.isVisible());
        for (const QString& path : file.databases())
            QCOMPARE(queryFile(path, u"SELECT 用户口令 FROM 管理用户"_s), storedHash);
    }
};

} // namespace

std::unique_ptr<QObject> movedFileFaults() {
    return std::make_unique<MovedFileFaults>();
}

} // namespace quorrin::faults

#include "MovedFileFaults.moc"
