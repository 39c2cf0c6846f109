#include "kit/database/RunningCopyLock.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorrin::app {

namespace {

bool identityOf(const QString& path, std::uint64_t& device, std::uint64_t& inode) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    device = std::uint64_t(info.st_dev);
    inode = std::uint64_t(info.st_ino);
    return true;
}

QString systemReason() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// A folder only this user can reach: made with mode 0700 when missing, refused when it is a link,
// someone else's, or open to others (then anyone could hold the lock, or remove it, in our place).
bool isPrivateFolder(const QString& folder, QString& reason) {
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        reason = QStringLiteral("无法创建文件夹“%1”：%2").arg(folder, systemReason());
        return false;
    }
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid() ||
        (info.st_mode & 077) != 0) {
        reason = QStringLiteral("文件夹“%1”不是当前用户专用的文件夹").arg(folder);
        return false;
    }
    return true;
}

} // namespace

QString RunningCopyLock::lockFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        return runtime;
    // Under the user's own home, not /tmp, where another account could take the name first.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    QDir().mkpath(cache);
    return cache + QStringLiteral("/quorrin");
}

QString RunningCopyLock::lockFileName(std::uint64_t device, std::uint64_t inode) {
    return QStringLiteral("%1/quorrin-%2-%3.lock").arg(lockFolder()).arg(device).arg(inode);
}

QString RunningCopyLock::lockFileFor(const QString& databaseFile) {
    std::uint64_t device = 0, inode = 0;
    return identityOf(databaseFile, device, inode) ? lockFileName(device, inode) : QString();
}

RunningCopyLock::RunningCopyLock(const QString& databaseFile) {
    if (!identityOf(databaseFile, device_, inode_))
        return; // NoFile
    if (!isPrivateFolder(lockFolder(), reason_)) {
        state_ = State::Unavailable;
        return;
    }
    const QString lockFile = lockFileName(device_, inode_);
    fd_ = ::open(QFile::encodeName(lockFile).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) {
        state_ = State::Unavailable;
        reason_ = QStringLiteral("无法打开锁文件“%1”：%2").arg(lockFile, systemReason());
        return;
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        state_ = State::Held;
        return;
    }
    const bool taken = errno == EWOULDBLOCK;
    reason_ = systemReason();
    ::close(fd_);
    fd_ = -1;
    state_ = taken ? State::HeldByAnotherCopy : State::Unavailable;
    if (!taken)
        reason_ = QStringLiteral("无法锁定锁文件“%1”：%2").arg(lockFile, reason_);
}

RunningCopyLock::~RunningCopyLock() {
    // The lock file stays: removing it would let a copy that opened it just before lock a file that
    // no longer has a name, beside a new one.
    if (fd_ >= 0)
        ::close(fd_);
}

bool RunningCopyLock::isFor(const QString& databaseFile) const {
    std::uint64_t device = 0, inode = 0;
    return identityOf(databaseFile, device, inode) && device == device_ && inode == inode_;
}

namespace {
std::unique_ptr<RunningCopyLock>& heldLock() {
    static std::unique_ptr<RunningCopyLock> held;
    return held;
}
} // namespace

void releaseRunningCopyLock() {
    heldLock().reset();
}

RunningCopyLock::State holdRunningCopyLock(const QString& databaseFile, QString* reason) {
    std::unique_ptr<RunningCopyLock>& held = heldLock();
    if (held && held->isFor(databaseFile))
        return RunningCopyLock::State::Held;
    auto lock = std::make_unique<RunningCopyLock>(databaseFile);
    const RunningCopyLock::State state = lock->state();
    if (reason)
        *reason = lock->reason();
    if (state == RunningCopyLock::State::Held)
        held = std::move(lock);
    return state;
}

} // namespace quorrin::app
