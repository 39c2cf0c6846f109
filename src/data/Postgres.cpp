#include "data/Postgres.h"

#include "data/Schema.h"
#include "data/ServerMessages.h"

#include <cstring>
#include <libpq-fe.h>
#include <mutex>
#include <string>
#include <utility>

namespace quorrin::data {

namespace {

// The password lives in one buffer that is overwritten before it is given up.
class Secret {
public:
    ~Secret() { wipe(text_); }

    void set(const QByteArray& password) {
        const std::lock_guard lock(mutex_);
        wipe(text_);
        text_.assign(password.constData(), std::size_t(password.size()));
    }
    void clear() {
        const std::lock_guard lock(mutex_);
        wipe(text_);
    }
    bool isSet() const {
        const std::lock_guard lock(mutex_);
        return !text_.empty();
    }
    // A copy for one connection attempt; the caller wipes it.
    std::string copy() const {
        const std::lock_guard lock(mutex_);
        return text_;
    }

    static void wipe(std::string& text) {
        if (!text.empty())
            explicit_bzero(text.data(), text.size());
        text.clear();
        text.shrink_to_fit();
    }

private:
    mutable std::mutex mutex_;
    std::string text_;
};

Secret& secret() {
    static Secret password;
    return password;
}

QString serverText(const QString& server) {
    return QStringLiteral("数据库服务器“%1”").arg(server);
}

QString fieldOf(const pg_result* result, int field) {
    const char* text = result ? PQresultErrorField(result, field) : nullptr;
    return text ? QString::fromUtf8(text) : QString();
}

// The name between the first pair of double quotes of a server message, or the whole message.
QString quotedName(const QString& message) {
    const qsizetype open = message.indexOf(QLatin1Char('"'));
    const qsizetype close = open < 0 ? -1 : message.indexOf(QLatin1Char('"'), open + 1);
    return close < 0 ? message : message.mid(open + 1, close - open - 1);
}

// The schema names every rule "table.column" (a unique rule "table.column.key"), so that a refusal
// names both, as the file's engine does.
DbError constraintError(const pg_result* result, const QString& state, const QString& message) {
    const QString constraint = fieldOf(result, PG_DIAG_CONSTRAINT_NAME);
    QString table = fieldOf(result, PG_DIAG_TABLE_NAME);
    QString column = fieldOf(result, PG_DIAG_COLUMN_NAME);
    if (column.isEmpty() && constraint.contains(QLatin1Char('.'))) {
        table = constraint.section(QLatin1Char('.'), 0, 0);
        column = constraint.section(QLatin1Char('.'), 1, 1);
    }
    const QString where = table.isEmpty() ? QStringLiteral("字段“%1”").arg(column)
                                          : QStringLiteral("表“%1”的字段“%2”").arg(table, column);
    QString text;
    if (column.isEmpty())
        text = QStringLiteral("数据不符合表的规则：%1").arg(message);
    else if (state == QLatin1String("23505"))
        text = QStringLiteral("%1中已有相同的值，不能重复。").arg(where);
    else if (state == QLatin1String("23502") || state == QLatin1String("23514"))
        text = QStringLiteral("%1不能为空。").arg(where);
    else
        text = QStringLiteral("数据不符合表的规则：%1").arg(message);
    return DbError(ErrorNumber::ConstraintViolation, text);
}

// libpq's own report of a failure (the result's, or the connection's when there is no result); empty
// when the failure is the server's, which gives its state.
QString libpqReport(const pg_result* result, const pg_conn* conn) {
    if (!fieldOf(result, PG_DIAG_SQLSTATE).isEmpty())
        return QString();
    return QString::fromUtf8(result ? PQresultErrorMessage(result) : (conn ? PQerrorMessage(conn) : ""))
        .trimmed();
}

DbError connectionLost(const QString& server) {
    return DbError(
        ErrorNumber::ServerUnavailable,
        QStringLiteral("与%1的连接已断开，操作未完成。请确认服务器正在运行后重试。").arg(serverText(server)));
}

// A reply that broke the protocol closes the connection as a loss does, but says what it was: a
// server (or something posing as one) that answered wrongly, not one that went away.
DbError protocolViolation(const QString& server) {
    return DbError(
        ErrorNumber::ServerUnavailable,
        QStringLiteral("%1的回答不合 PostgreSQL 的通信协议（格式错误或不是预期的回答），操作未完成。"
                       "请重试；若一再发生，请联系数据库管理员。")
            .arg(serverText(server)));
}

DbError connectError(const PGconn* conn, const QString& server) {
    if (!conn)
        return DbError(ErrorNumber::Unspecified,
                       QStringLiteral("内存不足，无法连接%1。").arg(serverText(server)));
    if (PQconnectionNeedsPassword(conn))
        return DbError(ErrorNumber::PasswordRequired,
                       QStringLiteral("%1要求输入密码才能连接。").arg(serverText(server)));
    const QString report = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    qCWarning(serverLog).noquote() << "cannot connect to" << server << ":" << report;
    if (PQconnectionUsedPassword(conn) && report.contains(QLatin1String("authentication failed")))
        return DbError(ErrorNumber::PasswordRefused,
                       QStringLiteral("%1拒绝了用户名或密码，请检查后重新输入。").arg(serverText(server)));
    return DbError(ErrorNumber::ServerUnavailable,
                   QStringLiteral("无法连接%1：%2").arg(serverText(server), connectionRefusalReason(report)));
}

} // namespace

namespace ServerPassword {
void set(const QByteArray& password) {
    secret().set(password);
}
void clear() {
    secret().clear();
}
bool isSet() {
    return secret().isSet();
}
} // namespace ServerPassword

QString describeServer(const QString& conninfo) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(conninfo.toUtf8().constData(), &error);
    PQfreemem(error); // its text may quote the string, password included
    if (!options)
        return QStringLiteral("（连接字符串无效）");
    QString host, port, dbname, user;
    for (const PQconninfoOption* option = options; option->keyword; ++option) {
        if (!option->val || !*option->val)
            continue;
        const QString value = QString::fromUtf8(option->val);
        if (!std::strcmp(option->keyword, "host") ||
            (!std::strcmp(option->keyword, "hostaddr") && host.isEmpty()))
            host = value;
        else if (!std::strcmp(option->keyword, "port"))
            port = value;
        else if (!std::strcmp(option->keyword, "dbname"))
            dbname = value;
        else if (!std::strcmp(option->keyword, "user"))
            user = value;
    }
    PQconninfoFree(options);
    QString text = host.isEmpty() ? QStringLiteral("localhost") : host;
    if (!port.isEmpty())
        text += QLatin1Char(':') + port;
    if (!dbname.isEmpty())
        text += QLatin1Char('/') + dbname;
    if (!user.isEmpty())
        text = user + QLatin1Char('@') + text;
    return text;
}

