#include "Connection.h"

#include "CompanionFiles.h"
#include "ConnectionString.h"
#include "DbError.h"
#include "Recordset.h"
#include "Sqlite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <mutex>
#include <sqlite3.h>
#include <sys/stat.h>

namespace quorrin::data {

namespace {
// The smallest file that can be a database: its header alone.
constexpr off_t DatabaseHeaderBytes = 100;

// Workers open connections of their own while the user-interface thread opens and closes others.
std::mutex& openConnectionsGuard() {
    static std::mutex guard;
    return guard;
}

bool statFile(const QString& path, struct stat& info) {
    return ::stat(QFile::encodeName(path).constData(), &info) == 0;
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

    sqlite3* db = nullptr;
    const QByteArray path = filePath_.toUtf8();
    const int rc = sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                                   vfsName_.isEmpty() ? nullptr : vfsName_.constData());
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
    struct stat opened {};
    if (!statFile(filePath_, opened)) {
        closeOnFailure();
        throw DbError(ErrorNumber::FileNotFound, QStringLiteral("无法打开数据库文件“%1”。").arg(filePath_));
    }
    device_ = std::uint64_t(opened.st_dev);
    inode_ = std::uint64_t(opened.st_ino);
    db_ = db;
    {
        const std::lock_guard lock(openConnectionsGuard());
        openConnections().push_back(this);
    }
    keepCompanionModesInStep(filePath_);
}

void Connection::requireSameFile() const {
    int moved = 0;
    const bool askedSqlite =
        sqlite3_file_control(handle(), "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK;
    struct stat now {};
    const bool same = askedSqlite && moved == 0 && statFile(filePath_, now) &&
                      std::uint64_t(now.st_dev) == device_ && std::uint64_t(now.st_ino) == inode_ &&
                      now.st_size >= DatabaseHeaderBytes;
    if (!same)
        throw DbError(
            ErrorNumber::FileReplaced,
            QStringLiteral("数据库文件“%1”在程序运行期间被移动、删除、替换或截断了，这次的更改没有保存。"
                           "请关闭程序，确认数据库文件完好后重新启动。")
                .arg(filePath_));
}

void Connection::close() {
    // Closing a recordset detaches it; work on a copy.
    const std::vector<Recordset*> open = recordsets_;
    for (Recordset* recordset : open)
        recordset->close();
    recordsets_.clear();
    if (db_) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
        const std::lock_guard lock(openConnectionsGuard());
        std::erase(openConnections(), this);
    }
}

std::vector<Connection*>& Connection::openConnections() {
    static std::vector<Connection*> connections;
    return connections;
}

void Connection::closeEveryConnection() {
    // Closing one takes it off the list; work on a copy.
    std::vector<Connection*> open;
    {
        const std::lock_guard lock(openConnectionsGuard());
        open = openConnections();
    }
    for (Connection* connection : open) {
        for (Recordset* recordset : connection->recordsets_)
            recordset->blockSignals(true);
        connection->close();
    }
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
