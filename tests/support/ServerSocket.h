#pragma once

#include <QString>
#include <QTemporaryDir>

namespace quorrin::test {

// A listening Unix socket where libpq looks for a server on port 5432 in a folder of the object's own:
// the system completes each connection to it, and what is read or answered on it is the owner's.
class ServerSocket {
public:
    explicit ServerSocket(int backlog);
    ~ServerSocket();
    ServerSocket(const ServerSocket&) = delete;
    ServerSocket& operator=(const ServerSocket&) = delete;

    bool isListening() const { return fd_ >= 0; }
    // The listening descriptor, for accept(); -1 when it could not listen.
    int fd() const { return fd_; }
    // A connection string to the socket for the user quorrin.
    QString conninfo(const QString& database) const;

private:
    QTemporaryDir folder_;
    int fd_ = -1;
};

} // namespace quorrin::test
