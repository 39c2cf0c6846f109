#include "backup/BackupChecksum.h"

#include "backup/DurableFiles.h"
#include "backup/StagedFile.h"
#include "data/DbError.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <memory>
#include <openssl/evp.h>
#include <vector>

namespace quorrin::app {

using namespace Qt::StringLiterals;

namespace {
constexpr qint64 kChunkBytes = 1 << 20;
constexpr qsizetype kHexDigits = 64;

struct DigestFree {
    void operator()(EVP_MD_CTX* digest) const { EVP_MD_CTX_free(digest); }
};
} // namespace

QString checksumPathOf(const QString& backupPath) {
    return backupPath + u".sha256"_s;
}

// OpenSSL's digest uses the processor's SHA instructions: a backup of 200 MB is hashed in a tenth of a
// second rather than in one.
QByteArray sha256OfFile(const QString& path, const WorkProgress& progress) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw data::DbError(data::ErrorNumber::FileNotFound, u"无法读取文件“%1”。"_s.arg(path));
    const auto cannotDigest = [&path] {
        return data::DbError(data::ErrorNumber::Unspecified, u"无法计算文件“%1”的校验和。"_s.arg(path));
    };
    const std::unique_ptr<EVP_MD_CTX, DigestFree> digest(EVP_MD_CTX_new());
    if (!digest || EVP_DigestInit_ex(digest.get(), EVP_sha256(), nullptr) != 1)
        throw cannotDigest();
    const qint64 total = file.size();
    qint64 done = 0;
    std::vector<char> chunk(kChunkBytes);
    for (;;) {
        const qint64 read = file.read(chunk.data(), kChunkBytes);
        if (read < 0)
            throw data::DbError(data::ErrorNumber::AccessDenied, u"读取文件“%1”时出错。"_s.arg(path));
        if (read == 0)
            break;
        if (EVP_DigestUpdate(digest.get(), chunk.data(), std::size_t(read)) != 1)
            throw cannotDigest();
        done += read;
        if (progress)
            progress(done, total);
    }
    unsigned char bytes[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(digest.get(), bytes, &length) != 1)
        throw cannotDigest();
    return QByteArray(reinterpret_cast<const char*>(bytes), qsizetype(length)).toHex();
}

void writeChecksum(const QString& backupPath, const QByteArray& sha256) {
    const QString target = checksumPathOf(backupPath);
    StagedFile staged(target);
    writeAndSync(staged.path(), sha256 + "  " + QFileInfo(backupPath).fileName().toUtf8() + '\n');
    staged.commit();
    syncFolder(QFileInfo(target).absolutePath());
}

std::optional<QByteArray> readChecksum(const QString& backupPath) {
    QFile file(checksumPathOf(backupPath));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray digits = file.read(kHexDigits).toLower();
    static const QRegularExpression hex(u"^[0-9a-f]{64}$"_s);
    if (!hex.match(QString::fromLatin1(digits)).hasMatch())
        return std::nullopt;
    return digits;
}

} // namespace quorrin::app
