/*
 * Lists the backups of the application folder in a grid, where the selected one can be verified,
 * restored or deleted, and edits the settings for how many to keep and whether to back up at a
 * normal end. The constructor builds and connects the controls, and formLoad fills them. A restore
 * takes the longest path: an administrator's name and password, a confirmation, then
 * DatabaseRestore, which calls back to close windows and connections just before it replaces the
 * file. Afterwards the database is opened again and the main window shown, if that callback ran.
 */
#include "backup/FrmBackupManager.h"

#include "backup/AdministratorCheck.h"
#include "backup/AdministratorDialog.h"
#include "backup/BackupSettings.h"
#include "backup/DatabaseRestore.h"
#include "backup/WorkProgressDialog.h"
#include "data/Connection.h"
#include "data/ConnectionString.h"
#include "data/DbError.h"
#include "data/Schema.h"
#include "kit/database/Database.h"
#include "kit/database/RunningCopyLock.h"
#include "kit/services/MessageBox.h"
#include "kit/services/TabOrder.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QThreadPool>
#include <QUrl>
#include <QVBoxLayout>

namespace quorrin::app {

using namespace Qt::StringLiterals;

namespace {

const QString kTitle = u"备份管理"_s;

QString databasePath() {
    return data::ConnectionString::dataSource(connectionString());
}

// The parent owns the button, so callers keep the pointer without deleting it.
QPushButton* button(const char* objectName, const QString& caption, QWidget* parent) {
    auto* made = new QPushButton(caption, parent);
    made->setObjectName(QLatin1String(objectName));
    return made;
}

// A server setting that cannot be read counts as no server, so neither the constructor nor
// restoreSelected has to deal with the error.
bool onServer() {
    try {
        return serverConninfo().has_value();
    } catch (const data::DbError&) {
        return false; // start-up has refused such a setting already
    }
}

QString momentText(const BackupEntry& backup) {
    return backup.time.toString(u"yyyy年M月d日 hh:mm:ss"_s);
}

} // namespace

FrmBackupManager::FrmBackupManager(ProgramWindows windows)
    : ChildWindow(kTitle, {10500, 5400}, Border::Sizable, ControlBox::Shown), windows_(std::move(windows)),
      clock_([] { return QDateTime::currentDateTime(); }), openFolder_([](const QString& folder) {
          // fromLocalFile keeps characters such as # and % in the folder's path from being read as
          // URL syntax.
          return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
      }),
      model_(new BackupListModel(this)), grid_(new QTableView(this)), keep_(new QSpinBox(this)),
      backupAtEnd_(new QCheckBox(u"程序正常结束时自动备份（每天最多一次）(&A)"_s, this)) {
    setObjectName(u"FrmBackupManager"_s);

    grid_->setObjectName(u"GridBackups"_s);
    grid_->setAccessibleName(u"备份列表"_s);
    // The view gets its selection model here, and selectedRow() uses that without a null check, so
    // the model has to be set before the selection is asked for.
    grid_->setModel(model_);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    grid_->verticalHeader()->hide();

    QPushButton* verify = button("CmdVerify", u"校验(&V)"_s, this);
    QPushButton* restore = button("CmdRestore", u"恢复(&R)"_s, this);
    QPushButton* remove = button("CmdDelete", u"删除(&D)"_s, this);
    QPushButton* folder = button("CmdOpenFolder", u"打开文件夹(&O)"_s, this);
    auto* commands = new QHBoxLayout;
    for (QPushButton* command : {verify, restore, remove, folder})
        commands->addWidget(command);
    commands->addStretch();

    keep_->setObjectName(u"TxtKeep"_s);
    // setValue clamps to this range too: a count of 20000 would be shown as 9999.
    keep_->setRange(BackupSettings::kMinimumKeep, BackupSettings::kMaximumKeep);
    keep_->setSuffix(u" 份"_s);
    auto* keepLabel = new QLabel(u"保留(&K)："_s, this);
    keepLabel->setObjectName(u"LblKeep"_s);
    keepLabel->setBuddy(keep_);
    backupAtEnd_->setObjectName(u"ChkBackupAtEnd"_s);
    auto* settings = new QHBoxLayout;
    settings->addWidget(keepLabel);
    settings->addWidget(keep_);
    settings->addSpacing(24);
    settings->addWidget(backupAtEnd_);
    settings->addStretch();

    auto* layout = new QVBoxLayout(this);
    if (onServer()) {
        auto* note = new QLabel(
            u"数据库在 PostgreSQL 服务器上。“数据库备份”和退出时的自动备份写出 pg_dump 的 .dump 文件，"
            "并用 pg_restore --list 检查。这里列出、校验和恢复的只是数据库文件的备份（.mdb）；"
            ".dump 文件不计入保留份数，程序不会删除它们，须由管理员在服务器上用 pg_restore 恢复。"_s,
            this);
        note->setObjectName(u"LblServerBackups"_s);
        note->setWordWrap(true);
        layout->addWidget(note);
    }
    layout->addWidget(grid_);
    layout->addLayout(commands);
    layout->addLayout(settings);
    setTabOrderFromLayout(*this);

    connect(verify, &QPushButton::clicked, this, &FrmBackupManager::verifySelected);
    connect(restore, &QPushButton::clicked, this, &FrmBackupManager::restoreSelected);
    connect(remove, &QPushButton::clicked, this, &FrmBackupManager::deleteSelected);
    connect(folder, &QPushButton::clicked, this, &FrmBackupManager::openFolder);
    // Connected only after setRange, which lifts the box from its initial 0 to 1 and so emits
    // valueChanged; connected earlier, that signal would call saveSettings while the window is
    // still being built.
    connect(keep_, &QSpinBox::valueChanged, this, &FrmBackupManager::saveSettings);
    connect(backupAtEnd_, &QCheckBox::toggled, this, &FrmBackupManager::saveSettings);
}

void FrmBackupManager::formLoad() {
    loadSettings();
    reload();
}

void FrmBackupManager::reload() {
    // The selection is remembered by name because row numbers shift. With A, B, C listed and B
    // selected, B is found again at row 0 once A is gone; if B itself is gone, the first row is
    // selected, and in an empty list none.
    const QString selected = selectedRow() >= 0 ? model_->at(selectedRow()).backup.name : QString();
    model_->reload(applicationFolder());
    int row = model_->rowCount() > 0 ? 0 : -1;
    for (int i = 0; i < model_->rowCount(); ++i)
        if (model_->at(i).backup.name == selected)
            row = i;
    if (row >= 0)
        grid_->selectRow(row);
}

// Returns -1 when nothing is selected, which callers have to test before they index the model.
// Single selection means there is at most one row to return.
int FrmBackupManager::selectedRow() const {
    const QModelIndexList rows = grid_->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.constFirst().row();
}

void FrmBackupManager::loadSettings() {
    const BackupSettings settings = BackupSettings::loadFor(backupSettingsPath());
    // Both setters emit signals that lead to saveSettings. With 10 and true in the file and the
    // box still unchecked, setValue(10) would at once store 10 and false; the flag holds such
    // saves back until both controls are filled.
    loadingSettings_ = true;
    keep_->setValue(settings.keep);
    backupAtEnd_->setChecked(settings.backupAtNormalEnd);
    loadingSettings_ = false;
}

void FrmBackupManager::saveSettings() {
    if (loadingSettings_)
        return;
    // Loaded afresh so that the fields without a control here, lastAutomaticBackup and
    // serverAnswerLimit, keep their stored values. This runs on each change of a control: typing
    // 120 into an emptied box saves 1, 12 and 120 in turn. Saving deletes no backups, so the
    // passing 1 costs none.
    BackupSettings settings = BackupSettings::loadFor(backupSettingsPath());
    settings.keep = keep_->value();
    settings.backupAtNormalEnd = backupAtEnd_->isChecked();
    try {
        settings.saveFor(backupSettingsPath());
    } catch (const data::DbError& error) {
        showMessage(u"无法保存备份设置："_s + error.description(), kTitle, MessageIcon::Error);
    }
}

void FrmBackupManager::verifySelected() {
    const int row = selectedRow();
    if (row < 0) {
        showMessage(u"请先在列表中选择一个备份。"_s, kTitle, MessageIcon::Information);
        return;
    }
    const BackupEntry backup = model_->at(row).backup;
    BackupCheck check;
    {
        // The inner block ends the progress dialog before the result is shown in a message box.
        WorkProgressDialog progress(u"正在校验备份……"_s, window());
        check = checkBackup(backup.path, progress.reporter());
    }
    model_->setCheck(row, check);
    if (check.state == BackupState::Verified)
        showMessage(u"%1 的备份已校验：完整性检查通过，五个表齐全，内容与备份时的 SHA-256 校验值一致。"_s.arg(
                        momentText(backup)),
                    kTitle, MessageIcon::Information);
    else
        showMessage(u"%1 的备份%2：%3"_s.arg(momentText(backup), stateText(check.state), check.reason),
                    kTitle, MessageIcon::Warning);
}

// True only when the dialog was accepted and isAdministrator agreed. Cancelling returns false
// without a message; a wrong account or an error while checking it returns false after one.
bool FrmBackupManager::administratorConfirms() {
    AdministratorDialog dialog(window());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    try {
        if (isAdministrator(dialog.name(), dialog.password()))
            return true;
        showMessage(u"管理员名称或口令错误（或该账户不是管理员），没有恢复。"_s, kTitle,
                    MessageIcon::Warning);
    } catch (const data::DbError& error) {
        showMessage(u"无法核对管理员账户，没有恢复："_s + error.description(), kTitle, MessageIcon::Error);
    }
    return false;
}

bool FrmBackupManager::confirmRestore(const BackupListModel::Row& row) {
    const QString question =
        u"确定要用 %1 的备份恢复数据库吗？\n备份中有：%2。\n恢复前会先备份当前的数据库；所有窗口将关闭。"_s
            .arg(momentText(row.backup), rowSummary(row));
    // Any answer other than Yes counts as a refusal.
    return showMessage(question, u"恢复数据库"_s, MessageIcon::Warning, MessageButtons::YesNo) ==
           MessageAnswer::Yes;
}

void FrmBackupManager::restoreSelected() {
    if (onServer()) {
        // Replacing a server's database would pull it from under the other workstations.
        showMessage(u"数据库在 PostgreSQL 服务器上，程序中不能恢复。服务器的备份（.dump 文件）须由管理员"
                    "在其他工作站都退出程序后，用 pg_restore 恢复到服务器上，例如："
                    "pg_restore --clean --if-exists --dbname=连接参数 备份文件。"_s,
                    kTitle, MessageIcon::Information);
        return;
    }
    const int selected = selectedRow();
    if (selected < 0) {
        showMessage(u"请先在列表中选择一个备份。"_s, kTitle, MessageIcon::Information);
        return;
    }
    // A copy, because the texts below still need the row after the windows have been closed and
    // the model may have changed.
    const BackupListModel::Row row = model_->at(selected);
    // The order matters: the question appears only once the administrator is confirmed, and a
    // refusal at either step ends the command before anything is touched.
    if (!administratorConfirms() || !confirmRestore(row))
        return;

    // Tells whether the close callback ran, which is not the same as success: a log left by
    // another program makes restoreFrom throw after the windows are closed, and they have to come
    // back then too.
    bool closed = false;
    QString outcome;
    MessageIcon icon = MessageIcon::Information;
    {
        WorkProgressDialog progress(u"正在恢复数据库……"_s, window());
        DatabaseRestore restore(applicationFolder(), databasePath());
        restore.setProgress(progress.reporter());
        // restoreFrom calls this after the safety backup is made and the staged copy checked, so
        // an earlier failure leaves windows and connections as they are.
        restore.setCloseDatabase([this, &closed] {
            // Set first, so that a failure in any later step still leads to reopening.
            closed = true;
            windows_.closeAll();
            // The windows' reads run on the thread pool, each on a connection of its own, and the
            // windows just dropped what they would bring. They end first: a connection closed here
            // while its thread reads would be pulled from under it, and one opened after the close
            // would hold the old file and its log open while the restored file takes its name.
            QThreadPool::globalInstance()->waitForDone();
            data::Connection::closeEveryConnection(data::Connection::CloseNotice::Told);
        });
        try {
            const QString safetyBackup = restore.restoreFrom(row.backup, clock_());
            outcome = u"已用 %1 的备份恢复数据库（%2）。\n恢复前的数据库已备份为“%3”。"_s.arg(
                momentText(row.backup), rowSummary(row), safetyBackup);
        } catch (const data::DbError& error) {
            // This text holds because restoreFrom lets no error out once the rename is done: it
            // swallows a failed folder sync.
            outcome = u"恢复失败，当前的数据库保持原样：%1"_s.arg(error.description());
            icon = MessageIcon::Error;
        }
    }
    if (closed) {
        // Comes before showMain, so that the main window appears with the connection already set
        // up again.
        reopenDatabase();
        windows_.showMain();
    } else {
        // Reached only when restoreFrom threw before the callback. The safety backup may already
        // exist by then, and reloading lists it.
        reload();
    }
    showMessage(outcome, kTitle, icon);
}

// Reports a data::DbError from opening or verifying instead of passing it on, so restoreSelected
// still goes on to show the main window and the outcome of the restore.
void FrmBackupManager::reopenDatabase() {
    // The file is a new one now (or, after a failed rename, the old one): its own running-copy lock.
    holdRunningCopyLock(databasePath());
    DbConn()->setConnectionString(connectionString());
    try {
        DbConn()->open();
        // Its pages passed the integrity check as the staged copy, under the progress dialog; read
        // again here, a big file would hold the window still for seconds with nothing shown.
        data::Schema::verify(*DbConn());
    } catch (const data::DbError& error) {
        // A file that opened but failed the schema check is not left open as the program's
        // database.
        DbConn()->close();
        showMessage(u"无法重新打开数据库："_s + error.description(), kTitle, MessageIcon::Error);
    }
}

void FrmBackupManager::deleteSelected() {
    const int selected = selectedRow();
    if (selected < 0) {
        showMessage(u"请先在列表中选择一个备份。"_s, kTitle, MessageIcon::Information);
        return;
    }
    const BackupEntry backup = model_->at(selected).backup;
    if (showMessage(u"确定要删除 %1 的备份“%2”吗？删除后不能恢复。"_s.arg(momentText(backup), backup.name),
                    u"删除备份"_s, MessageIcon::Warning, MessageButtons::YesNo) != MessageAnswer::Yes)
        return;
    try {
        removeBackup(backup);
    } catch (const data::DbError& error) {
        showMessage(error.description(), kTitle, MessageIcon::Error);
    }
    // Runs after a failed removal as well, so the list again shows what the folder holds. After a
    // successful one the deleted name is not found, and the first row is selected.
    reload();
}

void FrmBackupManager::openFolder() {
    // The path in the message lets the user go to the folder by hand when the desktop could not
    // open it.
    if (!openFolder_(applicationFolder()))
        showMessage(u"无法在文件管理器中打开文件夹“%1”。"_s.arg(applicationFolder()), kTitle,
                    MessageIcon::Error);
}

} // namespace quorrin::app
