#pragma once

#include "data/DbError.h"
#include "data/Value.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

struct pg_conn;
struct pg_result;
struct pg_cancel;

namespace quorrin::data {

// The password of the database server as the user typed it, for this run of the program only: kept
// in memory, handed to every new server connection, never written anywhere, and wiped when it is
// cleared or the program ends.
namespace ServerPassword {
void set(const QByteArray& password);
void clear();
bool isSet();
} // namespace ServerPassword

// How messages name a server: host (or socket folder), port, database and user of a libpq connection
// string. Never its password.
QString describeServer(const QString& conninfo);

// The program's "?N" placeholders as the server's "$N", outside quoted texts and names.
QString withServerPlaceholders(const QString& sql);

// The result of one statement on the server, cleared by its owner. Not copyable.
class PgResult {
public:
    PgResult() = default;
    explicit PgResult(pg_result* result) : result_(result) {}
    PgResult(const PgResult&) = delete;
    PgResult& operator=(const PgResult&) = delete;
    PgResult(PgResult&& other) noexcept;
    PgResult& operator=(PgResult&& other) noexcept;
    ~PgResult();

    pg_result* get() const { return result_; }
    int rowCount() const;
    int columnCount() const;
    QString columnName(int column) const;
    unsigned int columnType(int column) const; // the type's oid
    bool isNull(int row, int column) const;
    QString text(int row, int column) const; // a null reads as an empty text
    // The cell's UTF-8 bytes in the result's own memory, valid while the result is.
    std::string_view bytes(int row, int column) const;
    std::int64_t int64(int row, int column) const;
    // Rows inserted, updated or deleted by the statement.
    std::int64_t affectedRows() const;

private:
    pg_result* result_ = nullptr;
};

// The request that cancels the statement running on one server connection, for any thread: made by
// the connection's own thread after each connect, since reading the connection from another thread
// while it works is unsafe. Sending it connects to the server anew and waits for its answer, so a
// window never sends it itself.
class PgCancelRequest {
public:
    // On the connection's thread, right after it connected.
    void renew(pg_conn* connection);
    // Any thread; nothing happens before the first connect or when nothing runs.
    void send() const;

private:
    mutable std::mutex mutex_;
    std::shared_ptr<pg_cancel> request_;
};

// A connection to a PostgreSQL server, closed by its owner. Not copyable. Texts travel as UTF-8,
// dates in ISO form, and a statement waits at most its lock timeout (DefaultLockTimeoutMs unless
// given) for another connection's row or table lock before it fails. A connection lost (the server restarted,
// the network gone) fails the statement that meets it with ServerUnavailable; the next statement outside a
// transaction connects again first. Only a read is sent twice, since it changes nothing: whether any other
// statement that met the loss took effect is unknown.
class PgConnection {
public:
    static constexpr int DefaultLockTimeoutMs = 5000;

    // Connects with a libpq connection string; the password, when the user gave one, comes from
    // ServerPassword. Throws DbError naming the server: PasswordRequired when the server asks for a
    // password and none was given, PasswordRefused when it refused the one given, ServerUnavailable
    // when it cannot be reached.
    explicit PgConnection(const QString& conninfo, int lockTimeoutMs = DefaultLockTimeoutMs);
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;
    PgConnection(PgConnection&& other) noexcept;
    PgConnection& operator=(PgConnection&& other) noexcept;
    ~PgConnection();

    pg_conn* get() const { return conn_; }
    const QString& server() const { return server_; }
    bool isConnected() const;
    int backendPid() const;
    // What cancels the statement that runs on this connection, from any thread, even after the
    // connection is gone: the statement fails as cancelled. None once the connection was moved away.
    std::shared_ptr<const PgCancelRequest> cancelRequest() const { return cancel_; }

    // One statement with its values bound as parameters ($1, $2 ...), never pasted into the text.
    // Throws DbError with the same numbers and descriptions as the file's engine.
    PgResult execute(const QString& sql, const std::vector<Value>& parameters = {}) const;
    // The same for a statement that only reads and needs nothing of the session before it (no temporary
    // table): met by a connection lost outside a transaction, such as one that sat idle while the server
    // restarted, it connects again and runs once more, so the loss is not the user's to see.
    PgResult read(const QString& sql, const std::vector<Value>& parameters = {}) const;
    // Several statements without parameters, such as the schema.
    void executeScript(const QByteArray& sql) const;
    // How many times the connection was made again: statements prepared before are gone.
    int generation() const { return generation_; }

private:
    friend class PgTransaction;
    friend class PgPrepared;
    PgResult checked(pg_result* result) const;
    // Sends a read with `send` and checks its result; when it met a connection lost outside a
    // transaction, connects again and sends it once more.
    PgResult sendRead(const std::function<pg_result*()>& send) const;
    // Connects again when the connection was lost outside a transaction; throws when it cannot.
    void reconnectIfLost() const;
    // Connects again, whatever the connection's state; throws when it cannot.
    void reconnect() const;
    [[noreturn]] void throwFailure(const pg_result* result) const;

    pg_conn* conn_ = nullptr;
    QString server_;
    std::shared_ptr<PgCancelRequest> cancel_ = std::make_shared<PgCancelRequest>();
    mutable bool inTransaction_ = false;
    mutable int generation_ = 0;
    mutable int prepared_ = 0;
};

// One query prepared on a connection and run many times with its values bound, such as a keyset's
// fetch of rows; prepared again when the connection was made again, deallocated with its owner. It
// only reads: met by a lost connection, it runs once more as PgConnection::read does. The connection
// must outlive it.
class PgPrepared {
public:
    PgPrepared(const PgConnection& connection, QString sql);
    PgPrepared(const PgPrepared&) = delete;
    PgPrepared& operator=(const PgPrepared&) = delete;
    ~PgPrepared();

    PgResult read(const std::vector<Value>& parameters) const;

private:
    const PgConnection& connection_;
    QString sql_;
    QByteArray name_;
    mutable int generation_ = -1;
};

// The commits that changed the program's tables, as the server announces them on the schema's change
// channel to the connection given, which listens from construction on and must not be used for
// anything else. Each commit counts once, whichever connection or workstation made it.
class ChangeNotices {
public:
    explicit ChangeNotices(const PgConnection& connection);
    ChangeNotices(const ChangeNotices&) = delete;
    ChangeNotices& operator=(const ChangeNotices&) = delete;

    // Grows with every commit announced since construction. A lost connection is made again and
    // counts as a change, since announcements may have gone with it. Throws DbError when the server
    // cannot be reached.
    std::int64_t count();

private:
    void listen();

    const PgConnection& connection_;
    std::int64_t count_ = 0;
};

// The data layer's error for a failed statement (result may be null when the connection broke).
DbError postgresError(const pg_result* result, const pg_conn* conn, const QString& server);

// BEGIN on construction; rolled back on destruction unless committed. Never throws from its
// destructor. A read-only one begins as a read does: on a connection found lost, nothing of it has
// been sent, so it begins again on a new one.
class PgTransaction {
public:
    enum class Access { ReadWrite, ReadOnly };
    explicit PgTransaction(const PgConnection& connection, Access access = Access::ReadWrite);
    PgTransaction(const PgTransaction&) = delete;
    PgTransaction& operator=(const PgTransaction&) = delete;
    ~PgTransaction();
    void commit();

private:
    const PgConnection& connection_;
    bool done_ = false;
};

} // namespace quorrin::data
