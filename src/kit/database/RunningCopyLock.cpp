/*
 * Lets one running copy at a time hold a database, by an exclusive flock on a file named after the
 * database's identity. The constructors work out that name and pass it to lock(), which checks the
 * folder, opens the file and sets the state. The free functions at the end keep the program's one
 * held lock and replace it when another database is asked for. The kernel drops a flock when its
 * descriptor is closed, also after a crash, so a leftover lock file blocks nobody.
 */
#include "kit/database/RunningCopyLock.h"

#include "kit/database/ServerIdentity.h"

#include <QCryptographicHash>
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

// Finds what a path leads to rather than how it is spelled: stat follows links, so a symbolic or
// hard link to the database gives the same device and inode, and thus the same lock.
bool identityOf(const QString& path, std::uint64_t& device, std::uint64_t& inode) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    device = std::uint64_t(info.st_dev);
    inode = std::uint64_t(info.st_ino);
    return true;
}

// Must be called before any other system call can overwrite errno.
QString systemReason() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// A folder only this user can reach: made with mode 0700 when missing, refused when it is a link,
// someone else's, or open to others (then anyone could hold the lock, or remove it, in our place).
bool isPrivateFolder(const QString& folder, QString& reason) {
    const QByteArray path = QFile::encodeName(folder);
    // A folder that already exists is no error here; the checks below decide whether it will do.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        reason = QStringLiteral("无法创建文件夹“%1”：%2").arg(folder, systemReason());
        return false;
    }
    struct stat info {};
    // lstat does not follow a link, so a link fails the S_ISDIR test. For the mode, 0700 & 077 is
    // 0 and passes, while 0750 & 077 is 050 and is refused.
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
    // Makes only the parent folder; the last one is left to isPrivateFolder, which creates it with
    // mode 0700.
    QDir().mkpath(cache);
    return cache + QStringLiteral("/quorrin");
}

// Device 2049 and inode 131 give "quorrin-2049-131.lock" in the lock folder.
QString RunningCopyLock::lockFileName(std::uint64_t device, std::uint64_t inode) {
    return QStringLiteral("%1/quorrin-%2-%3.lock").arg(lockFolder()).arg(device).arg(inode);
}

// Empty when the database file cannot be examined, for example because it does not exist.
QString RunningCopyLock::lockFileFor(const QString& databaseFile) {
    std::uint64_t device = 0, inode = 0;
    return identityOf(databaseFile, device, inode) ? lockFileName(device, inode) : QString();
}

QString RunningCopyLock::lockFileForServer(const ServerDatabase& server) {
    const QString identity = serverDatabaseIdentity(server.conninfo);
    if (identity.isEmpty())
        return {};
    // A digest, because host names and socket folders hold characters a file name cannot.
    const QByteArray digest = QCryptographicHash::hash(identity.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("%1/quorrin-server-%2.lock").arg(lockFolder(), QString::fromLatin1(digest));
}

RunningCopyLock::RunningCopyLock(const QString& databaseFile) {
    std::uint64_t device = 0, inode = 0;
    if (!identityOf(databaseFile, device, inode))
        return; // NoFile
    lock(lockFileName(device, inode));
}

RunningCopyLock::RunningCopyLock(const ServerDatabase& server) {
    const QString lockFile = lockFileForServer(server);
    if (lockFile.isEmpty()) {
        state_ = State::Unavailable;
        reason_ = QStringLiteral("无法读取服务器的连接参数");
        return;
    }
    lock(lockFile);
}

void RunningCopyLock::lock(const QString& lockFile) {
    // Comes before the open, so that no lock file is created in a folder that others can reach.
    if (!isPrivateFolder(lockFolder(), reason_)) {
        state_ = State::Unavailable;
        return;
    }
    lockFile_ = lockFile;
    // O_CLOEXEC keeps the descriptor out of programs started from here, which would otherwise go
    // on holding the lock after this copy ends. O_NOFOLLOW makes the open fail when the name is a
    // link.
    fd_ = ::open(QFile::encodeName(lockFile).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) {
        state_ = State::Unavailable;
        reason_ = QStringLiteral("无法打开锁文件“%1”：%2").arg(lockFile, systemReason());
        return;
    }
    // LOCK_NB makes the call return at once instead of waiting for the other copy to finish.
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        state_ = State::Held;
        return;
    }
    // Both this test and the reason text read errno, so they come before the close, which may
    // change it.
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
    // The name is worked out anew, so a different file put at the same path has another inode and
    // no longer matches. A missing file gives an empty name, which never equals that of a held
    // lock.
    return state_ == State::Held && lockFileFor(databaseFile) == lockFile_;
}

bool RunningCopyLock::isFor(const ServerDatabase& server) const {
    return state_ == State::Held && lockFileForServer(server) == lockFile_;
}

namespace {
// Owns the lock between calls; at program exit its destructor closes the descriptor.
std::unique_ptr<RunningCopyLock>& heldLock() {
    static std::unique_ptr<RunningCopyLock> held;
    return held;
}
} // namespace

void releaseRunningCopyLock() {
    heldLock().reset();
}

namespace {
template <typename Database> RunningCopyLock::State holdLockFor(const Database& database, QString* reason) {
    std::unique_ptr<RunningCopyLock>& held = heldLock();
    // A second open of the same lock file would conflict with this program's own flock and be
    // reported as another copy, so a lock already held is reused. The reason is left untouched in
    // that case.
    if (held && held->isFor(database))
        return RunningCopyLock::State::Held;
    auto lock = std::make_unique<RunningCopyLock>(database);
    const RunningCopyLock::State state = lock->state();
    if (reason)
        *reason = lock->reason();
    // The old lock is released only after the new one is held. If the new one cannot be had, the
    // program keeps the lock on its former database.
    if (state == RunningCopyLock::State::Held)
        held = std::move(lock);
    return state;
}
} // namespace

RunningCopyLock::State holdRunningCopyLock(const QString& databaseFile, QString* reason) {
    return holdLockFor(databaseFile, reason);
}

RunningCopyLock::State holdRunningCopyLock(const ServerDatabase& server, QString* reason) {
    return holdLockFor(server, reason);
}

} // namespace quorrin::app
