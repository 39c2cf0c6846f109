#pragma once

// Opening the connection to a database server that may want a password. libpq first tries what it
// finds on its own (~/.pgpass, the environment); when the server still asks for a password, the user
// is asked for it, and a password the server refuses is asked for again with the server's reason.
// What is typed goes only to the data layer's server password, in memory.

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace quorrin::data {
class Connection;
}

namespace quorrin::app {

// Asks for the password of `server` (a conninfo, which holds none); `refusal`, when not empty, says
// why the last one was not taken. None when the user chose 取消.
using ServerPasswordPrompt =
    std::function<std::optional<QByteArray>(const QString& server, const QString& refusal)>;

// The prompt of the program: the dialog "数据库服务器口令".
ServerPasswordPrompt passwordDialogPrompt(QWidget* parent = nullptr);

enum class SignInResult { Open, Cancelled };

// Opens `connection` (whose connection string names the server `conninfo`), asking through `prompt`
// as long as the server wants a password. Throws data::DbError for every other failure.
SignInResult openOnServer(data::Connection& connection, const QString& conninfo,
                          const ServerPasswordPrompt& prompt);

} // namespace quorrin::app
