/*
 * Tests AccountLookup on a test database: an object made with a name and a password tells whether
 * they fit an account, and changes or deletes just that account. The fixture stores three accounts
 * through db, while the lookups work on a connection of their own, so what they write is read back
 * from outside. One parameterised test covers the finding; the others cover the writes and the
 * release of the connection.
 */
#include "passwords/AccountLookup.h"

#include "TestDatabase.h"
#include "data/Connection.h"
#include "passwords/PasswordHash.h"

#include <gtest/gtest.h>
#include <memory>
#include <tuple>

using namespace Qt::StringLiterals;
using quorrin::accounts::AccountLookup;
using quorrin::data::Connection;
using quorrin::test::TestDatabase;
namespace PasswordHash = quorrin::accounts::PasswordHash;

namespace {

class AccountLookupTest : public ::testing::Test {
protected:
    AccountLookupTest() {
        // Passwords are stored as hashes. The privilege of chief differs from that of admin only
        // in the case of its first letter, which must not make an administrator.
        for (const auto& [name, password, privilege] :
             {std::tuple{"admin", "Secret", "Administrators"}, std::tuple{"guest", "Pass1", "Guest"},
              std::tuple{"chief", "Boss", "administrators"}})
            db.exec(u"INSERT INTO 管理用户 VALUES ('%1', '%2', '%3')"_s.arg(
                QString::fromUtf8(name), PasswordHash::hash(QString::fromUtf8(password)),
                QString::fromUtf8(privilege)));
        connection->open();
    }

    QString storedHash(const QString& name) const {
        return db.scalar(u"SELECT 用户口令 FROM 管理用户 WHERE 用户名称 = '%1'"_s.arg(name));
    }

    // Declared before connection, whose initialiser needs its connection string; members are
    // destroyed in reverse, so the connection goes first.
    TestDatabase db;
    std::shared_ptr<Connection> connection = std::make_shared<Connection>(db.connectionString());
};

struct Attempt {
    // Becomes part of the test's name, where GoogleTest allows only letters, digits and
    // underscores.
    const char* label;
    const char* name;
    const char* password;
    bool found;
    bool administrator;
};

class AccountLookupAttempt : public AccountLookupTest, public ::testing::WithParamInterface<Attempt> {};

TEST_P(AccountLookupAttempt, FindsTheAccountOfANameAndItsPassword) {
    const Attempt& attempt = GetParam();
    const AccountLookup account(connection, QString::fromUtf8(attempt.name),
                                QString::fromUtf8(attempt.password));
    EXPECT_EQ(account.found(), attempt.found);
    EXPECT_EQ(account.isAdministrator(), attempt.administrator);
}

// Names match regardless of letter case, passwords and privileges do not: ADMIN with Secret is
// found, admin with secret is not. In the last case the quotes would make a condition true if they
// were pasted into SQL as they are.
INSTANTIATE_TEST_SUITE_P(
    , AccountLookupAttempt,
    ::testing::Values(Attempt{"administrator", "admin", "Secret", true, true},
                      Attempt{"name_in_other_letter_case", "ADMIN", "Secret", true, true},
                      Attempt{"password_in_other_letter_case", "admin", "secret", false, false},
                      Attempt{"guest", "guest", "Pass1", true, false},
                      Attempt{"privilege_in_other_letter_case", "chief", "Boss", true, false},
                      Attempt{"another_accounts_password", "guest", "Secret", false, false},
                      Attempt{"unknown_name", "nobody", "Secret", false, false},
                      Attempt{"a_quote_is_only_a_character", "admin' OR '1'='1", "x' OR '1'='1", false,
                              false}),
    [](const ::testing::TestParamInfo<Attempt>& info) { return std::string(info.param.label); });

TEST_F(AccountLookupTest, ChangesThePasswordOfTheFoundAccountOnly) {
    const QString guestBefore = storedHash(u"guest"_s);
    {
        AccountLookup account(connection, u"admin"_s, u"Secret"_s);
        ASSERT_TRUE(account.found());
        account.changePassword(u"New1"_s);
    }
    EXPECT_TRUE(PasswordHash::verify(storedHash(u"admin"_s), u"New1"_s));
    EXPECT_FALSE(PasswordHash::verify(storedHash(u"admin"_s), u"Secret"_s));
    EXPECT_EQ(storedHash(u"guest"_s), guestBefore);
    // The new password opens the account, and its privilege is unchanged.
    EXPECT_TRUE(AccountLookup(connection, u"admin"_s, u"New1"_s).isAdministrator());
}

TEST_F(AccountLookupTest, DeletesTheFoundAccountOnly) {
    {
        AccountLookup account(connection, u"guest"_s, u"Pass1"_s);
        ASSERT_TRUE(account.found());
        account.deleteAccount();
    }
    // Rows come in the order inserted, so what is left of the three is admin, then chief.
    EXPECT_EQ(db.rows(u"SELECT 用户名称 FROM 管理用户 ORDER BY rowid"_s),
              (std::vector<QStringList>{{u"admin"_s}, {u"chief"_s}}));
}

// No lookup outlives its object: once it goes, nothing of it holds on to the connection.
TEST_F(AccountLookupTest, LetsGoOfTheConnectionWhenItGoes) {
    {
        const AccountLookup account(connection, u"admin"_s, u"Secret"_s);
        EXPECT_GT(connection.use_count(), 1);
    }
    // Only the fixture's own pointer is left.
    EXPECT_EQ(connection.use_count(), 1);
}

} // namespace
