#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace quorrin::tools {

bool inputIsTerminal();

// The first administrator's name, as typed (not yet trimmed), asked for on the terminal. None when
// the input has ended.
std::optional<QString> readAdministratorName();

// The new administrator's password, as typed (not yet trimmed). On a terminal it is asked for twice
// without echo and both entries must match (ToolError otherwise); from a pipe or a file it is the
// next line. None when the input has ended. The password is never shown or written anywhere.
std::optional<QString> readNewPassword(const QString& accountName);

// The password of the database server `server` (as data::describeServer names it), asked for once on
// the terminal without echo. None when the input has ended.
std::optional<QByteArray> readServerPassword(const QString& server);

} // namespace quorrin::tools
