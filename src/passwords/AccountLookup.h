#pragma once

// The account that a name and its password identify, looked up on DbConn for one command. The lookup
// is closed when the object goes, so no lookup outlives the command that made it.

#include "data/Recordset.h"

#include <QString>

namespace quorrin::accounts {

class AccountLookup {
public:
    // Opens the rows of 管理用户 whose 用户名称 equals `name` (the table compares it ignoring letter
    // case) and makes current the one whose stored hash verifies `password` (exactly, letter case
    // included). Throws data::DbError.
    AccountLookup(const QString& name, const QString& password);

    bool found() const { return found_; }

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
