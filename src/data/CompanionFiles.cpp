/*
 * Manages the permission bits of a database file and its companions through POSIX calls, where
 * only the creation reports a failure, as false.
 */
#include "data/CompanionFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorrin::data {

void keepCompanionModesInStep(const QString& databasePath) {
    const QByteArray path = databasePath.toUtf8();
    struct stat database = {};
    if (::stat(path.constData(), &database) != 0)
        return;
    // Keeps only the read and write bits: a database of mode 0750 gives 0640.
    const mode_t mode = database.st_mode & 0666;
    for (const char* suffix : {"-wal", "-shm"}) {
        const QByteArray companion = path + suffix;
        struct stat info = {};
        // lstat describes a symbolic link itself, so a link is skipped, as is a missing companion.
        if (::lstat(companion.constData(), &info) == 0 && S_ISREG(info.st_mode) &&
            (info.st_mode & 07777) != mode)
            ::chmod(companion.constData(), mode);
    }
}

bool createPrivateFile(const QString& path) {
    // O_EXCL makes the open fail on an existing path, even a dangling link.
    const int fd = ::open(path.toUtf8().constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // The umask may only take away; make sure nothing beyond the owner's rights is left.
    ::fchmod(fd, 0600);
    ::close(fd);
    return true;
}

} // namespace quorrin::data
