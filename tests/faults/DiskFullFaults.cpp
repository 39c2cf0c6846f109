// The disk filling up during a save, a backup, an import and an export, and full when the program
// starts, on a small filesystem mounted for the case. The step fails with a message that says the disk
// is full, nothing half-written is left, the database passes integrity_check and holds every save
// reported as done, and once space is freed the same step succeeds.

#include "BackupChecksums.h"
#include "FaultChecks.h"
#include "FaultLedger.h"
#include "FaultSuite.h"
#include "ScriptedMessageBox.h"
#include "SmallDisk.h"
#include "backup/DatabaseBackup.h"
#include "data/Connection.h"
#include "data/Recordset.h"
#include "data/Schema.h"
#include "data/Source.h"
#include "importwindow/FrmImport.h"
#include "kit/database/Database.h"
#include "kit/export/ExportToExcel.h"
#include "kit/export/SpreadsheetLauncher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMdiArea>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace quorrin::data;
using quorrin::test::TestDatabase;

namespace quorrin::faults {

namespace {

constexpr qint64 KiB = 1024;
constexpr qint64 MiB = 1024 * KiB;
// The filler's file name, shared so that the checks for leftovers can except it.
const QString kFiller = u"filler"_s;
// A fixed clock reading for the backup, so that the case can work out the backup's file name
// beforehand.
const QDateTime kMoment(QDate(2008, 3, 5), QTime(14, 7, 9));

// A new database on the small disk mounted on the application folder, in place of the one beneath it.
void recreateDatabase(const TestDatabase& db) {
    // The mount hides the DateBase folder beneath it, so the new filesystem needs its own before
    // the file can be created.
    QDir(db.applicationFolder()).mkpath(u"DateBase"_s);
    Schema::createDatabaseFile(db.filePath());
}

// The same with a thousand departments of 500 bytes: its copy does not fit in what the filler leaves.
void recreateBulkyDatabase(const TestDatabase& db) {
    recreateDatabase(db);
    // Padding each number to 500 digits keeps the names distinct. A thousand of them are 500,000
    // bytes of text, against the 262,144 that a filler leaving 256 KiB spares.
    db.exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
            "INSERT INTO 部门管理 SELECT printf('%0500d', i) FROM n"_s);
}

std::shared_ptr<Connection> connectTo(const TestDatabase& db) {
    auto connection = std::make_shared<Connection>(db.connectionString());
    connection->open();
    return connection;
}

// DbConn open on the case's file, as start-up leaves it, until the case ends.
class OpenDbConn {
public:
    explicit OpenDbConn(const TestDatabase& db) {
        app::setApplicationFolder(db.applicationFolder());
        // DbConn is shared with the program's own code, so whatever it had open is closed before
        // it is pointed at this case's file.
        app::DbConn()->close();
        app::DbConn()->setConnectionString(app::connectionString());
        app::DbConn()->open();
    }
    // Cases declare this object after their MountGuard, so the connection closes before the guard
    // is destroyed.
    ~OpenDbConn() { app::DbConn()->close(); }
    OpenDbConn(const OpenDbConn&) = delete;
    OpenDbConn& operator=(const OpenDbConn&) = delete;
};

void addDepartment(Recordset& departments, const QString& name) {
    departments.addNew();
    departments.setValue(0, name);
    departments.update();
}

void addDepartment(const std::shared_ptr<Connection>& connection, const QString& name) {
    Recordset departments;
    departments.open(Source::table(u"部门管理"_s), connection);
    addDepartment(departments, name);
}

// Saves through the connection the program itself uses, so a success after a failed backup also
// shows that DbConn was left usable.
void addDepartmentThroughDbConn(const QString& name) {
    Recordset departments;
    app::openOnDbConn(departments, Source::table(u"部门管理"_s), LockType::Pessimistic);
    addDepartment(departments, name);
}

// An environment variable set for as long as it lives.
class EnvironmentGuard {
public:
    // The old state is read in the initialisers, before the body overwrites it. had_ is kept apart
    // because qgetenv returns an empty array both for an unset variable and for an empty one.
    EnvironmentGuard(const char* name, const QString& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), previous_(qgetenv(name)) {
        qputenv(name, value.toLocal8Bit());
    }
    ~EnvironmentGuard() {
        if (had_)
            qputenv(name_, previous_);
        else
            qunsetenv(name_);
    }
    EnvironmentGuard(const EnvironmentGuard&) = delete;
    EnvironmentGuard& operator=(const EnvironmentGuard&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the guard, as a string literal does.
    const char* name_;
    bool had_;
    QByteArray previous_;
};

// Records the workbooks the export would show, instead of starting a spreadsheet program.
class LauncherRecorder {
public:
    LauncherRecorder() : previous_(app::setSpreadsheetLauncher(std::make_unique<Recorder>(opened_))) {}
    // This body runs before opened_ is destroyed, so the recorder is replaced while the list it
    // refers to still exists.
    ~LauncherRecorder() { app::setSpreadsheetLauncher(std::move(previous_)); }
    LauncherRecorder(const LauncherRecorder&) = delete;
    LauncherRecorder& operator=(const LauncherRecorder&) = delete;

