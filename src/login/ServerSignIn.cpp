/*
 * Alternates between a connection attempt and a password prompt until the connection opens, the
 * user cancels or another error is thrown. The prompt is a callback, so the loop itself depends on
 * no window; passwordDialogPrompt supplies the one that shows ServerPasswordDialog.
 */
#include "login/ServerSignIn.h"

#include "data/DbError.h"
#include "data/Postgres.h"
#include "login/ServerPasswordDialog.h"

namespace quorrin::app {

// The returned prompt keeps the bare parent pointer, so the parent must outlive it.
ServerPasswordPrompt passwordDialogPrompt(QWidget* parent) {
    return [parent](const QString& server, const QString& refusal) -> std::optional<QByteArray> {
        ServerPasswordDialog dialog(server, refusal, parent);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.takePassword();
    };
}

SignInResult signInToServer(const std::function<void()>& connect, const QString& conninfo,
                            const ServerPasswordPrompt& prompt) {
    const QString server = data::describeServer(conninfo);
    for (;;) {
        // Fresh in each round: it stays empty when the server merely wants a password.
        QString refusal;
        try {
            connect();
            return SignInResult::Open;
        } catch (const data::DbError& error) {
            if (error.number() == data::ErrorNumber::PasswordRefused)
                refusal = error.description();
            else if (!error.isPasswordRequired())
                throw;
        }
        // Cleared before asking, so that after a cancel no earlier password is left set.
        data::ServerPassword::clear();
        std::optional<QByteArray> password = prompt(server, refusal);
        if (!password)
            return SignInResult::Cancelled;
        data::ServerPassword::set(*password);
        password->fill('\0');
    }
}

} // namespace quorrin::app
