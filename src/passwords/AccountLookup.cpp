/*
 * Selects accounts by name in the query, tests the password in code, and leaves the cursor on the
 * row that fits. The later calls act on that current row, so changePassword() and deleteAccount()
 * may be called only when found() is true.
 */
#include "passwords/AccountLookup.h"

#include "data/Source.h"
#include "passwords/PasswordHash.h"

#include <utility>

namespace quorrin::accounts {

using namespace Qt::StringLiterals;

namespace {
const QString kTable = u"管理用户"_s;
const QString kName = u"用户名称"_s;
const QString kPassword = u"用户口令"_s;
const QString kPrivilege = u"用户权限"_s;
} // namespace

AccountLookup::AccountLookup(std::shared_ptr<data::Connection> connection, const QString& name,
                             const QString& password) {
    // The password is never part of the query: only its stored hash can tell whether it is right.
    rows_.setCursorLocation(data::CursorLocation::Server);
    rows_.open(data::Source::table(kTable)
                   .columns({kName, kPassword, kPrivilege})
                   .where(data::Condition::equal(kName, name)),
               std::move(connection), data::CursorType::Keyset, data::LockType::Pessimistic);
    if (rows_.recordCount() == 0) {
        PasswordHash::verify(PasswordHash::decoyHash(), password); // an unknown name takes as long
        return;
    }
    // Several rows may match the name; the early return keeps the cursor on the one that verifies.
    // If none does, the loop ends at eof with found_ still false.
    for (; !rows_.eof(); rows_.moveNext()) {
        if (PasswordHash::verify(rows_.value(kPassword).toText(), password)) {
            found_ = true;
            return;
        }
    }
}

// found_ is tested first, so no value is read when there is no current row.
bool AccountLookup::isAdministrator() const {
    return found_ && rows_.value(kPrivilege).toText() == QLatin1String("Administrators");
}

void AccountLookup::changePassword(const QString& newPassword) {
    rows_.setValue(kPassword, PasswordHash::hash(newPassword));
    rows_.update();
}

void AccountLookup::deleteAccount() {
    rows_.deleteCurrent();
}

} // namespace quorrin::accounts
