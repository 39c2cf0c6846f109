#pragma once

#include "data/Postgres.h"
#include "data/Sqlite.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace quorrin::data {

class Recordset;

enum class ObjectState { Closed = 0, Open = 1 };

// A connection to the database file named by a connection string, or to the PostgreSQL server it names
// ("Server"). It never creates a file and never alters the schema. Closing it closes every recordset
// opened on it.
class Connection {
public:
    // How long a statement waits for another connection's lock before it fails: the file's lock, or
    // on a server the row and table locks of other workstations.
    static constexpr int DefaultBusyTimeoutMs = DatabaseHandle::DefaultBusyTimeoutMs;

    Connection() = default;
    explicit Connection(const QString& connectionString) : connectionString_(connectionString) {}
    // The busy timeout of connections made from now on; tests shorten it.
    static void setDefaultBusyTimeout(int milliseconds);
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    const QString& connectionString() const { return connectionString_; }
    void setConnectionString(const QString& connectionString) { connectionString_ = connectionString; }
    void setBusyTimeout(int milliseconds) { busyTimeoutMs_ = milliseconds; }
    // The SQLite VFS the file is opened through; empty: SQLite's default. Tests stage faults with one.
    void setVfsName(const QByteArray& name) { vfsName_ = name; }

    void open();
    void close();
    ObjectState state() const { return isOpen() ? ObjectState::Open : ObjectState::Closed; }
    bool isOpen() const { return db_.has_value() || server_.has_value(); }
    // Whether the connection is to a server rather than a file; only while open.
    bool isServer() const { return server_.has_value(); }
    // The server connection; throws when closed or when the connection is to a file.
    const PgConnection& server() const;
    // Throws ObjectClosed unless open.
    void requireOpen() const;
    // The connection was opened on a worker thread and is used from now on by the calling thread alone,
    // as that thread's own (a write that finds the file read-only opens that thread's connections again).
    void handOverToThisThread();
    // Stops the statement that runs on this connection on another thread: it fails with a DbError
    // soon. The caller keeps the connection open meanwhile. Nothing happens when none runs. A server
    // is asked over a connection of its own, which may take as long as the server takes to answer:
    // Wait::No asks from a thread of its own, for a caller that must never wait (a window closing),
    // at the price that a late request may still stop the connection's next statement.
    enum class Wait { UntilAsked, No };
    void interrupt(Wait wait = Wait::UntilAsked) const;
    // From now on, once `stop` is set (from any thread), every statement asked for on this connection
    // fails with a DbError, and one that runs on the file stops within a few hundred steps: for work
    // that may be abandoned between two statements, where interrupt() has nothing to stop.
    void stopWhen(std::shared_ptr<const std::atomic<bool>> stop);

    const QString& filePath() const { return filePath_; }
    sqlite3* handle() const; // throws when closed
    // The handle for a write. A file that was read-only when it was opened stays read-only for
    // SQLite until every connection of the process to it has closed: each write on such a
    // connection first opens them all again, so that a file made writable meanwhile is written.
    sqlite3* handleForWriting();

    // Closes every connection that is open in the program, with its recordsets, for the end of the
    // program: the last one to close folds the write-ahead log into the database file and removes the
    // -wal and -shm files, so that the file alone holds every save. At the end of the program the
    // recordsets tell no one that they close: no window runs again. Before the file is replaced while
    // the program goes on, they tell their windows, which then read again.
    enum class CloseNotice { Silent, Told };
    static void closeEveryConnection(CloseNotice notice = CloseNotice::Silent);

    // Throws DbError (FileReplaced) unless the file at filePath() is still the one opened, whole: not
    // moved away, deleted, replaced by another file or truncated. Writers call it inside their write
    // transaction, so that nothing goes into a file that is no longer the database. A server has no
    // file to check.
    void requireSameFile() const;

private:
    friend class Recordset;
    void attach(Recordset* recordset);
    void detach(Recordset* recordset);
    void openHandle();
    void closeHandle();
    void requireNotStopped() const;
    void watchStopOnFile();
    static void reopenEveryConnectionTo(const QString& filePath);
    [[noreturn]] void throwFileReplaced() const;

    QString connectionString_;
    QString filePath_;
    int busyTimeoutMs_ = defaultBusyTimeout();
    QByteArray vfsName_;
    static int& defaultBusyTimeout();
    std::optional<DatabaseHandle> db_;
    std::optional<PgConnection> server_;
    // The identity of the file opened, taken right after opening it.
    std::uint64_t device_ = 0;
    std::uint64_t inode_ = 0;
    std::thread::id openedOn_;
    std::vector<Recordset*> recordsets_;
    std::shared_ptr<const std::atomic<bool>> stop_;
};

} // namespace quorrin::data
