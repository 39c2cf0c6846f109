// The decoy hash in a program of its own: nothing else has made it before the test begins.
#include "passwords/PasswordHash.h"

#include <gtest/gtest.h>

namespace PasswordHash = quorrin::accounts::PasswordHash;

// Asked for soon, it is made away from the caller, which goes on at once; whoever needs it waits for
// it, and it is a hash that no password given verifies.
TEST(DecoyHashTest, IsMadeAwayFromTheCallerAndWaitedForWhereNeeded) {
    ASSERT_FALSE(PasswordHash::decoyHashIsMade());
    PasswordHash::makeDecoyHashSoon();
    EXPECT_FALSE(PasswordHash::decoyHashIsMade()); // a memory-hard hash takes far longer than a return
    PasswordHash::makeDecoyHashSoon();             // once only

    const QString decoy = PasswordHash::decoyHash();
    EXPECT_TRUE(PasswordHash::decoyHashIsMade());
    EXPECT_TRUE(decoy.startsWith(QStringLiteral("$argon2id$"))) << decoy.toStdString();
    EXPECT_EQ(&PasswordHash::decoyHash(), &PasswordHash::decoyHash());
    for (const char* password : {"", "admin", "Secret", "quorrin"})
        EXPECT_FALSE(PasswordHash::verify(decoy, QString::fromUtf8(password))) << password;
}
