#include "login/ServerSignIn.h"

#include "data/Connection.h"
#include "data/DbError.h"
#include "data/ServerPassword.h"
#include "login/ServerPasswordDialog.h"

namespace quorrin::app {

using namespace Qt::StringLiterals;

ServerPasswordPrompt passwordDialogPrompt(QWidget* parent) {
    return [parent](const QString& server, const QString& refusal) -> std::optional<QByteArray> {
        ServerPasswordDialog dialog(server, refusal, parent);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.takePassword();
    };
}

SignInResult openOnServer(data::Connection& connection, const QString& conninfo,
                          const ServerPasswordPrompt& prompt) {
    QString refusal;
    for (;;) {
        try {
            connection.open();
            return SignInResult::Open;
        } catch (const data::DbError& error) {
            if (error.number() == data::ErrorNumber::PasswordRefused)
                refusal = u"服务器没有接受这个口令：%1"_s.arg(error.description());
            else if (error.number() != data::ErrorNumber::PasswordRequired)
                throw;
        }
        data::ServerPassword::clear();
        std::optional<QByteArray> password = prompt(conninfo, refusal);
        if (!password)
            return SignInResult::Cancelled;
        data::ServerPassword::set(*password);
        password->fill('\0');
    }
}

} // namespace quorrin::app
