#pragma once

// What libpq's own report of a failure means, in Chinese. libpq writes its reports in English (or in
// the workstation's language where it has a translation, and then with the server's words inside):
// they are read here to tell the common cases apart and never shown to the user.

#include <QLoggingCategory>
#include <QString>

namespace quorrin::data {

// Where libpq's reports go, as written, for whoever looks into a failure. Never with a password:
// libpq does not quote one.
Q_DECLARE_LOGGING_CATEGORY(serverLog)

// Why a connection could not be made, as a sentence to put after "无法连接数据库服务器“…”：":
// the server not running, the database or user missing, the password or the workstation refused, TLS
// required by one side and not offered by the other, a reply that is not PostgreSQL's, and so on;
// a general sentence for a report not recognised.
QString connectionRefusalReason(const QString& libpqReport);

// Whether the report says the server's reply broke the protocol: a malformed message, or one that
// does not belong where it came.
bool isProtocolViolation(const QString& libpqReport);

} // namespace quorrin::data
