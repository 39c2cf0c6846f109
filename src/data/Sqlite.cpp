/*
 * Runs SQLite through small owning classes and turns its failures into DbError with a sentence for
 * the user. Result codes go through check(), which lets OK, ROW and DONE pass and throws what
 * sqliteError() makes of the others. DatabaseHandle owns the connection, while Statement and
 * Transaction borrow it. A Statement is bound, stepped until step() returns false, and reset
 * before it is bound again. A Transaction rolls back unless commit() succeeded.
 */
#include "data/Sqlite.h"

#include <QRegularExpression>
#include <cerrno>
#include <sqlite3.h>
#include <utility>

namespace quorrin::data {

namespace {

QString fileText(const QString& filePath) {
    return filePath.isEmpty() ? QStringLiteral("数据库文件") : QStringLiteral("数据库文件“%1”").arg(filePath);
}

// "UNIQUE constraint failed: 员工档案.员工编号" names table and column; the schema names each CHECK
// constraint "table.column" so that its message does too.
DbError constraintError(int extended, const QString& message) {
    const int colon = message.indexOf(QLatin1Char(':'));
    const QString subject = colon >= 0 ? message.mid(colon + 1).trimmed() : QString();
    // A key over several columns lists them all, and only the first is named to the user: "t.a,
    // t.b" gives table t and field a. Without a dot the whole text is taken as the field.
    const QString first = subject.section(QLatin1Char(','), 0, 0).trimmed();
    const QString table =
        first.contains(QLatin1Char('.')) ? first.section(QLatin1Char('.'), 0, 0) : QString();
    const QString column = first.contains(QLatin1Char('.')) ? first.section(QLatin1Char('.'), 1) : first;
    const QString where = table.isEmpty() ? QStringLiteral("字段“%1”").arg(column)
                                          : QStringLiteral("表“%1”的字段“%2”").arg(table, column);
    QString text;
    switch (extended) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
        text = QStringLiteral("%1中已有相同的值，不能重复。").arg(where);
        break;
    case SQLITE_CONSTRAINT_NOTNULL:
    case SQLITE_CONSTRAINT_CHECK:
        text = QStringLiteral("%1不能为空。").arg(where);
        break;
    // Other rules, such as foreign keys, need not name a column, so SQLite's own message is shown
    // instead of `where`.
    default:
        text = QStringLiteral("数据不符合表的规则：%1").arg(message);
        break;
    }
    return DbError(ErrorNumber::ConstraintViolation, text);
}

} // namespace

// Without a handle the text comes from rc alone. With one, the message and codes describe its
// latest failed call, so this must run before anything else uses the connection.
DbError sqliteError(sqlite3* db, int rc, const QString& filePath) {
    const int extended = db ? sqlite3_extended_errcode(db) : rc;
    const QString message =
        db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    const QString file = fileText(filePath);
    // The system's own reason tells a full disk or a read-only medium apart from other I/O failures,
    // which SQLite reports alike (e.g. when the first connection cannot create its shared-memory file).
    const int systemError = db ? sqlite3_system_errno(db) : 0;
    // The low byte is the primary code; extended codes add detail above it: SQLITE_IOERR_WRITE is
    // 778, and 778 & 0xff is 10, SQLITE_IOERR. A failed open is reclassified only for a full disk;
    // with EACCES it stays SQLITE_CANTOPEN.
    if (((rc & 0xff) == SQLITE_IOERR || (rc & 0xff) == SQLITE_CANTOPEN) && systemError == ENOSPC)
        rc = SQLITE_FULL;
    else if ((rc & 0xff) == SQLITE_IOERR &&
             (systemError == EROFS || systemError == EACCES || systemError == EPERM))
        rc = SQLITE_READONLY;
    switch (rc & 0xff) {
    case SQLITE_CONSTRAINT:
        return constraintError(extended, message);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return DbError(
            ErrorNumber::DatabaseLocked,
            QStringLiteral("%1正被其他程序或窗口锁定，等待超时，操作未完成。请稍后重试。").arg(file));
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return DbError(ErrorNumber::AccessDenied,
                       QStringLiteral("%1或其所在文件夹是只读的，无法保存更改。").arg(file));
    case SQLITE_FULL:
        return DbError(ErrorNumber::DiskFull,
                       QStringLiteral("磁盘空间已满，无法写入%1，操作未完成。").arg(file));
    case SQLITE_IOERR:
        return DbError(ErrorNumber::Unspecified, QStringLiteral("读写%1时发生错误，操作未完成。").arg(file));
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return DbError(ErrorNumber::NotADatabase,
                       QStringLiteral("%1不是有效的数据库文件，或已损坏。").arg(file));
    case SQLITE_CANTOPEN:
        return DbError(ErrorNumber::FileNotFound, QStringLiteral("无法打开%1。").arg(file));
    case SQLITE_ERROR:
        // SQLITE_ERROR covers many kinds of bad statement, so only SQLite's message tells them
        // apart. The name is what follows the first colon.
        if (message.startsWith(QLatin1String("no such table")))
            return DbError(ErrorNumber::NoSuchTable,
                           QStringLiteral("%1中找不到表“%2”。")
                               .arg(file, message.section(QLatin1Char(':'), 1).trimmed()));
        if (message.startsWith(QLatin1String("no such column")))
            return DbError(
                ErrorNumber::NoSuchField,
                QStringLiteral("找不到字段“%1”。").arg(message.section(QLatin1Char(':'), 1).trimmed()));
        return DbError(ErrorNumber::BadStatement, QStringLiteral("数据库无法执行该查询：%1").arg(message));
    default:
        return DbError(ErrorNumber::Unspecified,
                       QStringLiteral("数据库操作失败（%1）：%2").arg(file, message));
    }
}

