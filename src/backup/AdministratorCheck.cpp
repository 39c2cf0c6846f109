/*
 * Decides whether a name and password belong to an administrator by reading the matching account
 * rows and verifying the password against their stored hashes. Blank input is refused before the
 * database is opened.
 */
#include "backup/AdministratorCheck.h"

#include "data/Source.h"
#include "kit/database/Database.h"
#include "passwords/PasswordHash.h"

namespace quorrin::app {

using namespace Qt::StringLiterals;

bool isAdministrator(const QString& name, const QString& password) {
    using accounts::PasswordHash::decoyHash;
    using accounts::PasswordHash::verify;
    const QString trimmedName = name.trimmed();
    const QString trimmedPassword = password.trimmed();
    if (trimmedName.isEmpty() || trimmedPassword.isEmpty())
        return false;
    // Its own snapshot, closed on return: nothing of the check stays open on the database.
    const auto accounts = OpenRecordset(data::Source::table(u"管理用户"_s)
                                            .columns({u"用户口令"_s, u"用户权限"_s})
                                            .where(data::Condition::equal(u"用户名称"_s, trimmedName)));
    if (accounts->recordCount() == 0) {
        // The result is dropped; the call is made for the time it takes.
        verify(decoyHash(), trimmedPassword);
        return false;
    }
    // Should several rows share the name, the first whose hash matches decides, whatever privilege
    // later rows hold.
    for (; !accounts->eof(); accounts->moveNext()) {
        if (verify(accounts->value(0).toText(), trimmedPassword))
            return accounts->value(1).toText() == "Administrators"_L1;
    }
    return false;
}

} // namespace quorrin::app
