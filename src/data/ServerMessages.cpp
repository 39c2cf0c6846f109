/*
 * Turns the English error text of a PostgreSQL connection attempt into a Chinese sentence that
 * tells the user what to check. It looks for known fragments in a fixed order and the first match
 * decides, so specific fragments must stand before general ones. Text in another language, or
 * wording not listed, ends at the general sentence.
 */
#include "data/ServerMessages.h"

#include <initializer_list>

namespace quorrin::data {

Q_LOGGING_CATEGORY(serverLog, "quorrin.server")

namespace {

using namespace Qt::StringLiterals;

// The match is case-sensitive, so each fragment must be spelt exactly as in the report.
bool containsAny(const QString& report, std::initializer_list<QLatin1StringView> parts) {
    for (const QLatin1StringView part : parts)
        if (report.contains(part))
            return true;
    return false;
}

// The name in double quotes right after `before`, as in: database "quorrin" does not exist.
QString quotedAfter(const QString& report, QLatin1StringView before) {
    const qsizetype start = report.indexOf(before);
    if (start < 0)
        return QString();
    // For the report database "quorrin" does not exist, the prefix of 10 characters starts at 0,
    // so open is 10, close is 17 and the 7 characters between them are the name. Without a closing
    // quote the result is empty, which callers take as no match.
    const qsizetype open = start + before.size();
    const qsizetype close = report.indexOf(u'"', open);
    return close < 0 ? QString() : report.mid(open, close - open);
}

} // namespace

bool isProtocolViolation(const QString& report) {
    return containsAny(report, {"expected authentication request from server"_L1,
                                "received invalid response to SSL negotiation"_L1,
                                "received invalid response to GSSAPI negotiation"_L1,
                                "unexpected message from server during startup"_L1,
                                "lost synchronization with server"_L1, "insufficient data in"_L1,
                                "unexpected field count in"_L1, "extraneous data in"_L1,
                                "unexpected response from server"_L1, "server sent data"_L1,
                                "protocol error"_L1, "unexpected asyncStatus"_L1});
}

QString connectionRefusalReason(const QString& report) {
    // Tested first: if the answer broke the protocol, the address or port is the likelier cause
    // than anything the later tests name.
    if (isProtocolViolation(report))
        return u"服务器的回答不合 PostgreSQL 的通信协议（格式错误或不是预期的回答）。"
               u"该地址上可能不是 PostgreSQL 服务器，请检查连接字符串中的地址和端口。"_s;
    if (report.contains("server does not support SSL, but SSL was required"_L1))
        return u"连接字符串要求加密连接（sslmode），但服务器不提供加密连接（TLS）。"
               u"请数据库管理员为服务器启用 TLS。"_s;
    if (report.contains("no pg_hba.conf entry"_L1))
        return u"服务器不接受这台工作站以该用户连接该数据库（服务器的访问规则中没有相应的一条）。"
               u"若服务器只接受加密连接，请在连接字符串中设置 sslmode=require；否则请联系数据库管理员。"_s;
    // Must precede the test for "No such file or directory" below, since a certificate file that
    // cannot be opened may be reported with those words too.
    if (containsAny(report, {"certificate"_L1, "SSL error"_L1, "SSL SYSCALL error"_L1}))
        return u"加密连接（TLS）没有建立：服务器的证书无法验证，或本机的证书设置有误"
               u"（sslrootcert、sslcert 等）。请联系数据库管理员。"_s;
    // When neither a database nor a role is named, nothing is returned here and the later tests
    // still get their turn.
    if (report.contains("does not exist"_L1)) {
        if (const QString database = quotedAfter(report, "database \""_L1); !database.isEmpty())
            return u"服务器上没有数据库“%1”。请检查连接字符串中的数据库名（dbname）。"_s.arg(database);
        if (const QString role = quotedAfter(report, "role \""_L1); !role.isEmpty())
            return u"服务器上没有用户“%1”。请检查连接字符串中的用户名（user）。"_s.arg(role);
    }
    // This text contains "authentication failed" as well, so it must be tested before the general
    // case that follows.
    if (report.contains("password authentication failed"_L1))
        return u"服务器拒绝了用户名或密码，请检查后重新输入。"_s;
    if (report.contains("authentication failed"_L1))
        return u"服务器拒绝了这个用户的登录（身份验证没有通过）。请联系数据库管理员。"_s;
    if (containsAny(report, {"permission denied for database"_L1, "not permitted to log in"_L1}))
        return u"服务器不允许这个用户登录或连接该数据库。请联系数据库管理员。"_s;
    if (containsAny(report, {"too many clients"_L1, "remaining connection slots are reserved"_L1}))
        return u"服务器的连接数已满，请稍后重试。"_s;
    if (containsAny(report,
                    {"the database system is starting up"_L1, "the database system is shutting down"_L1,
                     "the database system is in recovery mode"_L1,
                     "the database system is not yet accepting connections"_L1,
                     "the database system is not accepting connections"_L1}))
        return u"服务器正在启动或关闭，暂时不接受连接，请稍后重试。"_s;
    if (report.contains("could not translate host name"_L1))
        return u"找不到连接字符串中的主机名，请检查主机（host）的写法和本机的网络设置。"_s;
    // The client library can add the hint "Is the server running" to such network errors, so they
    // are tested before that fragment.
    if (containsAny(report, {"No route to host"_L1, "Network is unreachable"_L1, "Connection timed out"_L1}))
        return u"网络不通，无法到达服务器。请检查网络连接。"_s;
    if (report.contains("timeout expired"_L1))
        return u"服务器在限定的时间内没有回答。请确认服务器正在运行、网络畅通。"_s;
    if (containsAny(report,
                    {"Is the server running"_L1, "Connection refused"_L1, "No such file or directory"_L1}))
        return u"服务器没有运行，或不在连接字符串所给的地址和端口上接受连接。"
               u"请确认服务器已经启动，地址和端口正确。"_s;
    if (report.contains("server closed the connection unexpectedly"_L1))
        return u"服务器意外关闭了连接，它可能正在重新启动。请稍后重试。"_s;
    // Also reached by an empty report, so the caller always gets a sentence to show.
    return u"服务器拒绝了连接，或无法与之通信。请确认服务器正在运行、连接字符串正确。"_s;
}

} // namespace quorrin::data
