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

namespace quorrin::app {

// Asks for the password of `server` (as data::describeServer names it); `refusal`, when not empty, says
// why the last one was not taken. None when the user chose 取消.
using ServerPasswordPrompt =
    std::function<std::optional<QByteArray>(const QString& server, const QString& refusal)>;

// The prompt of the program: the dialog "数据库服务器口令".
ServerPasswordPrompt passwordDialogPrompt(QWidget* parent = nullptr);

enum class SignInResult { Open, Cancelled };

// Runs `connect` (which connects to the server `conninfo` with the data layer's server password), and
// asks through `prompt`, and connects again, as long as the server wants a password or refuses the one
// given. Throws data::DbError for every other failure.
SignInResult signInToServer(const std::function<void()>& connect, const QString& conninfo,
                            const ServerPasswordPrompt& prompt);

} // namespace quorrin::app