    const QStringList& opened() const { return opened_; }

private:
    // Ownership of the recorder passes to the program when it is installed, so it writes to a list
    // held by the outer object, where the case can still read it.
    class Recorder final : public app::SpreadsheetLauncher {
    public:
        explicit Recorder(QStringList& opened) : opened_(opened) {}
        void open(const QString& workbookPath) override { opened_ << workbookPath; }

    private:
        QStringList& opened_;
    };

    // Declared before previous_, whose initialiser installs the recorder: members are built in
    // this order, so the list exists by then.
    QStringList opened_;
    std::unique_ptr<app::SpreadsheetLauncher> previous_;
};

// The number of rows of a workbook's first sheet, as an independent reader (openpyxl) sees them;
// -1 when it cannot read the workbook.
int sheetRowsOf(const QString& workbook) {
    QProcess reader;
    reader.start(QStringLiteral(QUORRIN_OPENPYXL_PYTHON),
                 {QStringLiteral(QUORRIN_DUMP_XLSX_SCRIPT), workbook});
    // A reader that cannot be started also makes waitForFinished return false, so a missing
    // interpreter gives -1 and not a count.
    if (!reader.waitForFinished(30'000) || reader.exitCode() != 0)
        return -1;
    // Output that is not JSON or has no rows array turns into an empty array and counts as 0,
    // distinct from the -1 above.
    return int(
        QJsonDocument::fromJson(reader.readAllStandardOutput()).object().value(u"rows"_s).toArray().size());
}

// What a folder holds besides the named entries.
QStringList entriesBesides(const QString& folder, const QStringList& expected) {
    // Hidden entries are listed too, so that a temporary file whose name starts with a dot is not
    // overlooked.
    QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // An expected name that is absent is no error: the result tells only of extras.
    for (const QString& name : expected)
        entries.removeAll(name);
    return entries;
}

// In each case the MountGuard is declared after the folder it covers and before the connections,
// recordsets and filler that use the mount. C++ destroys in reverse order, so those let go of
// their files before the guard ends. Keep that order when adding a case.
class DiskFullFaults : public FaultCases {
    Q_OBJECT

private Q_SLOTS:
    void saveOnAFullDisk_data() {
        QTest::addColumn<Change>("change");
        QTest::newRow("adding a row") << Change::Add;
        QTest::newRow("changing a row") << Change::Edit;
    }
    void saveOnAFullDisk() {
        QFETCH(Change, change);
        TestDatabase db;
        const MountGuard disk(db.applicationFolder(), 2 * MiB);
        // This has to come before the filler: without the mount, the filler would be writing to
        // the ordinary disk.
        if (!disk.unavailableReason().isEmpty())
            FAULT_SKIP(disk.unavailableReason());
        QVERIFY_STORED(recreateDatabase(db));
        SaveLog saves(u"员工评价"_s, u"员工编号"_s);
        Recordset evaluations;
        QVERIFY_STORED(evaluations.open(Source::table(u"员工评价"_s), connectTo(db)));
        // Both rows are reported as saved while there is still room. The recordset stays on the
        // last one, E2, which is the row the changing case edits.
        for (const QString& code : {u"E1"_s, u"E2"_s}) {
            evaluations.addNew();
            evaluations.setValue(0, code);
            QVERIFY_STORED(evaluations.update());
            saves.acknowledge(code);
        }

        DiskFiller filler(db.applicationFolder() + u'/' + kFiller, 0);
        QVERIFY(filler.isFilled());
        // Without addNew, the values set below go to the current row, E2.
        if (change == Change::Add)
            evaluations.addNew();
        evaluations.setValue(0, u"E3"_s);
        // Column 8 is 其它备注. Its two characters repeated 100,000 times make the 200,000 characters
        // read back at the end, or 600,000 bytes in UTF-8.
        evaluations.setValue(8, u"备注"_s.repeated(100'000)); // far more than the log has room for
        QVERIFY_REFUSED(refusalIfAny([&] { evaluations.update(); }), ErrorNumber::DiskFull, {db.filePath()});
        // The refused update must keep the recordset in its mode with the typed values in place,
        // because the retry below calls update() again without setting anything.
        QCOMPARE(evaluations.editMode(), change == Change::Add ? EditMode::Adding : EditMode::Editing);
        QCOMPARE(evaluations.value(0).toText(), u"E3"_s);
        QVERIFY_SURVIVED(db, saves);
        // Still E1 and E2 in both variants: a refused addition leaves no third row, and a refused
        // change leaves E2 under its old code.
        QCOMPARE(db.scalar(u"SELECT count(*) FROM 员工评价"_s), u"2"_s);

        filler.release();
        QVERIFY_STORED(evaluations.update());
        // The change renamed E2 to E3, so the log has to stop expecting E2; an addition only adds
        // a name to expect.
        if (change == Change::Add)
            saves.acknowledge(u"E3"_s);
        else
            saves.replace(u"E2"_s, u"E3"_s);
        QVERIFY_SURVIVED(db, saves);
        QCOMPARE(db.scalar(u"SELECT length(其它备注) FROM 员工评价 WHERE 员工编号 = 'E3'"_s), u"200000"_s);
    }

    // The disk is full when the program starts: the first connection has to make SQLite's shared-memory
    // file beside the database.
    void openOnAFullDisk() {
        TestDatabase db;
        const MountGuard disk(db.applicationFolder(), 2 * MiB);
        if (!disk.unavailableReason().isEmpty())
            FAULT_SKIP(disk.unavailableReason());
        QVERIFY_STORED(recreateDatabase(db));
        SaveLog saves(u"部门管理"_s, u"部门名称"_s);
        DiskFiller filler(db.applicationFolder() + u'/' + kFiller, 0);
        QVERIFY(filler.isFilled());
        const auto connection = std::make_shared<Connection>(db.connectionString());
        // Opening may succeed or be refused here, so the outcome is kept and not judged yet. Only
        // if there was a refusal does the end of the case check its number and the file it names.
        const auto refusal = refusalIfAny([&] { connection->open(); });

        // Recovery is tested on the same Connection object, so a refused open must not leave it
        // unusable.
        filler.release();
        QVERIFY_STORED(connection->open());
        QVERIFY_STORED(addDepartment(connection, u"营业部"_s));
        saves.acknowledge(u"营业部"_s);
        QVERIFY_SURVIVED(db, saves);
        if (refusal)
            QVERIFY_REFUSED(refusal, ErrorNumber::DiskFull, {db.filePath()});
    }

    void backupOnAFullDisk() {
        TestDatabase db;
        const MountGuard disk(db.applicationFolder(), 4 * MiB);
        if (!disk.unavailableReason().isEmpty())
            FAULT_SKIP(disk.unavailableReason());
        QVERIFY_STORED(recreateBulkyDatabase(db));
        test::ScriptedMessageBox messages;
        const OpenDbConn dbConn(db);
        SaveLog saves(u"部门管理"_s, u"部门名称"_s);
        // Saved before the disk fills, so the log holds a row that the failed backup could damage.
        QVERIFY_STORED(addDepartmentThroughDbConn(u"营业部"_s));
        saves.acknowledge(u"营业部"_s);
        // Built from the same moment the backup's clock is set to below, so both arrive at one
        // name.
        const QString target = db.applicationFolder() + u'/' + app::DatabaseBackup::fileName(kMoment);
        app::DatabaseBackup backup;
        backup.setClock([] { return kMoment; });

        DiskFiller filler(db.applicationFolder() + u'/' + kFiller, 256 * KiB); // less than the copy needs
        QVERIFY(filler.isFilled());
        // The backup reports its failure in a message box and not by throwing, so the call itself
        // must pass even on the full disk.
        QVERIFY_STORED(backup.run());
        QCOMPARE(messages.shown().size(), std::size_t(1));
        const app::Message failure = messages.last();
        QVERIFY2(failure.text.startsWith(u"备份失败"_s) && failure.text.contains(u"磁盘空间已满"_s),
                 qPrintable(failure.text));
        QCOMPARE(failure.icon, app::MessageIcon::Error);
        // Neither a partial copy nor a checksum file may remain beside the database folder and the
        // filler.
        QCOMPARE(entriesBesides(db.applicationFolder(), {u"DateBase"_s, kFiller}), QStringList());
        QVERIFY(app::DbConn()->isOpen());
        // The 256 KiB left free are too little for the copy but enough for one small row, so
        // normal saving must go on after the failed backup.
        QVERIFY_STORED(addDepartmentThroughDbConn(u"信贷部"_s));
        saves.acknowledge(u"信贷部"_s);
        QVERIFY_SURVIVED(db, saves);

        filler.release();
        messages.clear();
        QVERIFY_STORED(backup.run());
        QCOMPARE(messages.shown().size(), std::size_t(1));
        QCOMPARE(messages.last().text, u"备份成功!备份的数据库位置为: "_s + target);
        QCOMPARE(queryFile(target, u"PRAGMA integrity_check"_s), u"ok"_s);
        // The thousand bulk rows, 营业部 and 信贷部: 1002. The row saved after the failed attempt is
        // therefore in the copy too.
        QCOMPARE(queryFile(target, u"SELECT count(*) FROM 部门管理"_s), u"1002"_s);
        // entryList sorts by name, so the backup comes before the longer name that adds .sha256 to
        // it.
        QCOMPARE(entriesBesides(db.applicationFolder(), {u"DateBase"_s}),
                 (QStringList{QFileInfo(target).fileName(), QFileInfo(target).fileName() + u".sha256"_s}));
    }

    // The import makes its backup first: on a full disk that backup fails, and the import writes no
    // row and says that the backup failed. With space again, the import goes through after a backup
    // whose checksum sha256sum accepts.
    void importOnAFullDisk() {
        TestDatabase db;
        const MountGuard disk(db.applicationFolder(), 4 * MiB);
        if (!disk.unavailableReason().isEmpty())
            FAULT_SKIP(disk.unavailableReason());
        QVERIFY_STORED(recreateBulkyDatabase(db));
        const QString staff = db.applicationFolder() + u"/staff.csv"_s;
        QFile csv(staff);
        QVERIFY(csv.open(QIODevice::WriteOnly));
        // A heading line and one employee, B001, so a successful import adds exactly one row.
        csv.write(
            u"员工编号,员工姓名,性别,婚姻状况,所在部门,职称\nB001,李四,男,已婚,营业部,柜员\n"_s.toUtf8());
        csv.close();
        test::ScriptedMessageBox messages;
        const OpenDbConn dbConn(db);
        SaveLog saves(u"部门管理"_s, u"部门名称"_s);
        QVERIFY_STORED(addDepartmentThroughDbConn(u"营业部"_s));
        saves.acknowledge(u"营业部"_s);
        QMdiArea area;
        auto* window = new importwindow::FrmImport; // the area owns it
        // The first function stands in for the file dialog and returns the CSV's path at once, so
        // the Browse click below does not wait for a user.
        window->setFileDialogs({[&staff](QWidget*) { return staff; }, [](QWidget*) { return QString(); }});
        window->showIn(area);
        // Choosing and previewing the file happen while there is room, so the failure below
        // belongs to the import click alone.
        window->findChild<QPushButton*>(u"CmdBrowse"_s)->click();
        window->findChild<QPushButton*>(u"CmdPreview"_s)->click();
        QVERIFY(window->findChild<QPushButton*>(u"CmdImport"_s)->isEnabled());

        DiskFiller filler(db.applicationFolder() + u'/' + kFiller, 256 * KiB); // less than the copy needs
        QVERIFY(filler.isFilled());
        window->findChild<QPushButton*>(u"CmdImport"_s)->click();
        QCOMPARE(messages.shown().size(), std::size_t(1));
        const app::Message failure = messages.last();
        QVERIFY2(failure.text.startsWith(u"备份失败，没有导入任何行："_s) &&
                     failure.text.contains(u"磁盘空间已满"_s),
                 qPrintable(failure.text));
        QCOMPARE(failure.icon, app::MessageIcon::Error);
        QCOMPARE(db.scalar(u"SELECT count(*) FROM 员工档案"_s), u"0"_s);
        // The CSV lies on the small disk as well and is expected; anything else would be a remnant
        // of the failed backup.
        QCOMPARE(entriesBesides(db.applicationFolder(), {u"DateBase"_s, kFiller, u"staff.csv"_s}),
                 QStringList());

        filler.release();
        messages.clear();
        // The same window is clicked again without a new choice or preview, so the failed attempt
        // must have kept both.
        window->findChild<QPushButton*>(u"CmdImport"_s)->click();
        QCOMPARE(messages.shown().size(), std::size_t(1));
        QVERIFY2(messages.last().text.startsWith(u"导入完成：新增 1 行"_s), qPrintable(messages.last().text));
        QCOMPARE(db.scalar(u"SELECT group_concat(员工编号) FROM 员工档案"_s), u"B001"_s);
        // The clock is not fixed in this case, so the backup is found by the end of its name.
        // Exactly one match also shows that the failed attempt left none.
        const QStringList backups =
            QDir(db.applicationFolder()).entryList({u"*数据库备份.mdb"_s}, QDir::Files);
        QCOMPARE(backups.size(), qsizetype(1));
        const test::Sha256SumCheck check =
            test::sha256sumCheck(db.applicationFolder() + u'/' + backups.at(0));
        QVERIFY2(check.accepted, qPrintable(check.output));
        QVERIFY_SURVIVED(db, saves);
    }

    void exportOnAFullDisk() {
        TestDatabase db;
        // Each name is four digits, a space and 4000 zeros, since hex writes two characters for
        // each of the 2000 bytes. That is 4005 characters a row and about 1.2 million in all, and
        // the digits keep the names distinct.
        db.exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                "INSERT INTO 部门管理 SELECT printf('%04d ', i) || hex(zeroblob(2000)) FROM n"_s);
        const QTemporaryDir temporary;
        // Only the temporary folder is on the small disk. The database stays on the ordinary one,
        // so lack of space can strike only the export.
        const MountGuard disk(temporary.path(), 3 * MiB);
        if (!disk.unavailableReason().isEmpty())
            FAULT_SKIP(disk.unavailableReason());
        const EnvironmentGuard temporaryFolder("TMPDIR", temporary.path()); // where the export writes
        test::ScriptedMessageBox messages;
        const LauncherRecorder launcher;
        Recordset departments;
        departments.setCursorLocation(CursorLocation::Client);
        QVERIFY_STORED(departments.open(Source::table(u"部门管理"_s), connectTo(db), CursorType::Dynamic));

        DiskFiller filler(temporary.path() + u'/' + kFiller, 64 * KiB); // less than the sheet needs
        QVERIFY(filler.isFilled());
        app::ExportToExcel(&departments);
        QCOMPARE(messages.shown().size(), std::size_t(1));
        QVERIFY2(messages.last().text.contains(u"磁盘空间"_s), qPrintable(messages.last().text));
        // A failed export must not hand a workbook to the spreadsheet program.
        QCOMPARE(launcher.opened(), QStringList());
        const QStringList folders = entriesBesides(temporary.path(), {kFiller});
        QCOMPARE(folders.size(), 1); // the private export folder, and in it nothing half-written
        const QString exports = temporary.path() + u'/' + folders.front();
        QCOMPARE(entriesBesides(exports, {}), QStringList());
        QCOMPARE(db.scalar(u"PRAGMA integrity_check"_s), u"ok"_s);

        filler.release();
        messages.clear();
        app::ExportToExcel(&departments);
        // Success shows no message: the opened workbook is the only sign of it.
        QCOMPARE(messages.shown().size(), std::size_t(0));
        QCOMPARE(launcher.opened().size(), 1);
        // The second export has to write into the private folder that the first one left behind.
        QCOMPARE(QFileInfo(launcher.opened().front()).path(), exports);
        // One heading row and the 300 departments.
        QCOMPARE(sheetRowsOf(launcher.opened().front()), 301);
    }
};

} // namespace

// Hands the cases out as a QObject, which is all that QTest::qExec needs, so the class can stay
// private to this file. The caller owns the object.
std::unique_ptr<QObject> diskFullFaults() {
    return std::make_unique<DiskFullFaults>();
}

} // namespace quorrin::faults

#include "DiskFullFaults.moc"
