/*
 * Times the menu's backup against a hand-written sqlite3_backup copy of the same database. Both
 * sides write into the application folder and return the size of the file they wrote. The bare
 * side deletes its copy itself, while the menu's file stays until removeBackups, handed to the
 * comparison as its last callback, takes it away; menuBackup accepts exactly one such file, so
 * leftovers make it throw.
 */
#include "BackupMeasures.h"

#include "backup/DatabaseBackup.h"
#include "data/Sqlite.h"
#include "shell/Frmmdimain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>
#include <sqlite3.h>
#include <stdexcept>

namespace quorrin::bench {

namespace {

struct Closer {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Connection = std::unique_ptr<sqlite3, Closer>;

Connection opened(const QString& path, int flags) {
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr);
    // SQLite usually hands back a handle even when opening fails, so it is owned before the check
    // can throw.
    Connection connection(db);
    data::check(db, rc, path);
    return connection;
}

// The whole file copied by one sqlite3_backup_step, as the API's documentation shows it.
Checksum bareBackup(const BenchDatabase& database) {
    // This name does not match the pattern *数据库备份.mdb, so removeBackups and the count in
    // menuBackup pass over it.
    const QString target = QDir(database.applicationFolder()).filePath(QStringLiteral("bare-backup.mdb"));
    {
        // The inner block ends both connections before the copy is measured and removed.
        const Connection source = opened(database.filePath(), SQLITE_OPEN_READONLY);
        const Connection copy = opened(target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        sqlite3_backup* backup = sqlite3_backup_init(copy.get(), "main", source.get(), "main");
        if (!backup)
            data::check(copy.get(), sqlite3_errcode(copy.get()), target);
        // -1 copies all remaining pages in one call, which then answers SQLITE_DONE rather than
        // SQLITE_OK.
        const int stepped = sqlite3_backup_step(backup, -1);
        // Called before either code is judged, because it releases the backup object whatever the
        // step returned.
        const int finished = sqlite3_backup_finish(backup);
        // Both codes are needed: a step stopped by SQLITE_BUSY still lets finish return SQLITE_OK,
        // and then the step's code is the one reported.
        if (stepped != SQLITE_DONE || finished != SQLITE_OK)
            data::check(copy.get(), finished != SQLITE_OK ? finished : stepped, target);
    }
    const Checksum size = Checksum(QFileInfo(target).size());
    QFile::remove(target);
    return size;
}

void removeBackups(const BenchDatabase& database) {
    QDir folder(database.applicationFolder());
    for (const QString& name : folder.entryList({QStringLiteral("*数据库备份.mdb")}, QDir::Files))
        if (!folder.remove(name))
            throw std::runtime_error("cannot remove the backup " + name.toStdString());
}

// 数据库备份 from the main window; it reports where it wrote, which is its success.
Checksum menuBackup(const BenchDatabase& database, AppSession& session) {
    app::DatabaseBackup(&app::mainWindow()).run();
    // Taking the messages also empties the list, so the expected success report does not trip a
    // later requireNoMessages.
    const std::vector<app::Message> shown = session.takeMessages();
    if (shown.size() != 1 || !shown.front().text.startsWith(QStringLiteral("备份成功")))
        throw std::runtime_error("数据库备份 reported: " +
                                 (shown.empty() ? std::string("nothing") : shown.front().text.toStdString()));
    const QStringList written =
        QDir(database.applicationFolder()).entryList({QStringLiteral("*数据库备份.mdb")}, QDir::Files);
    if (written.size() != 1)
        throw std::runtime_error("数据库备份 left no single backup file");
    return Checksum(QFileInfo(QDir(database.applicationFolder()).filePath(written.front())).size());
}

} // namespace

void addBackupMeasures(Registry& registry, const BenchDatabase& database, AppSession& session) {
    registry.add(TimedComparison{"backup_big",
                                 [&database, &session] { return menuBackup(database, session); },
                                 [&database] { return bareBackup(database); },
                                 {},
                                 [&database] { removeBackups(database); }});
}

} // namespace quorrin::bench