void throwSqliteError(sqlite3* db, int rc, const QString& filePath) {
    throw sqliteError(db, rc, filePath);
}

// Hands the code back so that step() can tell a row from the end.
int check(sqlite3* db, int rc, const QString& filePath) {
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE)
        throwSqliteError(db, rc, filePath);
    return rc;
}

DatabaseHandle::DatabaseHandle(const QString& path, int flags, const QByteArray& vfsName) : path_(path) {
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db_, flags,
                                   vfsName.isEmpty() ? nullptr : vfsName.constData());
    if (rc != SQLITE_OK) {
        // SQLite hands out a handle even when the open fails; it holds the reason.
        const DbError error = sqliteError(db_, rc, path_);
        // The error is built before this, since its message belongs to the handle. A constructor
        // that throws gets no destructor call, so the handle must be closed here.
        sqlite3_close_v2(db_);
        throw error;
    }
    // From here on calls return extended codes, which is why sqliteError masks rc before
    // comparing.
    sqlite3_extended_result_codes(db_, 1);
    setBusyTimeout(DefaultBusyTimeoutMs);
}

// The source is left with a null handle, so the connection is closed once; sqlite3_close_v2
// accepts null.
DatabaseHandle::DatabaseHandle(DatabaseHandle&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), path_(std::move(other.path_)) {}

DatabaseHandle& DatabaseHandle::operator=(DatabaseHandle&& other) noexcept {
    if (this != &other) {
        sqlite3_close_v2(db_);
        db_ = std::exchange(other.db_, nullptr);
        path_ = std::move(other.path_);
    }
    return *this;
}

DatabaseHandle::~DatabaseHandle() {
    sqlite3_close_v2(db_);
}

void DatabaseHandle::setBusyTimeout(int milliseconds) {
    sqlite3_busy_timeout(db_, milliseconds);
}

// Unlike the destructor's sqlite3_close_v2, sqlite3_close refuses while statements are
// unfinalized. That throws and leaves db_ set, so closing can be tried again. A second close after
// success does nothing.
void DatabaseHandle::close() {
    if (!db_)
        return;
    check(db_, sqlite3_close(db_), path_);
    db_ = nullptr;
}

bool passesQuickCheck(sqlite3* db, const QString& filePath) {
    Statement check(db, QStringLiteral("PRAGMA quick_check(1)"), filePath);
    return check.step() && check.columnText(0) == QLatin1String("ok");
}

