#pragma once

// The account that a name and its password identify, looked up for one command. The lookup is closed
// when the object goes, so no lookup outlives the command that made it.

#include "data/Connection.h"
#include "data/Recordset.h"

#include <QString>
#include <memory>

namespace quorrin::accounts {

class AccountLookup {
public:
    // Opens, as a keyset cursor on `connection`, the rows of 管理用户 whose 用户名称 equals `name`
    // (the table compares it ignoring letter case) and makes current the one whose stored hash
    // verifies `password` (exactly, letter case included). An unknown name takes as long as a wrong
    // password. Throws data::DbError.
    AccountLookup(std::shared_ptr<data::Connection> connection, const QString& name, const QString& password);

    bool found() const { return found_; }
    // Whether the found account's 用户权限 is exactly "Administrators", letter case included.
    bool isAdministrator() const;

    // Stores the hash of `newPassword` as the found account's 用户口令. Throws data::DbError, or
    // std::runtime_error when hashing runs out of memory.
    void changePassword(const QString& newPassword);
    // Deletes the found account. Throws data::DbError.
    void deleteAccount();

private:
    data::Recordset rows_;
    bool found_ = false;
};

} // namespace quorrin::accounts
