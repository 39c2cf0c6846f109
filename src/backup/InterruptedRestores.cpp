/*
 * Deletes leftovers in two passes, the database's folder and then the application folder, each
 * with its own pattern anchored to the whole file name.
 */
#include "backup/InterruptedRestores.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace quorrin::app {

using namespace Qt::StringLiterals;

namespace {
QStringList removeMatching(const QString& folderPath, const QRegularExpression& leftover) {
    const QDir folder(folderPath);
    QStringList removed;
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        // A matching file that cannot be deleted is skipped silently and is missing from the
        // result.
        if (leftover.match(name).hasMatch() && QFile::remove(folder.filePath(name)))
            removed << name;
    }
    return removed;
}
} // namespace

QStringList removeInterruptedRestores(const QString& applicationFolder, const QString& databaseFile) {
    const QFileInfo database(databaseFile);
    // Escaping makes the name's dot literal: for DateBase.mdb, "DateBase.mdb.a1B2c3" matches and
    // "DateBaseXmdb.a1B2c3" does not.
    const QString staged =
        u"^(%1|备份设置\\.conf)\\.[A-Za-z0-9]{6}$"_s.arg(QRegularExpression::escape(database.fileName()));
    return removeMatching(database.absolutePath(), QRegularExpression(staged)) +
           removeMatching(applicationFolder,
                          QRegularExpression(u"^\\d{14}数据库备份\\.mdb\\.sha256\\.[A-Za-z0-9]{6}$"_s));
}

} // namespace quorrin::app
