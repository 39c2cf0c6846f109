/*
 * Makes at most one recorded automatic backup a day as the program ends. The settings are loaded
 * first and decide whether anything happens; then either the server is dumped or the database file
 * is copied, and the day is written back to the settings. Data errors from these steps end in one
 * message box and do not reach the caller.
 */
#include "backup/AutomaticBackup.h"

#include "backup/BackupCatalog.h"
#include "backup/BackupRetention.h"
#include "backup/BackupSettings.h"
#include "backup/CheckedBackup.h"
#include "backup/DatabaseBackup.h"
#include "backup/ServerBackup.h"
#include "backup/WorkProgressDialog.h"
#include "data/ConnectionString.h"
#include "data/DbError.h"
#include "kit/database/Database.h"
#include "kit/services/MessageBox.h"

#include <QDir>

namespace quorrin::app {

using namespace Qt::StringLiterals;

namespace {

// A server's backup is its dump; the number to keep applies to the database file's backups only.
void backUpServer(const QString& conninfo, const QDateTime& now, const BackupSettings& settings,
                  QWidget* window) {
    WorkProgressDialog progress(u"正在自动备份数据库……"_s, window);
    makeServerBackup(conninfo, QDir(applicationFolder()).filePath(unusedDumpName(applicationFolder(), now)),
                     std::chrono::seconds(settings.serverAnswerLimit), progress.reporter());
}

void backUpFile(const QDateTime& now, int keep, QWidget* window) {
    const QString name = unusedBackupName(applicationFolder(), now);
    {
        // The inner block closes the progress window before old backups are removed.
        WorkProgressDialog progress(u"正在自动备份数据库……"_s, window);
        const WorkProgress report = progress.reporter();
        makeCheckedBackup(data::ConnectionString::dataSource(connectionString()),
                          QDir(applicationFolder()).filePath(name),
                          [&report](int copied, int total) { report(copied, total); });
    }
    // Reached when the new backup has been made without an exception, so a failed backup costs no
    // old one. The name is passed on to spare the new file a second check.
    removeBackupsBeyond(applicationFolder(), keep, name);
}

} // namespace

void backUpAtNormalEnd(const QDateTime& now, QWidget* window) {
    try {
        const QString settingsPath = backupSettingsPath();
        BackupSettings settings = BackupSettings::loadFor(settingsPath);
        if (!settings.backupAtNormalEnd || settings.lastAutomaticBackup == now.date())
            return;
        if (const std::optional<QString> server = serverConninfo())
            backUpServer(*server, now, settings, window);
        else
            backUpFile(now, settings.keep, window);
        // Set after the backup, so a failed one leaves the old date and is tried again at the next
        // normal end, even on the same day.
        settings.lastAutomaticBackup = now.date();
        settings.saveFor(settingsPath);
    } catch (const data::DbError& error) {
        showMessage(u"自动备份失败："_s + error.description(), applicationTitle(), MessageIcon::Error);
    }
}

} // namespace quorrin::app
