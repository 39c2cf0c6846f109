/*
 * Loads and saves the backup settings as key=value lines in a file next to the database or, with a
 * server, next to the server setting file. Loading is lenient: whatever is missing or unreadable
 * keeps its default. Saving writes the whole file anew from the fields, so hand-written comments
 * and unknown keys do not survive it.
 */
#include "backup/BackupSettings.h"

#include "backup/DurableFiles.h"
#include "backup/StagedFile.h"
#include "data/ConnectionString.h"
#include "kit/database/Database.h"
#include "kit/database/ServerSetting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace quorrin::app {

using namespace Qt::StringLiterals;

namespace {
// Loading and saving share these keys; renaming one makes existing files lose that setting.
const QString kKeep = u"keep"_s;
const QString kAtEnd = u"backup-at-normal-end"_s;
const QString kLast = u"last-automatic-backup"_s;
const QString kServerAnswerLimit = u"server-answer-limit"_s;
} // namespace

QString backupSettingsPath() {
    // Only the folder of this path matters to filePathFor; the file name at its end is dropped.
    if (serverConninfo())
        return QDir(applicationFolder()).filePath(QString::fromLatin1(ServerSettingFileName));
    return data::ConnectionString::dataSource(connectionString());
}

QString BackupSettings::filePathFor(const QString& databasePath) {
    return QFileInfo(databasePath).absolutePath() + u"/备份设置.conf"_s;
}

BackupSettings BackupSettings::loadFor(const QString& databasePath) {
    BackupSettings settings;
    QFile file(filePathFor(databasePath));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return settings;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (const QString& line : lines) {
        // Splits at the first equals sign, so "keep=10" gives "keep" and "10", and further signs
        // stay in the value. The heading line matches no key and is passed over.
        const QString key = line.section(u'=', 0, 0).trimmed();
        const QString value = line.section(u'=', 1).trimmed();
        bool ok = false;
        if (key == kKeep) {
            const int keep = value.toInt(&ok);
            // A number out of range is pulled to the nearest limit, while text that is no number
            // leaves the default.
            if (ok)
                settings.keep = std::clamp(keep, kMinimumKeep, kMaximumKeep);
        } else if (key == kAtEnd) {
            // Any value other than exactly "on" switches the backup off.
            settings.backupAtNormalEnd = value == "on"_L1;
        } else if (key == kLast) {
            // An unreadable date becomes an invalid one, which equals no day, so the next
            // automatic backup is not held back.
            settings.lastAutomaticBackup = QDate::fromString(value, Qt::ISODate);
        } else if (key == kServerAnswerLimit) {
            const int seconds = value.toInt(&ok);
            if (ok)
                settings.serverAnswerLimit =
                    std::clamp(seconds, kMinimumServerAnswerLimit, kMaximumServerAnswerLimit);
        }
    }
    return settings;
}

void BackupSettings::saveFor(const QString& databasePath) const {
    const QString target = filePathFor(databasePath);
    QString text = u"# Quorrin 的备份设置\n"_s;
    text += u"%1=%2\n"_s.arg(kKeep).arg(keep);
    text += u"%1=%2\n"_s.arg(kAtEnd, backupAtNormalEnd ? u"on"_s : u"off"_s);
    text += u"%1=%2\n"_s.arg(kServerAnswerLimit).arg(serverAnswerLimit);
    // Without a date the line is left out, and loading then finds none.
    if (lastAutomaticBackup.isValid())
        text += u"%1=%2\n"_s.arg(kLast, lastAutomaticBackup.toString(Qt::ISODate));
    StagedFile staged(target); // made with mode 0600
    writeAndSync(staged.path(), text.toUtf8());
    staged.commit();
    syncFolder(QFileInfo(target).absolutePath());
}

} // namespace quorrin::app
