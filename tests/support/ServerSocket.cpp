/*
 * Binds and listens on a Unix socket in a temporary folder under the name libpq derives from port
 * 5432, leaving the descriptor at -1 if any step fails.
 */
#include "ServerSocket.h"

#include <QByteArray>
#include <QFile>
#include <algorithm>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace quorrin::test {

ServerSocket::ServerSocket(int backlog) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(folder_.filePath(QStringLiteral(".s.PGSQL.5432")));
    // An equal length is refused too: the path needs one more byte for its terminating zero, which
    // the zeroed address supplies.
    if (std::size_t(path.size()) >= sizeof(address.sun_path))
        return;
    std::copy(path.begin(), path.end(), address.sun_path);
    fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd_ >= 0 && (::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
                     ::listen(fd_, backlog) != 0)) {
        ::close(fd_);
        // Keeps isListening() false and the destructor from closing the number twice.
        fd_ = -1;
    }
}

ServerSocket::~ServerSocket() {
    if (fd_ >= 0)
        ::close(fd_);
}

QString ServerSocket::conninfo(const QString& database) const {
    return QStringLiteral("host=%1 port=5432 dbname=%2 user=quorrin").arg(folder_.path(), database);
}

} // namespace quorrin::test
