#pragma once

// The backup settings of one database, in a small file in the database's folder (readable by its
// owner only), so that they go with the database and not with the five tables.

#include <QDate>
#include <QString>

namespace quorrin::app {

struct BackupSettings {
    static constexpr int kDefaultKeep = 30;
    static constexpr int kMinimumKeep = 1;
    static constexpr int kMaximumKeep = 9999;
    // How long a server's backup may go without a sign of work before it is stopped, in seconds.
    static constexpr int kDefaultServerAnswerLimit = 60;
    static constexpr int kMinimumServerAnswerLimit = 1;
    static constexpr int kMaximumServerAnswerLimit = 3600;

    int keep = kDefaultKeep;        // how many backups to keep
    bool backupAtNormalEnd = false; // a backup when the program ends normally, at most once a day
    QDate lastAutomaticBackup;      // the day of the last automatic backup
    int serverAnswerLimit = kDefaultServerAnswerLimit; // seconds; see makeServerBackup

    bool operator==(const BackupSettings&) const = default;

    // The settings file of the database file at `databasePath`.
    static QString filePathFor(const QString& databasePath);
    // The settings stored for that database; the defaults where none are, or a line is unreadable.
    static BackupSettings loadFor(const QString& databasePath);
    // Stores them, whole or not at all. Throws data::DbError.
    void saveFor(const QString& databasePath) const;
};

// The path the program's backup settings are kept for: its database file, or, when the program works
// on a server, the setting file that names the server, so that they lie in the application folder.
// Throws data::DbError as the server setting does.
QString backupSettingsPath();

} // namespace quorrin::app
