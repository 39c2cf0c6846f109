#pragma once

#include <QString>
#include <thread>
#include <vector>

struct sqlite3;

namespace quorrin::data {

class Recordset;

enum class ObjectState { Closed = 0, Open = 1 };

// A connection to the database file named by a connection string. It never creates a file and never
// alters the schema. Closing it closes every recordset opened on it.
class Connection {
public:
    // How long a statement waits for another connection's lock before it fails.
    static constexpr int DefaultBusyTimeoutMs = 5000;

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

    void open();
    void close();
    ObjectState state() const { return db_ ? ObjectState::Open : ObjectState::Closed; }
    bool isOpen() const { return db_ != nullptr; }

    const QString& filePath() const { return filePath_; }
    sqlite3* handle() const; // throws when closed
    // The handle for a write. A file that was read-only when it was opened stays read-only for
    // SQLite until every connection of the process to it has closed: each write on such a
    // connection first opens them all again, so that a file made writable meanwhile is written.
    sqlite3* handleForWriting();

private:
    friend class Recordset;
    void attach(Recordset* recordset);
    void detach(Recordset* recordset);
    void openHandle();
    void closeHandle();
    static void reopenEveryConnectionTo(const QString& filePath);

    QString connectionString_;
    QString filePath_;
    int busyTimeoutMs_ = defaultBusyTimeout();
    static int& defaultBusyTimeout();
    sqlite3* db_ = nullptr;
    std::thread::id openedOn_;
    std::vector<Recordset*> recordsets_;
};

} // namespace quorrin::data
