#include "Connection.h"

#include "ConnectionString.h"
#include "DbError.h"
#include "Recordset.h"
#include "Sqlite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <mutex>
#include <optional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorrin::data {

namespace {

// The process's open connections, for the reopen after a read-only open.
struct OpenConnections {
    std::mutex mutex;
    std::vector<Connection*> all;
};

OpenConnections& openConnections() {
    static OpenConnections connections;
    return connections;
}

// SQLite creates the shared-memory and log files beside the database with the database's mode, and
// one made while the database was read-only stays so after the database is writable again, which
// keeps every connection read-only. Our own such files take the database's present mode.
void giveCompanionFilesTheModeOf(const QString& filePath) {
    struct stat database {};
    const QByteArray path = QFile::encodeName(filePath);
    if (::stat(path.constData(), &database) != 0 || ::access(path.constData(), W_OK) != 0)
        return;
    for (const char* suffix : {"-shm", "-wal"}) {
        const QByteArray companion = path + suffix;
        struct stat status {};
        if (::lstat(companion.constData(), &status) == 0 && S_ISREG(status.st_mode) &&
            status.st_uid == ::geteuid() && (status.st_mode & 0777) != (database.st_mode & 0777))
            ::chmod(companion.constData(), database.st_mode & 0777);
    }
}

} // namespace

Connection::~Connection() {
    close();
}

int& Connection::defaultBusyTimeout() {
    static int milliseconds = DefaultBusyTimeoutMs;
    return milliseconds;
}

void Connection::setDefaultBusyTimeout(int milliseconds) {
    defaultBusyTimeout() = milliseconds;
}

void Connection::open() {
    if (db_)
        return;
    filePath_ = ConnectionString::dataSource(connectionString_);
    if (filePath_.isEmpty())
        throw DbError(ErrorNumber::FileNotFound,
                      QStringLiteral("连接字符串没有指定数据库文件（Data Source）。"));
    const QFileInfo info(filePath_);
    if (!info.exists()) {
        // The file lives in DateBase under the application folder, beside quorrin-initdb.
        const QString folder = info.absoluteDir().absolutePath().section(QLatin1Char('/'), 0, -2);
        throw DbError(
            ErrorNumber::FileNotFound,
            QStringLiteral("找不到数据库文件“%1”。请在终端运行“%2/quorrin-initdb %2 --admin 管理员名称”"
                           "创建新的数据库。")
                .arg(filePath_, folder));
    }
    if (!info.isFile())
        throw DbError(ErrorNumber::NotADatabase, QStringLiteral("“%1”不是数据库文件。").arg(filePath_));
    if (!info.isReadable())
        throw DbError(ErrorNumber::AccessDenied,
                      QStringLiteral("没有权限读取数据库文件“%1”。").arg(filePath_));

    openHandle();
}

void Connection::openHandle() {
    sqlite3* db = nullptr;
    const QByteArray path = filePath_.toUtf8();
    const int rc =
        sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    auto closeOnFailure = [&db] {
        sqlite3_close_v2(db);
        db = nullptr;
    };
    if (rc != SQLITE_OK) {
        const DbError error = sqliteError(db, rc, filePath_);
        closeOnFailure();
        throw error;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, busyTimeoutMs_);
    try {
        // Reading the schema proves the file is a database. No memory-mapped I/O: an I/O error would
        // become a crash. FULL sync: a save that was reported survives a power cut.
        // Nothing here writes: a file that is then refused stays exactly as it was. Files in our
        // format are in WAL mode already, so readers and the one writer work side by side.
        execute(db, "PRAGMA mmap_size=0; PRAGMA synchronous=FULL; SELECT count(*) FROM sqlite_schema",
                filePath_);
    } catch (...) {
        closeOnFailure();
        throw;
    }
    db_ = db;
    openedOn_ = std::this_thread::get_id();
    OpenConnections& connections = openConnections();
    const std::lock_guard lock(connections.mutex);
    connections.all.push_back(this);
}

void Connection::closeHandle() {
    if (!db_)
        return;
    {
        OpenConnections& connections = openConnections();
        const std::lock_guard lock(connections.mutex);
        connections.all.erase(std::remove(connections.all.begin(), connections.all.end(), this),
                              connections.all.end());
    }
    // Statements left open would keep the file open after the close.
    for (Recordset* recordset : recordsets_)
        recordset->releaseStatements();
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

sqlite3* Connection::handleForWriting() {
    if (sqlite3_db_readonly(handle(), "main") == 1)
        reopenEveryConnectionTo(filePath_);
    return handle();
}

void Connection::reopenEveryConnectionTo(const QString& filePath) {
    // Those of this thread only: another thread's connection may be in use right now. A worker's
    // connection is short-lived, and the next write tries again.
    std::vector<Connection*> same;
    {
        OpenConnections& connections = openConnections();
        const std::lock_guard lock(connections.mutex);
        for (Connection* connection : connections.all)
            if (connection->filePath_ == filePath && connection->openedOn_ == std::this_thread::get_id())
                same.push_back(connection);
    }
    for (Connection* connection : same)
        connection->closeHandle();
    giveCompanionFilesTheModeOf(filePath);
    std::optional<DbError> failure;
    for (Connection* connection : same) {
        try {
            connection->openHandle();
            for (Recordset* recordset : connection->recordsets_)
                recordset->prepareStatements();
        } catch (const DbError& error) {
            if (!failure)
                failure = error;
        }
    }
    if (failure)
        throw *failure;
}

void Connection::close() {
    // Closing a recordset detaches it; work on a copy.
    const std::vector<Recordset*> open = recordsets_;
    for (Recordset* recordset : open)
        recordset->close();
    recordsets_.clear();
    closeHandle();
}

sqlite3* Connection::handle() const {
    if (!db_)
        throw DbError(ErrorNumber::ObjectClosed, QStringLiteral("数据库连接已关闭。"));
    return db_;
}

void Connection::attach(Recordset* recordset) {
    recordsets_.push_back(recordset);
}

void Connection::detach(Recordset* recordset) {
    recordsets_.erase(std::remove(recordsets_.begin(), recordsets_.end(), recordset), recordsets_.end());
}

} // namespace quorrin::data
