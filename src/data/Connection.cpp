#include "data/Connection.h"

#include "data/CompanionFiles.h"
#include "data/ConnectionString.h"
#include "data/DbError.h"
#include "data/Recordset.h"
#include "data/Sqlite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <mutex>
#include <optional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <utility>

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

// The smallest file that can be a database: its header alone.
constexpr off_t DatabaseHeaderBytes = 100;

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
    if (isOpen())
        return;
    if (const QString conninfo = ConnectionString::server(connectionString_); !conninfo.isEmpty()) {
        filePath_.clear();
        server_.emplace(conninfo, busyTimeoutMs_);
        OpenConnections& connections = openConnections();
        const std::lock_guard lock(connections.mutex);
        connections.all.push_back(this);
        return;
    }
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

    device_ = inode_ = 0; // a new open may meet another file; only a reopen must meet the same one
    openHandle();
}

void Connection::openHandle() {
    DatabaseHandle db(filePath_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, vfsName_);
    db.setBusyTimeout(busyTimeoutMs_);
    // Reading the schema proves the file is a database. No memory-mapped I/O: an I/O error would
    // become a crash. FULL sync: a save that was reported survives a power cut.
    // Nothing here writes: a file that is then refused stays exactly as it was. Files in our
    // format are in WAL mode already, so readers and the one writer work side by side.
    execute(db.get(), "PRAGMA mmap_size=0; PRAGMA synchronous=FULL; SELECT count(*) FROM sqlite_schema",
            filePath_);
    struct stat opened {};
    const bool known = statFile(filePath_, opened);
    // A reopen must find the file that was opened first, not one put in its place.
    const bool replaced = inode_ != 0 && known &&
                          (std::uint64_t(opened.st_dev) != device_ || std::uint64_t(opened.st_ino) != inode_);
    if (!known || replaced) {
        if (replaced)
            throwFileReplaced();
        throw DbError(ErrorNumber::FileNotFound, QStringLiteral("无法打开数据库文件“%1”。").arg(filePath_));
    }
    device_ = std::uint64_t(opened.st_dev);
    inode_ = std::uint64_t(opened.st_ino);
    db_ = std::move(db);
    watchStopOnFile();
    openedOn_ = std::this_thread::get_id();
    {
        OpenConnections& connections = openConnections();
        const std::lock_guard lock(connections.mutex);
        connections.all.push_back(this);
    }
    keepCompanionModesInStep(filePath_);
}

void Connection::requireSameFile() const {
    if (isServer())
        return;
    int moved = 0;
    const bool askedSqlite =
        sqlite3_file_control(handle(), "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK;
    struct stat now {};
    const bool same = askedSqlite && moved == 0 && statFile(filePath_, now) &&
                      std::uint64_t(now.st_dev) == device_ && std::uint64_t(now.st_ino) == inode_ &&
                      now.st_size >= DatabaseHeaderBytes;
    if (!same)
        throwFileReplaced();
}

void Connection::throwFileReplaced() const {
    throw DbError(
        ErrorNumber::FileReplaced,
        QStringLiteral("数据库文件“%1”在程序运行期间被移动、删除、替换或截断了，这次的更改没有保存。"
                       "请关闭程序，确认数据库文件完好后重新启动。")
            .arg(filePath_));
}

void Connection::closeHandle() {
    if (!isOpen())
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
    db_.reset();
    server_.reset();
}

sqlite3* Connection::handleForWriting() {
    if (db_ && sqlite3_db_readonly(handle(), "main") == 1)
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
    keepCompanionModesInStep(filePath);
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

void Connection::closeEveryConnection(CloseNotice notice) {
    std::vector<Connection*> open;
    {
        OpenConnections& connections = openConnections();
        const std::lock_guard lock(connections.mutex);
        open = connections.all;
    }
    for (Connection* connection : open) {
        if (notice == CloseNotice::Silent)
            for (Recordset* recordset : connection->recordsets_)
                recordset->blockSignals(true);
        connection->close();
    }
}

sqlite3* Connection::handle() const {
    requireOpen();
    requireNotStopped();
    if (!db_)
        throw DbError(ErrorNumber::Unspecified,
                      QStringLiteral("这项操作只能用于数据库文件，不能用于数据库服务器。"));
    return db_->get();
}

const PgConnection& Connection::server() const {
    requireOpen();
    requireNotStopped();
    if (!server_)
        throw DbError(ErrorNumber::Unspecified, QStringLiteral("这项操作只能用于数据库服务器。"));
    return *server_;
}

void Connection::handOverToThisThread() {
    const std::lock_guard lock(openConnections().mutex); // reopenEveryConnectionTo reads it under this
    openedOn_ = std::this_thread::get_id();
}

void Connection::interrupt(Wait wait) const {
    if (db_) {
        sqlite3_interrupt(db_->get());
        return;
    }
    if (!server_)
        return;
    std::shared_ptr<const PgCancelRequest> request = server_->cancelRequest();
    if (!request)
        return;
    if (wait == Wait::UntilAsked)
        request->send();
    else // not on a pool that others wait for: an unreachable server holds the thread without limit
        std::thread([request = std::move(request)] { request->send(); }).detach();
}

void Connection::stopWhen(std::shared_ptr<const std::atomic<bool>> stop) {
    stop_ = std::move(stop);
    watchStopOnFile();
}

void Connection::watchStopOnFile() {
    if (!db_)
        return;
    if (!stop_) {
        sqlite3_progress_handler(db_->get(), 0, nullptr, nullptr);
        return;
    }
    // Asked every few hundred virtual-machine steps; a true answer interrupts the statement.
    constexpr int StepsBetweenChecks = 200;
    sqlite3_progress_handler(
        db_->get(), StepsBetweenChecks,
        [](void* stop) { return static_cast<const std::atomic<bool>*>(stop)->load() ? 1 : 0; },
        const_cast<std::atomic<bool>*>(stop_.get()));
}

void Connection::requireNotStopped() const {
    if (stop_ && stop_->load())
        throw DbError(ErrorNumber::Unspecified, QStringLiteral("操作已取消。"));
}

void Connection::requireOpen() const {
    if (!isOpen())
        throw DbError(ErrorNumber::ObjectClosed, QStringLiteral("数据库连接已关闭。"));
}

void Connection::attach(Recordset* recordset) {
    recordsets_.push_back(recordset);
}

void Connection::detach(Recordset* recordset) {
    recordsets_.erase(std::remove(recordsets_.begin(), recordsets_.end(), recordset), recordsets_.end());
}

} // namespace quorrin::data
