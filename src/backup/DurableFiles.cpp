/*
 * Writes, copies and syncs files through POSIX descriptors, and turns each failure it checks for
 * into a data::DbError with the path and the system's reason. The public functions share one
 * course: open, check the open, do the work, sync. No open here creates a file, so the target has
 * to exist beforehand, as a staged file does. The rename that makes new content visible is left to
 * the caller and has to come after these functions return.
 */
#include "backup/DurableFiles.h"

#include "backup/Sha256.h"
#include "data/DbError.h"
#include "data/SystemError.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace quorrin::app {

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kChunkBytes = 1 << 20;

// A file descriptor closed by its owner.
class Descriptor {
public:
    // O_CLOEXEC keeps a process started meanwhile from inheriting the descriptor and holding the
    // file open.
    Descriptor(const QString& path, int flags)
        : fd_(::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC)) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int fd() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }

private:
    int fd_;
};

// A full disk and an exhausted quota become DiskFull; every other reason, a missing file among
// them, becomes AccessDenied. The two-argument arg() fills %1 and %2 in one pass, so a path that
// itself contains "%2" stays intact.
data::DbError fileError(const QString& text, const QString& path, int reason) {
    const std::int32_t number =
        reason == ENOSPC || reason == EDQUOT ? data::ErrorNumber::DiskFull : data::ErrorNumber::AccessDenied;
    return data::DbError(number, text.arg(path, data::systemErrorText(reason)));
}

// Throws unless `file` opened; `text` says what failed, with the path and the reason.
void requireOpen(const Descriptor& file, const QString& path, const QString& text) {
    // errno is still the one open() left, so this check has to follow the constructor directly.
    if (!file.isOpen())
        throw fileError(text, path, errno);
}

void writeAll(const Descriptor& file, const QString& path, const char* data, qint64 size) {
    while (size > 0) {
        const ssize_t written = ::write(file.fd(), data, std::size_t(size));
        if (written < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes sets no errno, so it is reported as a full disk.
        if (written <= 0)
            throw fileError(u"无法写入文件“%1”（%2）。"_s, path, written < 0 ? errno : ENOSPC);
        // write() may take less than asked: of 1048576 bytes with 400000 written, the next round
        // offers the remaining 648576.
        data += written;
        size -= written;
    }
}

void syncOrThrow(const Descriptor& file, const QString& path) {
    if (::fsync(file.fd()) != 0)
        throw fileError(u"无法把文件“%1”写入磁盘（%2）。"_s, path, errno);
}

} // namespace

void syncFile(const QString& path) {
    const Descriptor file(path, O_RDONLY);
    requireOpen(file, path, u"无法打开文件“%1”（%2）。"_s);
    syncOrThrow(file, path);
}

void syncFolder(const QString& folder) {
    const Descriptor directory(folder, O_RDONLY | O_DIRECTORY);
    requireOpen(directory, folder, u"无法打开文件夹“%1”（%2）。"_s);
    syncOrThrow(directory, folder);
}

void writeAndSync(const QString& path, const QByteArray& content) {
    const Descriptor file(path, O_WRONLY | O_TRUNC);
    requireOpen(file, path, u"无法写入文件“%1”（%2）。"_s);
    writeAll(file, path, content.constData(), content.size());
    syncOrThrow(file, path);
}

QByteArray copyAndSync(const QString& sourcePath, const QString& targetPath, const WorkProgress& progress) {
    const Descriptor source(sourcePath, O_RDONLY);
    requireOpen(source, sourcePath, u"无法读取文件“%1”（%2）。"_s);
    const Descriptor target(targetPath, O_WRONLY | O_TRUNC);
    requireOpen(target, targetPath, u"无法写入文件“%1”（%2）。"_s);
    // Serves the progress display alone: the loop ends when read() returns 0, not when `done`
    // reaches this size.
    const qint64 total = QFile(sourcePath).size();
    Sha256 hash(sourcePath);
    QByteArray chunk(kChunkBytes, Qt::Uninitialized);
    qint64 done = 0;
    for (;;) {
        const ssize_t got = ::read(source.fd(), chunk.data(), std::size_t(chunk.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw fileError(u"无法读取文件“%1”（%2）。"_s, sourcePath, errno);
        if (got == 0)
            break;
        writeAll(target, targetPath, chunk.constData(), got);
        // The digest is fed from the buffer just written, so it describes the copied bytes even if
        // the source changes meanwhile; DatabaseRestore compares it with the stored checksum.
        hash.add(QByteArrayView(chunk.constData(), got));
        done += got;
        if (progress)
            progress(done, total);
    }
    syncOrThrow(target, targetPath);
    return hash.hexDigest();
}

} // namespace quorrin::app
