#include "backup/DatabaseBackup.h"

#include "backup/BackupCatalog.h"
#include "backup/BackupRetention.h"
#include "backup/BackupSettings.h"
#include "backup/CheckedBackup.h"
#include "backup/OnlineBackup.h"
#include "backup/ServerBackup.h"
#include "backup/StagedFile.h"
#include "data/ConnectionString.h"
#include "data/DbError.h"
#include "kit/database/Database.h"
#include "kit/services/BackgroundWait.h"
#include "kit/services/MessageBox.h"
#include "kit/windowkit/DataGuard.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QProgressDialog>
#include <QtConcurrent/QtConcurrentRun>
#include <atomic>
#include <optional>

namespace quorrin::app {

using namespace Qt::StringLiterals;

namespace {

QString databasePath() {
    return data::ConnectionString::dataSource(connectionString());
}

// Shown when a copy takes longer than a moment. A file's copy cannot be stopped halfway, so neither
// Escape nor the close box hides the dialog while it runs; a server's dump offers 取消 when
// `cancelRequested` is given, which it sets. Being modal, it keeps the windows painted each time it
// is told of progress.
class BackupProgressDialog final : public QProgressDialog {
public:
    BackupProgressDialog(QWidget* window, std::atomic<bool>* cancelRequested)
        : QProgressDialog(u"正在备份数据库……"_s, cancelRequested ? u"取消"_s : QString(), 0, 0, window) {
        if (cancelRequested)
            connect(this, &QProgressDialog::canceled, [cancelRequested] { *cancelRequested = true; });
        setWindowTitle(applicationTitle());
        setWindowModality(Qt::WindowModal);
        setMinimumDuration(300);
        setAutoReset(false); // it stays up while the copy is checked and renamed
    }

    void report(int copiedPages, int totalPages) {
        setMaximum(totalPages);
        setValue(copiedPages);
    }

protected:
    void reject() override {}
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

void reportSuccess(const QString& target) {
    showMessage(u"备份成功!"_s + u"备份的数据库位置为: "_s + target, applicationTitle(), MessageIcon::None);
}

void reportFailure(const data::DbError& error) {
    showMessage(u"备份失败，没有生成备份文件："_s + error.description(), applicationTitle(),
                MessageIcon::Error);
}

} // namespace

DatabaseBackup::DatabaseBackup(QWidget* window)
    : window_(window), clock_([] { return QDateTime::currentDateTime(); }) {}

QString DatabaseBackup::fileName(const QDateTime& localTime) {
    return localTime.toString(u"yyyyMMddhhmmss"_s) + u"数据库备份.mdb"_s;
}

QString DatabaseBackup::dumpFileName(const QDateTime& localTime) {
    return localTime.toString(u"yyyyMMddhhmmss"_s) + u"数据库备份.dump"_s;
}

void DatabaseBackup::run() {
    std::optional<QString> server;
    guardData([&] { server = serverConninfo(); });
    if (server)
        runOnServer(*server);
    else
        runOnFile();
}

void DatabaseBackup::runOnServer(const QString& conninfo) {
    // pg_dump reads the database in one snapshot of its own beside the program's connections.
    const QString target = applicationFolder() + u'/' + unusedDumpName(applicationFolder(), clock_());
    std::atomic<bool> cancelRequested{false};
    bool cancelled = false; // the backup stopped at 取消, not failed before it
    guardData(
        [&] {
            const std::chrono::seconds answerLimit(
                BackupSettings::loadFor(backupSettingsPath()).serverAnswerLimit);
            runWithProgress(
                [&](const BackupProgress&) {
                    makeServerBackup(conninfo, target, answerLimit, [&](qint64, qint64) {
                        if (!cancelRequested)
                            return;
                        cancelled = true;
                        throw data::DbError(data::ErrorNumber::Unspecified, u"备份已取消。"_s);
                    });
                },
                &cancelRequested);
            reportSuccess(target);
        },
        [&cancelled](const data::DbError& error) {
            if (cancelled)
                showMessage(u"备份已取消，没有生成备份文件。"_s, applicationTitle(),
                            MessageIcon::Information);
            else
                reportFailure(error);
        });
}

void DatabaseBackup::runOnFile() {
    // DbConn stays open: the online backup copies consistently beside open connections, and closing
    // it would close the recordsets that open windows show.
    const QString target = applicationFolder() + u'/' + fileName(clock_());
    guardData(
        [&] {
            runWithProgress([&, source = databasePath()](const BackupProgress& progress) {
                makeCheckedBackup(source, target, progress);
            });
            reportSuccess(target);
            removeBackupsBeyond(applicationFolder(), BackupSettings::loadFor(backupSettingsPath()).keep,
                                QFileInfo(target).fileName());
        },
        reportFailure);
    reopenDbConn();
}

void DatabaseBackup::reopenDbConn() {
    if (DbConn()->isOpen())
        return;
    DbConn()->setConnectionString(connectionString());
    // When it cannot be opened here, the windows open it again when they next need it.
    guardData([] { DbConn()->open(); },
              [](const data::DbError& error) {
                  showMessage(u"无法重新打开数据库："_s + error.description(), applicationTitle(),
                              MessageIcon::Error);
              });
}

void DatabaseBackup::runWithProgress(const std::function<void(const BackupProgress&)>& backUp,
                                     std::atomic<bool>* cancelRequested) {
    BackupProgressDialog progress(window_ ? window_.data() : QApplication::activeWindow(), cancelRequested);
    // The copy and its checks run on a worker thread, and the windows repaint meanwhile.
    std::atomic<int> copied{0}, total{0};
    std::optional<data::DbError> failure;
    const QFuture<void> work = QtConcurrent::run([&] {
        try {
            backUp([&](int pages, int of) {
                total = of;
                copied = pages;
            });
        } catch (const data::DbError& error) {
            failure = error;
        }
    });
    waitKeepingWindowsPainted(work, &progress, [&] { progress.report(copied, total); });
    if (failure)
        throw *failure;
    progress.report(copied, total);
}

} // namespace quorrin::app
