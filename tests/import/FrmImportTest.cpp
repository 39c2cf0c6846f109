// The window 导入数据 on real widgets over a real database file: the dry run in the grid, the choices
// that change it, the import with its backup, and the refused rows saved for correction.

#include "importwindow/FrmImport.h"

#include "AppFixture.h"
#include "BackupChecksums.h"
#include "ChildControl.h"
#include "FileOnly.h"
#include "Workbooks.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <algorithm>

using namespace quorrin;
using namespace quorrin::app;
using namespace Qt::StringLiterals;
using test::child;

namespace {

// One row for each case: B001 is new, A001 is already stored by init() under another name (张三,
// here 张三丰), B002 lacks 性别, and B003 names the department 信贷部, which init() does not add. 备注栏
// matches no column. Tests address the rows by position, so a change of order changes their
// expectations.
const QString kStaff = u"员工编号,员工姓名,性别,婚姻状况,所在部门,职称,备注栏\n"
                       u"B001,李四,男,已婚,营业部,柜员,x\n"
                       u"A001,张三丰,男,已婚,营业部,经理,y\n"
                       u"B002,王五,,已婚,营业部,柜员,z\n"
                       u"B003,赵六,女,未婚,信贷部,柜员,\n"_s;

// While it lives, each message box notes whether a progress dialog is on the screen under it, and is
// answered 确定.
class ProgressAtMessage {
public:
    // The new service keeps a reference to the caller's list, so the list must be declared before
    // the watcher and outlive it. The service that it replaces is kept, not destroyed.
    explicit ProgressAtMessage(QList<bool>& shown)
        : previous_(setMessageBoxService(std::make_unique<Service>(shown))) {}
    // Puts the former service back even when a failed QCOMPARE leaves the test early.
    ~ProgressAtMessage() { setMessageBoxService(std::move(previous_)); }
    ProgressAtMessage(const ProgressAtMessage&) = delete;
    ProgressAtMessage& operator=(const ProgressAtMessage&) = delete;

private:
    class Service final : public MessageBoxService {
    public:
        explicit Service(QList<bool>& shown) : shown_(shown) {}
        // Looks through all widgets but counts only a visible progress dialog: one that exists and
        // is hidden does not stand under the message. Answering at once, without an event loop of
        // its own, lets the click that caused the message return to the test.
        MessageAnswer show(const Message&) override {
            const QWidgetList widgets = QApplication::allWidgets();
            shown_ << std::any_of(widgets.begin(), widgets.end(), [](QWidget* widget) {
                return qobject_cast<QProgressDialog*>(widget) && widget->isVisible();
            });
            return MessageAnswer::Ok;
        }

    private:
        QList<bool>& shown_;
    };

    std::unique_ptr<MessageBoxService> previous_;
};

} // namespace

// Drives the window as a clerk would, mostly with simulated keys and clicks, and checks the grid,
// the labels, the recorded messages and the database. Every test gets its own database and window
// from init(), so no test depends on another's rows.
class FrmImportTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::AppFixture> app_;
    // Declared after app_, so that it is destroyed before app_ even without cleanup().
    std::unique_ptr<importwindow::FrmImport> window_;
    QString refusedTarget_;

    // Always writes the same path, replacing what an earlier call left there. The file is closed
    // when the function returns, so its text is on disk before the window reads it.
    QString writeCsv(const QString& text) const {
        const QString path = app_->db.applicationFolder() + u"/staff.csv"_s;
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(text.toUtf8());
        return path;
    }
    QLineEdit* fileBox() const { return child<QLineEdit>(window_.get(), "TxtFile"); }
    QTableView* grid() const { return child<QTableView>(window_.get(), "GridPlan"); }
    QPushButton* button(const char* name) const { return child<QPushButton>(window_.get(), name); }
    // Column 0 holds the row's line in the file, column 1 the outcome, column 2 the reason or
    // note, and the table's own columns start at 3. So cell(0, 4) is the 员工姓名 of the first data
    // row.
    QString cell(int row, int column) const { return grid()->model()->index(row, column).data().toString(); }
    // Column 1 from top to bottom; an empty list when the grid holds no plan.
    QStringList outcomes() const {
        QStringList shown;
        for (int row = 0; row < grid()->model()->rowCount(); ++row)
            shown << cell(row, 1);
        return shown;
    }
    // Selecting everything first makes the typed path replace the old one. Key events, rather than
    // setText(), take the path through the box the way a user's typing does.
    void typeFile(const QString& path) {
        fileBox()->setFocus();
        fileBox()->selectAll();
        QTest::keyClicks(fileBox(), path);
    }
    void previewFile(const QString& path) {
        typeFile(path);
        QTest::mouseClick(button("CmdPreview"), Qt::LeftButton);
    }

