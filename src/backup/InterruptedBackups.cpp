#include "backup/InterruptedBackups.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace quorrin::app {

using namespace Qt::StringLiterals;

QStringList removeInterruptedBackups(const QString& applicationFolder) {
    // The staged file's name: the backup's name, or its checksum's, and the six characters its
    // temporary file adds. A finished backup's checksum, "….mdb.sha256", has the same shape and stays.
    static const QRegularExpression leftover(
        u"^\\d{14}数据库备份\\.(mdb|dump)(\\.sha256)?\\.(?!sha256$)[A-Za-z0-9]{6}(-journal|-wal|-shm)?$"_s);
    const QDir folder(applicationFolder);
    QStringList removed;
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (leftover.match(name).hasMatch() && QFile::remove(folder.filePath(name)))
            removed << name;
    }
    return removed;
}

} // namespace quorrin::app