QString withServerPlaceholders(const QString& sql) {
    QString result;
    result.reserve(sql.size());
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('?') && i + 1 < sql.size() && sql.at(i + 1).isDigit()) {
            result += QLatin1Char('$');
            continue;
        }
        result += c;
    }
    return result;
}

PgResult::PgResult(PgResult&& other) noexcept : result_(std::exchange(other.result_, nullptr)) {}

PgResult& PgResult::operator=(PgResult&& other) noexcept {
    if (this != &other) {
        PQclear(result_);
        result_ = std::exchange(other.result_, nullptr);
    }
    return *this;
}

PgResult::~PgResult() {
    PQclear(result_);
}

int PgResult::rowCount() const {
    return PQntuples(result_);
}

int PgResult::columnCount() const {
    return PQnfields(result_);
}

QString PgResult::columnName(int column) const {
    return QString::fromUtf8(PQfname(result_, column));
}

unsigned int PgResult::columnType(int column) const {
    return PQftype(result_, column);
}

bool PgResult::isNull(int row, int column) const {
    return PQgetisnull(result_, row, column) != 0;
}

QString PgResult::text(int row, int column) const {
    return QString::fromUtf8(PQgetvalue(result_, row, column), PQgetlength(result_, row, column));
}

std::string_view PgResult::bytes(int row, int column) const {
    return {PQgetvalue(result_, row, column), std::size_t(PQgetlength(result_, row, column))};
}

