#pragma once

// The checksum beside a backup ("….sha256") as an independent reader sees it, and a checksum that
// cannot be written.

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QString>

namespace quorrin::test {

struct Sha256SumCheck {
    bool accepted = false;
    QString output; // what sha256sum said, for the failure message
};

// coreutils' sha256sum checks the backup's bytes against the checksum beside it, in the backup's folder,
// as the checksum's line names the file alone.
inline Sha256SumCheck sha256sumCheck(const QString& backupPath) {
    const QFileInfo backup(backupPath);
    QProcess sha256sum;
    sha256sum.setWorkingDirectory(backup.absolutePath());
    sha256sum.setProcessChannelMode(QProcess::MergedChannels);
    sha256sum.start(QStringLiteral("sha256sum"), {QStringLiteral("--check"), QStringLiteral("--strict"),
                                                  backup.fileName() + QStringLiteral(".sha256")});
    const bool finished = sha256sum.waitForFinished(30'000);
    const QString output = QString::fromUtf8(sha256sum.readAll());
    return {finished && sha256sum.exitStatus() == QProcess::NormalExit && sha256sum.exitCode() == 0 &&
                output == backup.fileName() + QStringLiteral(": OK\n"),
            output};
}

// Directories in the places of the checksums of backups named for the coming minute, for a program
// that names its backups by the clock: a backup made then cannot be given its checksum.
inline void blockChecksumsOfTheNextMinute(const QString& applicationFolder) {
    const QDateTime now = QDateTime::currentDateTime();
    for (int second = 0; second < 60; ++second)
        QDir(applicationFolder)
            .mkdir(now.addSecs(second).toString(QStringLiteral("yyyyMMddhhmmss")) +
                   QStringLiteral("数据库备份.mdb.sha256"));
}

} // namespace quorrin::test
