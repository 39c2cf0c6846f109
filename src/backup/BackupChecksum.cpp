/*
 * Computes the SHA-256 of a file and keeps it in a small text file beside the backup. Writing goes
 * through a staged file; reading gives back the digits in lower case, ready to compare with a
 * fresh hash.
 */
#include "backup/BackupChecksum.h"

#include "backup/DurableFiles.h"
#include "backup/Sha256.h"
#include "backup/StagedFile.h"
#include "data/DbError.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <vector>

namespace quorrin::app {

using namespace Qt::StringLiterals;

namespace {
// 1 << 20 is 1048576 bytes, so with full reads a file of 2.5 MiB takes three chunks and three
// progress calls.
constexpr qint64 kChunkBytes = 1 << 20;
constexpr qsizetype kHexDigits = 64;

} // namespace

QString checksumPathOf(const QString& backupPath) {
    return backupPath + u".sha256"_s;
}

QByteArray sha256OfFile(const QString& path, const WorkProgress& progress) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw data::DbError(data::ErrorNumber::FileNotFound, u"无法读取文件“%1”。"_s.arg(path));
    Sha256 digest(path);
    const qint64 total = file.size();
    qint64 done = 0;
    std::vector<char> chunk(kChunkBytes);
    for (;;) {
        const qint64 read = file.read(chunk.data(), kChunkBytes);
        if (read < 0)
            throw data::DbError(data::ErrorNumber::AccessDenied, u"读取文件“%1”时出错。"_s.arg(path));
        if (read == 0)
            break;
        digest.add(QByteArrayView(chunk.data(), read));
        done += read;
        if (progress)
            progress(done, total);
    }
    return digest.hexDigest();
}

void writeChecksum(const QString& backupPath, const QByteArray& sha256) {
    const QString target = checksumPathOf(backupPath);
    StagedFile staged(target);
    writeAndSync(staged.path(), sha256 + "  " + QFileInfo(backupPath).fileName().toUtf8() + '\n');
    // The order matters: the content is synced before it takes the final name, and the folder is
    // synced after, so that the new name is durable too.
    staged.commit();
    syncFolder(QFileInfo(target).absolutePath());
}

std::optional<QByteArray> readChecksum(const QString& backupPath) {
    QFile file(checksumPathOf(backupPath));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Reads the digits and leaves the file name after them unread. A shorter file or other
    // characters fail the match below and count as no checksum.
    const QByteArray digits = file.read(kHexDigits).toLower();
    static const QRegularExpression hex(u"^[0-9a-f]{64}$"_s);
    if (!hex.match(QString::fromLatin1(digits)).hasMatch())
        return std::nullopt;
    return digits;
}

} // namespace quorrin::app