std::int64_t PgResult::int64(int row, int column) const {
    return std::strtoll(PQgetvalue(result_, row, column), nullptr, 10);
}

std::int64_t PgResult::affectedRows() const {
    return std::strtoll(PQcmdTuples(result_), nullptr, 10);
}

PgConnection::PgConnection(const QString& conninfo, int lockTimeoutMs) : server_(describeServer(conninfo)) {
    const QByteArray info = conninfo.toUtf8();
    char* parseError = nullptr;
    PQconninfoOption* parsed = PQconninfoParse(info.constData(), &parseError);
    PQfreemem(parseError);
    if (!parsed)
        throw DbError(ErrorNumber::Unspecified,
                      QStringLiteral("数据库服务器的连接字符串无效，请检查其写法（键 = 值，以空格分隔）。"));
    PQconninfoFree(parsed);

    std::string password = secret().copy();
    // The connection string first, so that what we set after it holds; a timeout it names wins over
    // ours. The session's settings travel with the connection request and hold after a reconnection:
    // dates in ISO form, the server's notices kept to warnings, a bounded wait for a row lock.
    const QByteArray session = "-c DateStyle=ISO,YMD -c client_min_messages=warning -c lock_timeout=" +
                               QByteArray::number(lockTimeoutMs);
    const char* keywords[] = {"connect_timeout",
                              "dbname",
                              "client_encoding",
                              "options",
                              "fallback_application_name",
                              password.empty() ? nullptr : "password",
                              nullptr};
    const char* values[] = {"10",      info.constData(), "UTF8", session.constData(),
                            "quorrin", password.c_str(), nullptr};
    conn_ = PQconnectdbParams(keywords, values, 1);
    Secret::wipe(password);
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
        const DbError error = connectError(conn_, server_);
        PQfinish(conn_);
        conn_ = nullptr;
        throw error;
    }
    cancel_->renew(conn_);
}

PgConnection::PgConnection(PgConnection&& other) noexcept
    : conn_(std::exchange(other.conn_, nullptr)), server_(std::move(other.server_)),
      cancel_(std::move(other.cancel_)) {}

PgConnection& PgConnection::operator=(PgConnection&& other) noexcept {
    if (this != &other) {
        PQfinish(conn_);
        conn_ = std::exchange(other.conn_, nullptr);
        server_ = std::move(other.server_);
        cancel_ = std::move(other.cancel_);
    }
    return *this;
}

PgConnection::~PgConnection() {
    PQfinish(conn_);
}

bool PgConnection::isConnected() const {
    return conn_ && PQstatus(conn_) == CONNECTION_OK;
}

int PgConnection::backendPid() const {
    return PQbackendPID(conn_);
}

void PgCancelRequest::renew(pg_conn* connection) {
    std::shared_ptr<pg_cancel> request(PQgetCancel(connection), &PQfreeCancel);
    const std::lock_guard lock(mutex_);
    request_ = std::move(request);
}

void PgCancelRequest::send() const {
    std::shared_ptr<pg_cancel> request;
    {
        // Not held while sending: a reconnect must not wait for a server that does not answer.
        const std::lock_guard lock(mutex_);
        request = request_;
    }
    if (!request)
        return;
    char error[256];
    PQcancel(request.get(), error, int(sizeof error)); // nothing runs, or it ends anyway: nothing to report
}

void PgConnection::reconnectIfLost() const {
    if (PQstatus(conn_) == CONNECTION_OK)
        return;
    // Inside a transaction the statements before the loss went with it: only its owner can start over.
    if (inTransaction_)
        throw connectionLost(server_);
    reconnect();
}

void PgConnection::reconnect() const {
    PQreset(conn_);
    if (PQstatus(conn_) != CONNECTION_OK)
        throw connectError(conn_, server_);
    cancel_->renew(conn_);
    ++generation_;
}

void PgConnection::throwFailure(const pg_result* result) const {
    throw postgresError(result, conn_, server_);
}