private slots:
    // Qt Test calls this before each test. The stored rows come first because the outcomes depend
    // on them: 营业部 makes that department known, and A001 makes one row of kStaff an existing one.
    void init() {
        app_ = std::make_unique<test::AppFixture>();
        app_->db.exec(u"INSERT INTO 部门管理 VALUES ('营业部');"
                      u"INSERT INTO 员工档案 (员工编号, 员工姓名, 性别, 婚姻状况, 所在部门, 职称) "
                      u"VALUES ('A001', '张三', '男', '已婚', '营业部', '柜员')"_s);
        window_ = std::make_unique<importwindow::FrmImport>();
        refusedTarget_ = app_->db.applicationFolder() + u"/错误行.xlsx"_s;
        window_->setFileDialogs(
            {[this](QWidget*) { return writeCsv(kStaff); }, [this](QWidget*) { return refusedTarget_; }});
        window_->showIn(app_->mdiArea());
    }
    // Called after each test, failed ones included. The window goes first because it was shown in
    // the MDI area of app_ and works on its database.
    void cleanup() {
        window_.reset();
        app_.reset();
    }

    void previewShowsEveryRowWithItsOutcome() {
        QTest::mouseClick(button("CmdBrowse"), Qt::LeftButton);
        QCOMPARE(fileBox()->text(), app_->db.applicationFolder() + u"/staff.csv"_s);
        // Choosing a file is not enough to import it; only a preview turns the button on.
        QVERIFY(!button("CmdImport")->isEnabled());
        QTest::mouseClick(button("CmdPreview"), Qt::LeftButton);
        QCOMPARE(app_->messages.shown().size(), 0u);
        QCOMPARE(outcomes(), (QStringList{u"新增"_s, u"已存在（跳过）"_s, u"错误"_s, u"错误"_s}));
        QCOMPARE(cell(2, 0), u"4"_s);
        QCOMPARE(cell(2, 2), u"“性别”不能为空"_s);
        QCOMPARE(cell(3, 2), u"所在部门“信贷部”不在部门管理中（可选择新建）"_s);
        QCOMPARE(grid()->model()->headerData(3, Qt::Horizontal).toString(), u"员工编号"_s);
        QCOMPARE(cell(0, 4), u"李四"_s);
        QCOMPARE(cell(1, 3), u"A001"_s); // a skipped row still shows what the file holds
        QCOMPARE(child<QLabel>(window_.get(), "LblColumns")->text(), u"未匹配的列（忽略）：备注栏"_s);
        // The four counts add up to the four data rows: 1 + 1 + 0 + 2.
        QCOMPARE(child<QLabel>(window_.get(), "LblSummary")->text(),
                 u"文件编码：UTF-8。新增 1 行，已存在（跳过）1 行，已存在（更新）0 行，错误 2 行。"_s);
        QVERIFY(button("CmdImport")->isEnabled());
        QVERIFY(button("CmdSaveRefused")->isEnabled());
        // Checks on construction that the filled model keeps the rules of QAbstractItemModel, and
        // reports a breach as a failure of this test.
        QAbstractItemModelTester tester(grid()->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
    }

    // CmdPreview is clicked only once, before the choices: the later outcomes must follow from the
    // choices alone. 更新 changes only A001's row and the new department only B003's; B002 stays an
    // error under both, since neither choice supplies its missing 性别.
    void theChoicesChangeTheOutcomesAtOnce() {
        previewFile(writeCsv(kStaff));
        QComboBox* existing = child<QComboBox>(window_.get(), "CmbExisting");
        existing->setFocus();
        QTest::keyClick(existing, Qt::Key_Down);
        QCOMPARE(existing->currentText(), u"更新"_s);
        QCOMPARE(outcomes(), (QStringList{u"新增"_s, u"已存在（更新）"_s, u"错误"_s, u"错误"_s}));
        QCheckBox* create = child<QCheckBox>(window_.get(), "ChkCreateDepartments");
        create->setFocus();
        QTest::keyClick(create, Qt::Key_Space);
        QCOMPARE(outcomes(), (QStringList{u"新增"_s, u"已存在（更新）"_s, u"错误"_s, u"新增"_s}));
        QCOMPARE(cell(3, 2), u"将新建部门“信贷部”"_s);
    }

    void changingTheFileOrTableAsksForANewPreview() {
        previewFile(writeCsv(kStaff));
        QVERIFY(button("CmdImport")->isEnabled());
        QTest::keyClick(fileBox(), Qt::Key_End);
        // Turns staff.csv into staff.cs. This one deleted character must empty the grid and turn
        // 导入 off, so that a plan for one file cannot be imported under the name of another.
        QTest::keyClick(fileBox(), Qt::Key_Backspace);
        QCOMPARE(grid()->model()->rowCount(), 0);
        QVERIFY(!button("CmdImport")->isEnabled());
        QTest::mouseClick(button("CmdPreview"), Qt::LeftButton); // staff.cs does not exist
        QCOMPARE(app_->messages.last().icon, MessageIcon::Warning);
        QVERIFY(app_->messages.last().text.startsWith(u"不能打开文件"_s));
    }

    // The click returns only after the message has been answered, so backup, message and rows can
    // be checked straight after it.
    void importWritesTheAcceptedRowsAfterABackup() {
        previewFile(writeCsv(kStaff));
        QTest::mouseClick(button("CmdImport"), Qt::LeftButton);
        // A file's backup is its copy, a server's its dump.
        const QString pattern =
            app_->db.engine() == test::Engine::File ? u"*数据库备份.mdb"_s : u"*数据库备份.dump"_s;
        const QStringList backups = QDir(app_->db.applicationFolder()).entryList({pattern}, QDir::Files);
        QCOMPARE(backups.size(), 1);
        if (app_->db.engine() == test::Engine::File) {
            const test::Sha256SumCheck check =
                test::sha256sumCheck(app_->db.applicationFolder() + u'/' + backups.at(0));
            QVERIFY2(check.accepted, qPrintable(check.output));
        }
        const Message done = app_->messages.last();
        QCOMPARE(done.title, u"导入数据"_s);
        QCOMPARE(done.icon, MessageIcon::Information);
        // All four rows are accounted for, 1 + 0 + 1 + 2, and the message names the very backup
        // found in the folder.
        QCOMPARE(done.text, u"导入完成：新增 1 行，更新 0 行，跳过 1 行，拒绝 2 行。\n导入前的备份："_s +
                                app_->db.applicationFolder() + u'/' + backups.at(0));
        QStringList employees;
        for (const QStringList& row :
             app_->db.rows(u"SELECT 员工编号 || 员工姓名 FROM 员工档案 ORDER BY rowid"_s))
            employees << row.at(0);
        // A001 keeps the name 张三 although the file says 张三丰: a skipped row leaves the stored one
        // untouched. B002 and B003 are absent.
        QCOMPARE(employees.join(u','), u"A001张三,B001李四"_s);
        QVERIFY(!button("CmdImport")->isEnabled()); // written once; a new preview would show them existing

        QTest::mouseClick(button("CmdSaveRefused"), Qt::LeftButton);
        const std::vector<QStringList> refused = test::readWorkbook(refusedTarget_);
        // The header and the two refused rows. Each refused row keeps its values from the file and
        // carries the reason in its last column, ready for correction.
        QCOMPARE(refused.size(), 3u);
        QCOMPARE(refused[1].at(0), u"B002"_s);
        QCOMPARE(refused[2].last(), u"所在部门“信贷部”不在部门管理中（可选择新建）"_s);
        QCOMPARE(app_->messages.last().text, u"被拒绝的 2 行已存入："_s + refusedTarget_);
    }

    // A long import's progress dialog, with its 取消, has gone when the outcome is told: the message
    // box does not stand over a dialog that still offers to cancel what is done.
    void theProgressDialogHasGoneWhenTheOutcomeIsTold() {
        // A large count makes the import long; QProgressDialog, by default, stays hidden for work
        // that it expects to end quickly.
        constexpr int Rows = 40'000;
        QString text = u"员工编号,员工姓名,性别,婚姻状况,所在部门,职称\n"_s;
        // Both %1 take the same number, padded with zeros to six digits: N000000 to N039999. The
        // codes are distinct and none is stored yet, so every row is an addition.
        for (int row = 0; row < Rows; ++row)
            text += u"N%1,员工%1,男,已婚,营业部,柜员\n"_s.arg(row, 6, 10, QChar(u'0'));
        previewFile(writeCsv(text));
        QList<bool> progressShownAtMessage;
        // Installed after the preview, so that the list holds only what the import shows.
        const ProgressAtMessage watch(progressShownAtMessage);

        QTest::mouseClick(button("CmdImport"), Qt::LeftButton);

        // Compares the whole list: exactly one message, with no progress dialog visible under it.
        QCOMPARE(progressShownAtMessage, QList<bool>{false});
        // The one extra row is A001 from init().
        QCOMPARE(app_->db.scalar(u"SELECT COUNT(*) FROM 员工档案"_s), QString::number(Rows + 1));
    }

    void aFailedImportWritesNothingAndSaysSo() {
        previewFile(writeCsv(kStaff));
        // Stored behind the window's back, after the preview planned B001 as new. The code differs
        // from B001 only in letter case, and the planned addition now fails.
        app_->db.exec(u"INSERT INTO 员工档案 (员工编号, 性别, 婚姻状况, 所在部门, 职称) "
                      u"VALUES ('b001', '女', '已婚', '营业部', '柜员')"_s);
        QTest::mouseClick(button("CmdImport"), Qt::LeftButton);
        const Message failed = app_->messages.last();
        QCOMPARE(failed.icon, MessageIcon::Error);
        QVERIFY2(failed.text.startsWith(u"导入失败，没有写入任何行："_s), qPrintable(failed.text));
        // A001 and the b001 added above; nothing of the file remains.
        QCOMPARE(app_->db.scalar(u"SELECT COUNT(*) FROM 员工档案"_s), u"2"_s);
        QVERIFY(button("CmdImport")->isEnabled()); // the clerk may preview again and retry
    }

    // A backup that cannot be checked later (its checksum cannot be written) is no backup: nothing is
    // imported, and the message says that the backup failed.
    void aBackupThatCannotBeCheckedStopsTheImport() {
        QUORRIN_QSKIP_UNLESS_FILE("the checksum beside a file's backup");
        previewFile(writeCsv(kStaff));
        // A backup's name carries its time to the second, and the test cannot know in which second
        // the click will make it, hence a whole minute. The import must reach its backup within
        // that minute.
        test::blockChecksumsOfTheNextMinute(app_->db.applicationFolder());
        QTest::mouseClick(button("CmdImport"), Qt::LeftButton);
        const Message failed = app_->messages.last();
        QCOMPARE(failed.icon, MessageIcon::Error);
        QVERIFY2(failed.text.startsWith(u"备份失败，没有导入任何行："_s), qPrintable(failed.text));
        QCOMPARE(app_->db.scalar(u"SELECT group_concat(员工编号) FROM 员工档案"_s), u"A001"_s);
        QVERIFY(button("CmdImport")->isEnabled());
    }

    // All missing columns are named in one message, so one correction of the file is enough. The
    // file does hold a data row, yet the grid stays empty.
    void aMissingRequiredColumnIsReportedBeforeAnyRow() {
        previewFile(writeCsv(u"员工编号,员工姓名\nB001,李四\n"_s));
        QCOMPARE(app_->messages.last(),
                 (Message{u"文件缺少必需的列：性别、婚姻状况、所在部门、职称。没有读取任何行。"_s,
                          u"导入数据"_s, MessageIcon::Warning, MessageButtons::Ok}));
        QCOMPARE(grid()->model()->rowCount(), 0);
        QVERIFY(!button("CmdImport")->isEnabled());
    }

    void aGb18030FileIsDetectedAndTheEncodingCanBeChosen() {
        const QString path = app_->db.applicationFolder() + u"/gb.csv"_s;
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 部门名称 / 信贷部 as GB18030 bytes (Python's codec).
        file.write(QByteArray::fromHex("b2bfc3c5c3fbb3c60ad0c5b4fbb2bf0a"));
        // Needed here because the file object lives to the end of the test: without closing, the
        // bytes could still be in its buffer when the window reads the path.
        file.close();
        child<QComboBox>(window_.get(), "CmbTable")->setCurrentText(u"部门管理"_s);
        previewFile(path);
        QCOMPARE(outcomes(), QStringList{u"新增"_s});
        QCOMPARE(cell(0, 3), u"信贷部"_s);
        QVERIFY(child<QLabel>(window_.get(), "LblSummary")->text().startsWith(u"文件编码：GB18030。"_s));

        QComboBox* encoding = child<QComboBox>(window_.get(), "CmbEncoding");
        encoding->setFocus();
        // Another encoding changes the text itself, so the plan is dropped and a new preview is
        // needed, unlike the choices for existing rows and departments, which act at once.
        QTest::keyClick(encoding, Qt::Key_Down); // UTF-8
        QCOMPARE(grid()->model()->rowCount(), 0);
        QTest::mouseClick(button("CmdPreview"), Qt::LeftButton);
        QCOMPARE(app_->messages.last().text, u"文件不是有效的 UTF-8 文本，请选择 GB18030 编码。"_s);
    }

    void theKeyboardVisitsTheFieldsInTheirOrder() {
        // Focus belongs to the active window; without one, focusWidget() returns null and the next
        // lines would dereference it.
        QApplication::setActiveWindow(window_->window());
        QComboBox* table = child<QComboBox>(window_.get(), "CmbTable");
        table->setFocus();
        QStringList visited{QApplication::focusWidget()->objectName()};
        // The start and eleven steps give twelve names: the nine stops of the full round, then the
        // first three again, which shows that Tab wraps. Leaving GridPlan after one step shows
        // that Tab does not walk through its cells.
        for (int i = 0; i < 11; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << QApplication::focusWidget()->objectName();
        }
        // Before a preview the sheet list (a CSV is not chosen yet), 导入 and 保存错误行 are off and passed
        // over.
        QCOMPARE(visited,
                 (QStringList{u"CmbTable"_s, u"TxtFile"_s, u"CmdBrowse"_s, u"CmbEncoding"_s, u"CmbExisting"_s,
                              u"ChkCreateDepartments"_s, u"CmdPreview"_s, u"GridPlan"_s, u"CmdRetrun"_s,
                              u"CmbTable"_s, u"TxtFile"_s, u"CmdBrowse"_s}));
    }

    void aWorkbookOffersItsSheets() {
        const QString path = app_->db.applicationFolder() + u"/sheets.xlsx"_s;
        test::makeWorkbook(
            path,
            QJsonArray{
                QJsonObject{{u"name"_s, u"说明"_s}, {u"rows"_s, QJsonArray{QJsonArray{u"这一页不是名单"_s}}}},
                QJsonObject{{u"name"_s, u"部门"_s},
                            {u"rows"_s, QJsonArray{QJsonArray{u"部门名称"_s}, QJsonArray{u"信贷部"_s},
                                                   QJsonArray{u"营业部"_s}}}}});
        QComboBox* table = child<QComboBox>(window_.get(), "CmbTable");
        table->setCurrentText(u"部门管理"_s);
        typeFile(path);
        QComboBox* sheet = child<QComboBox>(window_.get(), "CmbSheet");
        // Typing the path has already filled the sheet list, before any preview. The encoding is
        // off because it applies only to text files.
        QVERIFY(sheet->isEnabled());
        QVERIFY(!child<QComboBox>(window_.get(), "CmbEncoding")->isEnabled());
        QCOMPARE(sheet->count(), 2);
        QTest::mouseClick(button("CmdPreview"), Qt::LeftButton);
        QVERIFY(app_->messages.last().text.contains(u"部门名称"_s)); // the first sheet has no such column
        sheet->setCurrentIndex(1);
        QTest::mouseClick(button("CmdPreview"), Qt::LeftButton);
        // The second sheet has the column: 信贷部 is new, and 营业部 is already stored by init().
        QCOMPARE(outcomes(), (QStringList{u"新增"_s, u"已存在（跳过）"_s}));
    }
};

QTEST_MAIN(FrmImportTest)
#include "FrmImportTest.moc"