Statement::Statement(sqlite3* db, const QString& sql, const QString& filePath)
    : db_(db), filePath_(filePath) {
    const QByteArray utf8 = sql.toUtf8();
    const char* tail = nullptr;
    check(
        db_,
        sqlite3_prepare_v3(db_, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &stmt_, &tail),
        filePath_);
    // SQLite reports success with no statement for a text that holds only white space or comments.
    if (!stmt_)
        throw DbError(ErrorNumber::BadStatement, QStringLiteral("查询语句是空的。"));
    // One statement per text: a second one after a semicolon is never run.
    const QByteArray rest = QByteArray(tail).trimmed();
    // `tail` points into utf8 just behind the first statement. "SELECT 1;" leaves nothing and
    // "SELECT 1;;" leaves ";", both accepted; anything more, even a comment, is refused.
    if (!rest.isEmpty() && rest != ";") {
        // Finalized here because the destructor does not run when the constructor throws.
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        throw DbError(ErrorNumber::BadStatement, QStringLiteral("查询文本只能包含一条语句。"));
    }
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

// Indexes start at 1, as in ?1. The UTF-8 bytes live only until their case ends, so
// SQLITE_TRANSIENT makes SQLite take a copy. Dates are stored as DateText writes them.
void Statement::bind(int index, const Value& value) {
    int rc = SQLITE_OK;
    switch (value.type()) {
    case ValueType::Null:
        rc = sqlite3_bind_null(stmt_, index);
        break;
    case ValueType::Integer:
        rc = sqlite3_bind_int64(stmt_, index, value.toInteger());
        break;
    case ValueType::Double:
        rc = sqlite3_bind_double(stmt_, index, value.toDouble());
        break;
    case ValueType::Text: {
        const QByteArray utf8 = value.toText().toUtf8();
        rc = sqlite3_bind_text64(stmt_, index, utf8.constData(), sqlite3_uint64(utf8.size()),
                                 SQLITE_TRANSIENT, SQLITE_UTF8);
        break;
    }
    case ValueType::DateTime: {
        const QByteArray utf8 = DateText::format(value.toDateTime()).toUtf8();
        rc = sqlite3_bind_text64(stmt_, index, utf8.constData(), sqlite3_uint64(utf8.size()),
                                 SQLITE_TRANSIENT, SQLITE_UTF8);
        break;
    }
    }
    check(db_, rc, filePath_);
}

void Statement::bindInt64(int index, std::int64_t value) {
    check(db_, sqlite3_bind_int64(stmt_, index, value), filePath_);
}

// True means a row is ready for the column functions; false means the statement has finished.
bool Statement::step() {
    return check(db_, sqlite3_step(stmt_), filePath_) == SQLITE_ROW;
}

// sqlite3_reset repeats the error of the last step, which step() has already thrown, so its result
// is ignored. Clearing the bindings makes a parameter left unbound next time null instead of its
// former value.
void Statement::reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

// Steps to the end, dropping any rows, so that the statement takes its full effect.
void Statement::run() {
    while (step()) {
    }
}

int Statement::columnCount() const {
    return sqlite3_column_count(stmt_);
}

QString Statement::columnName(int column) const {
    return QString::fromUtf8(sqlite3_column_name(stmt_, column));
}

// Goes by the type in the table's definition, so "datetime" counts as well. An expression such as
// max(d) has no declared type and gives false.
bool Statement::columnIsDate(int column) const {
    const char* declared = sqlite3_column_decltype(stmt_, column);
    return declared && QByteArray(declared).toUpper().contains("DATE");
}

std::int64_t Statement::columnInt64(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

QString Statement::columnText(int column) const {
    // The text first, then its length: asking for the text may convert the value and change it.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(stmt_, column));
}

bool Statement::isReadOnly() const {
    return sqlite3_stmt_readonly(stmt_) != 0;
}

// IMMEDIATE takes the write lock at once, so waiting for another writer happens here and not
// halfway through the changes. If it throws, no transaction was begun and the destructor does not
// run.
Transaction::Transaction(sqlite3* db, const QString& filePath) : db_(db), filePath_(filePath) {
    execute(db_, "BEGIN IMMEDIATE", filePath_);
}

Transaction::~Transaction() {
    // The result is ignored because a destructor must not throw, and SQLite may already have
    // rolled back by itself after a serious error.
    if (!done_)
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit() {
    execute(db_, "COMMIT", filePath_);
    // Set only once COMMIT has succeeded: after a failed one the destructor still rolls back.
    done_ = true;
}

// Unlike Statement, runs every statement in the text and drops any rows. Nothing can be bound, so
// values must not be pasted in.
void execute(sqlite3* db, const char* sql, const QString& filePath) {
    check(db, sqlite3_exec(db, sql, nullptr, nullptr, nullptr), filePath);
}

// An inner quote is doubled, or it would end the name early: a"b becomes "a""b". PostgreSQL
// follows the same rule, so the server's statements use this too.
QString quoteIdentifier(const QString& name) {
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace quorrin::data
