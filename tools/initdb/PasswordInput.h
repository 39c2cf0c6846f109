#pragma once

#include <QString>

namespace quorrin::tools {

// The new administrator's password, as typed (not yet trimmed). On a terminal it is asked for twice
// without echo and both entries must match (ToolError otherwise); from a pipe or a file it is the
// first line. The password is never shown or written anywhere.
QString readNewPassword(const QString& accountName);

} // namespace quorrin::tools