namespace {
// The values as the server's parameters: texts in UTF-8, a null pointer for null.
class BoundTexts {
public:
    explicit BoundTexts(const std::vector<Value>& parameters) {
        texts_.reserve(parameters.size());
        pointers_.reserve(parameters.size());
        for (const Value& value : parameters) {
            switch (value.type()) {
            case ValueType::Null:
                texts_.emplace_back();
                pointers_.push_back(nullptr);
                continue;
            case ValueType::Integer:
                texts_.push_back(QByteArray::number(qlonglong(value.toInteger())));
                break;
            case ValueType::Double:
                texts_.push_back(QByteArray::number(value.toDouble(), 'g', 17));
                break;
            case ValueType::Text:
            case ValueType::DateTime:
                texts_.push_back(value.toText().toUtf8());
                break;
            }
            pointers_.push_back(texts_.back().constData());
        }
    }
    int count() const { return int(pointers_.size()); }
    const char* const* values() const { return pointers_.data(); }

private:
    std::vector<QByteArray> texts_;
    std::vector<const char*> pointers_;
};
} // namespace

PgResult PgConnection::checked(pg_result* raw) const {
    PgResult result(raw);
    const ExecStatusType status = raw ? PQresultStatus(raw) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throwFailure(raw);
    return result;
}

PgResult PgConnection::execute(const QString& sql, const std::vector<Value>& parameters) const {
    reconnectIfLost();
    const BoundTexts bound(parameters);
    return checked(PQexecParams(conn_, sql.toUtf8().constData(), bound.count(), nullptr, bound.values(),
                                nullptr, nullptr, 0));
}

PgResult PgConnection::read(const QString& sql, const std::vector<Value>& parameters) const {
    const QByteArray text = sql.toUtf8();
    const BoundTexts bound(parameters);
    return sendRead([&] {
        return PQexecParams(conn_, text.constData(), bound.count(), nullptr, bound.values(), nullptr, nullptr,
                            0);
    });
}

PgResult PgConnection::sendRead(const std::function<pg_result*()>& send) const {
    reconnectIfLost();
    pg_result* result = send();
    // Once only: a server that drops the new connection too is out of reach for now, and that is said.
    // A reply that broke the protocol closes the connection as well, but asking again would not mend it.
    if (!inTransaction_ && PQstatus(conn_) == CONNECTION_BAD &&
        !isProtocolViolation(libpqReport(result, conn_))) {
        qCInfo(serverLog).noquote() << "connection to" << server_ << "lost under a read; reading again";
        PQclear(result);
        reconnect();
        result = send();
    }
    return checked(result);
}

void PgConnection::executeScript(const QByteArray& sql) const {
    reconnectIfLost();
    // PQexec returns the last statement's result; it stops at the first that fails.
    const PgResult result(PQexec(conn_, sql.constData()));
    const ExecStatusType status = result.get() ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throwFailure(result.get());
}

DbError postgresError(const pg_result* result, const pg_conn* conn, const QString& server) {
    const QString state = fieldOf(result, PG_DIAG_SQLSTATE);
    // A report of libpq's own (no state from the server) may tell of a reply that broke the protocol.
    if (state.isEmpty()) {
        const QString report = libpqReport(result, conn);
        if (!report.isEmpty())
            qCWarning(serverLog).noquote() << "statement failed on" << server << ":" << report;
        if (isProtocolViolation(report))
            return protocolViolation(server);
    }
    if (!result || (conn && PQstatus(conn) == CONNECTION_BAD))
        return connectionLost(server);
    QString message = fieldOf(result, PG_DIAG_MESSAGE_PRIMARY);
    if (message.isEmpty())
        message = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
    const QString where = serverText(server);
    const QString stateClass = state.left(2);
    if (stateClass == QLatin1String("23"))
        return constraintError(result, state, message);
    if (stateClass == QLatin1String("08") || state.startsWith(QLatin1String("57P")))
        return connectionLost(server);
    if (state == QLatin1String("55P03") || state == QLatin1String("40P01") || state == QLatin1String("40001"))
        return DbError(ErrorNumber::DatabaseLocked,
                       QStringLiteral("%1上的数据正被其他用户或窗口锁定，等待超时，操作未完成。请稍后重试。")
                           .arg(where));
    if (state == QLatin1String("42P01"))
        return DbError(ErrorNumber::NoSuchTable,
                       QStringLiteral("%1中找不到表“%2”。").arg(where, quotedName(message)));
    if (state == QLatin1String("42703"))
        return DbError(ErrorNumber::NoSuchField, QStringLiteral("找不到字段“%1”。").arg(quotedName(message)));
    if (state == QLatin1String("42501") || state == QLatin1String("25006"))
        return DbError(ErrorNumber::AccessDenied,
                       QStringLiteral("没有权限修改%1上的数据，操作未完成：%2").arg(where, message));
    if (state == QLatin1String("53100"))
        return DbError(ErrorNumber::DiskFull, QStringLiteral("%1的磁盘空间已满，操作未完成。").arg(where));
    if (state == QLatin1String("22P02") || state == QLatin1String("22007") || state == QLatin1String("22008"))
        return DbError(ErrorNumber::TypeMismatch, QStringLiteral("值的类型与字段不符：%1").arg(message));
    if (stateClass == QLatin1String("42"))
        return DbError(ErrorNumber::BadStatement, QStringLiteral("数据库无法执行该查询：%1").arg(message));
    return DbError(ErrorNumber::Unspecified, QStringLiteral("%1操作失败：%2").arg(where, message));
}

