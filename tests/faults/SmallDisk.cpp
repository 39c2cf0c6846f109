#include "SmallDisk.h"

#include <QByteArray>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace quorrin::faults {

namespace {

// The suite's mounts go into a mount namespace of its own: they end with the process even if it dies
// before a guard unmounts, and nobody outside sees them. Without one they are made where the suite
// stands, and only the guards take them away.
void enterPrivateMountNamespace() {
    static const bool entered =
        ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_SLAVE, nullptr) == 0;
    Q_UNUSED(entered);
}

} // namespace

MountGuard::MountGuard(const QString& folder, qint64 bytes) : folder_(folder) {
    if (::geteuid() != 0) {
        unavailable_ = QStringLiteral("mounting a small filesystem to fill needs root");
        return;
    }
    enterPrivateMountNamespace();
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
    if (::mount("quorrin-faults", QFile::encodeName(folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.constData()) != 0)
        unavailable_ = QStringLiteral("cannot mount a tmpfs on %1: %2")
                           .arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
}

MountGuard::~MountGuard() {
    if (!unavailable_.isEmpty())
        return;
    const QByteArray path = QFile::encodeName(folder_);
    if (::umount2(path.constData(), 0) != 0)
        ::umount2(path.constData(), MNT_DETACH);
}

DiskFiller::DiskFiller(const QString& filePath, qint64 keepFree) : filePath_(filePath) {
    const int fd =
        ::open(QFile::encodeName(filePath).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    static const QByteArray chunk(64 * 1024, 'F');
    off_t size = 0;
    for (;;) {
        const ssize_t written = ::write(fd, chunk.constData(), std::size_t(chunk.size()));
        if (written <= 0)
            break;
        size += written;
    }
    // Filled to the last byte; give back what the case asked to keep.
    filled_ = errno == ENOSPC && ::ftruncate(fd, size > keepFree ? size - keepFree : 0) == 0;
    ::close(fd);
}

void DiskFiller::release() {
    if (!filePath_.isEmpty())
        QFile::remove(filePath_);
    filePath_.clear();
}

} // namespace quorrin::faults
