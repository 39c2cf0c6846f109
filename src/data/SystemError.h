#pragma once

#include <QString>

namespace quorrin::data {

// The system's reason for a failed file operation (an errno value), as a short Chinese phrase for
// the program's messages, e.g. "没有访问权限". The C library's own texts are English.
QString systemErrorText(int errorNumber);

} // namespace quorrin::data
