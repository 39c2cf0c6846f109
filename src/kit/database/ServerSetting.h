#pragma once

// Which database the program uses. Without a file "quorrin.conf" in the application folder it is the
// database file under that folder. With one, it is the PostgreSQL server that the file names in its
// one line "server = CONNINFO" (a libpq connection string); "#" begins a comment, and blank lines and
// spaces around "=" do not count. Anything else in the file is refused with a message that names the
// file and the line, so that the program never starts on a guess.

#include <QString>
#include <optional>

namespace quorrin::app {

inline constexpr auto ServerSettingFileName = "quorrin.conf";

// Why libpq's connection string `conninfo` cannot be used, in Chinese: libpq cannot read it, or it
// holds a password, which would then be kept in the clear. None when it can be used.
std::optional<QString> conninfoProblem(const QString& conninfo);

// The server's conninfo named by `text`, the content of the file `fileName` (named in messages).
// Throws data::DbError with a Chinese description naming the file and, where there is one, the line.
QString parseServerSetting(const QString& text, const QString& fileName);

// The conninfo of the server the folder's setting names; none when the folder has no setting file.
// Throws data::DbError when the file cannot be read or is not as described above.
std::optional<QString> readServerSetting(const QString& applicationFolder);

} // namespace quorrin::app
