#pragma once

// The command "数据库备份": copies the database file to a time-stamped file in the application folder,
// named from the local date and time ("yyyyMMddhhmmss" + "数据库备份.mdb"), and tells the user where
// it is. A backup within the same second as the last one replaces it.
//
// The copy is made by SQLite's online backup, so it is consistent even while other connections write,
// DbConn among them: DbConn stays open, and so do the recordsets windows hold on it. The copy is
// checked before it takes the target's name, and a failure leaves no backup file behind. DbConn is
// open afterwards whenever the file can be opened; a failure is reported and the program goes on.

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>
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

private:
    void copyTo(const QString& targetPath);
    void reopenDbConn();

    QPointer<QWidget> window_;
    Clock clock_;
};

} // namespace quorrin::app
