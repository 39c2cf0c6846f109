#pragma once

// The command "数据库备份": copies the database file to a time-stamped file in the application folder,
// named from the local date and time ("yyyyMMddhhmmss" + "数据库备份.mdb"), and tells the user where
// it is. A backup within the same second as the last one replaces it.
//
// The copy is made by SQLite's online backup, so it is consistent even while other connections write,
// DbConn among them: DbConn stays open, and so do the recordsets windows hold on it. The copy is
// checked before it takes the target's name, and a failure leaves no backup file behind. DbConn is
// open afterwards whenever the file can be opened; a failure is reported and the program goes on.
//
// When the program works on a PostgreSQL server, the backup is pg_dump's custom format under the same
// name with ".dump" in place of ".mdb", checked with pg_restore --list before it takes its name; the
// number of backups to keep applies to the database file's backups only. Its progress dialog offers
// 取消, and a server that stops answering ends it after the backup settings' limit.

#include "backup/OnlineBackup.h"

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <atomic>
#include <functional>

namespace quorrin::app {

using Clock = std::function<QDateTime()>;

class DatabaseBackup {
public:
    // `window` is the window the progress dialog belongs to (the main window); null: the active one.
    explicit DatabaseBackup(QWidget* window = nullptr);

    // The local date and time the backup's name is made from; tests fix it.
    void setClock(Clock clock) { clock_ = std::move(clock); }

    // Runs the command; reports every failure, throws none.
    void run();

    static QString fileName(const QDateTime& localTime);
    // The name of a server's backup made at that time.
    static QString dumpFileName(const QDateTime& localTime);

private:
    void runOnFile();
    void runOnServer(const QString& conninfo);
    // Runs the backup on a worker thread while a progress dialog keeps the windows painted; rethrows
    // its data::DbError. With `cancelRequested` the dialog offers 取消, which sets it; the backup
    // looks at it itself.
    void runWithProgress(const std::function<void(const BackupProgress&)>& backUp,
                         std::atomic<bool>* cancelRequested = nullptr);
    void reopenDbConn();

    QPointer<QWidget> window_;
    Clock clock_;
};

} // namespace quorrin::app