PgPrepared::PgPrepared(const PgConnection& connection, QString sql)
    : connection_(connection), sql_(std::move(sql)),
      name_("quorrin_" + QByteArray::number(++connection.prepared_)) {}

PgPrepared::~PgPrepared() {
    if (generation_ == connection_.generation() && connection_.isConnected())
        PQclear(PQexec(connection_.get(), ("DEALLOCATE " + name_).constData()));
}

PgResult PgPrepared::read(const std::vector<Value>& parameters) const {
    const BoundTexts bound(parameters);
    return connection_.sendRead([&]() -> pg_result* {
        // Prepared on each new connection; a preparation that fails is the result to report.
        if (generation_ != connection_.generation()) {
            pg_result* prepared =
                PQprepare(connection_.get(), name_.constData(), sql_.toUtf8().constData(), 0, nullptr);
            if (PQresultStatus(prepared) != PGRES_COMMAND_OK)
                return prepared;
            PQclear(prepared);
            generation_ = connection_.generation();
        }
        return PQexecPrepared(connection_.get(), name_.constData(), bound.count(), bound.values(), nullptr,
                              nullptr, 0);
    });
}

ChangeNotices::ChangeNotices(const PgConnection& connection) : connection_(connection) {
    listen();
}

void ChangeNotices::listen() {
    connection_.executeScript(QByteArrayLiteral("LISTEN ") + Schema::ChangeChannel);
}

std::int64_t ChangeNotices::count() {
    PGconn* conn = connection_.get();
    // A round trip, not only a look at what has arrived: the server hands a listener the announcements
    // pending when it answers, so a commit that another connection has just finished counts now
    // rather than at some later look.
    const PgResult answer(PQexec(conn, ""));
    if (PQstatus(conn) != CONNECTION_OK) {
        listen(); // connects again first
        ++count_;
    }
    while (PGnotify* notice = PQnotifies(conn)) {
        ++count_;
        PQfreemem(notice);
    }
    return count_;
}

PgTransaction::PgTransaction(const PgConnection& connection, Access access) : connection_(connection) {
    if (access == Access::ReadOnly)
        connection_.sendRead([&] { return PQexec(connection_.get(), "BEGIN READ ONLY"); });
    else
        connection_.executeScript("BEGIN");
    connection_.inTransaction_ = true;
}

PgTransaction::~PgTransaction() {
    if (done_ || !connection_.get())
        return;
    connection_.inTransaction_ = false;
    PQclear(PQexec(connection_.get(), "ROLLBACK"));
}

void PgTransaction::commit() {
    done_ = true;
    connection_.inTransaction_ = false;
    // A COMMIT that meets an aborted transaction answers ROLLBACK: nothing was written.
    const PgResult result(PQexec(connection_.get(), "COMMIT"));
    const char* tag = result.get() ? PQcmdStatus(result.get()) : "";
    if (PQresultStatus(result.get()) != PGRES_COMMAND_OK || std::strcmp(tag, "COMMIT") != 0)
        connection_.throwFailure(result.get());
}

} // namespace quorrin::data
