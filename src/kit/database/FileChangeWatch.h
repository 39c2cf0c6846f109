#pragma once

#include <QString>
#include <cstdint>
#include <memory>

namespace quorrin::data {
class ChangeNotices;
class Connection;
} // namespace quorrin::data

namespace quorrin::app {

// Tells cheaply whether the database file has changed: SQLite's data version, read on a connection
// kept for the purpose, changes whenever any other connection (of this program or another) commits to
// the file. The watch itself never writes, so every write shows. On a server the connection listens
// to the change announcements of every workstation's commits instead.
class FileChangeWatch {
public:
    using Version = std::int64_t;

    FileChangeWatch();
    ~FileChangeWatch();
    FileChangeWatch(const FileChangeWatch&) = delete;
    FileChangeWatch& operator=(const FileChangeWatch&) = delete;

    // The database's data version now. Opens the watch's connection, with the program's connection string,
    // on first use. Throws DbError.
    Version version();
    void close();

private:
    std::unique_ptr<data::Connection> connection_;
    std::unique_ptr<data::ChangeNotices> notices_;
};

} // namespace quorrin::app
