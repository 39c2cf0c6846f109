#include "GTestRows.h"
#include "kit/database/RunningCopyLock.h"
#include "kit/database/ServerIdentity.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quorrin;
using namespace Qt::StringLiterals;

namespace {

// libpq's environment would otherwise take part in every key.
class CleanLibpqEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        for (const char* name : {"PGHOST", "PGHOSTADDR", "PGPORT", "PGDATABASE", "PGUSER", "PGSERVICE"})
            qunsetenv(name);
        qputenv("PGUSER", "clerk");
    }
};
const auto* const cleanEnvironment = ::testing::AddGlobalTestEnvironment(new CleanLibpqEnvironment);

struct KeyCase {
    const char* name;
    const char* first;
    const char* second;
    bool sameDatabase;
};

void PrintTo(const KeyCase& row, std::ostream* out) {
    test::printRowName(row, out);
}

class ServerLockKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(ServerLockKeyTest, OneKeyPerDatabaseOfAServer) {
    const KeyCase& row = GetParam();
    const QString first = app::RunningCopyLock::lockFileForServer({QString::fromUtf8(row.first)});
    const QString second = app::RunningCopyLock::lockFileForServer({QString::fromUtf8(row.second)});
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    EXPECT_EQ(first == second, row.sameDatabase) << first.toStdString() << " / " << second.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    , ServerLockKeyTest,
    ::testing::Values(
        KeyCase{"same text", "host=db1 port=5433 dbname=q", "host=db1 port=5433 dbname=q", true},
        KeyCase{"order and spacing", "host=db1 port=5433 dbname=q", "dbname=q   host=db1 port=5433", true},
        KeyCase{"another user", "host=db1 dbname=q user=clerk", "host=db1 dbname=q user=manager", true},
        KeyCase{"TLS and timeouts", "host=db1 dbname=q",
                "host=db1 dbname=q sslmode=require connect_timeout=5", true},
        KeyCase{"a URI of the same database", "host=db1 port=5433 dbname=q", "postgresql://db1:5433/q", true},
        KeyCase{"the default port written", "host=db1 dbname=q", "host=db1 port=5432 dbname=q", true},
        KeyCase{"the database named as the user", "host=db1", "host=db1 dbname=clerk", true},
        KeyCase{"another database", "host=db1 dbname=q", "host=db1 dbname=r", false},
        KeyCase{"another port", "host=db1 port=5432 dbname=q", "host=db1 port=5433 dbname=q", false},
        KeyCase{"another host", "host=db1 dbname=q", "host=db2 dbname=q", false},
        KeyCase{"another socket folder", "host=/run/a dbname=q", "host=/run/b dbname=q", false}),
    test::PrintedName());

TEST(ServerLockFileTest, TheKeyHoldsNeitherThePasswordNorAnyPartOfTheConninfo) {
    const QString lockFile =
        app::RunningCopyLock::lockFileForServer({u"host=db1 dbname=staff user=clerk password=s3cret"_s});
    EXPECT_TRUE(lockFile.startsWith(app::RunningCopyLock::lockFolder() + u"/quorrin-server-"_s));
    for (const QString& part : {u"s3cret"_s, u"db1"_s, u"staff"_s, u"clerk"_s})
        EXPECT_FALSE(lockFile.contains(part)) << lockFile.toStdString();
    EXPECT_FALSE(
        app::serverDatabaseIdentity(u"host=db1 dbname=staff password=s3cret"_s).contains(u"s3cret"_s));
}

TEST(ServerLockFileTest, TheEnvironmentCountsAsLibpqWouldUseIt) {
    qputenv("PGPORT", "6543");
    const QString fromEnvironment = app::RunningCopyLock::lockFileForServer({u"host=db1 dbname=q"_s});
    qunsetenv("PGPORT");
    EXPECT_EQ(fromEnvironment, app::RunningCopyLock::lockFileForServer({u"host=db1 port=6543 dbname=q"_s}));
    EXPECT_NE(fromEnvironment, app::RunningCopyLock::lockFileForServer({u"host=db1 dbname=q"_s}));
}

TEST(ServerLockFileTest, AnUnreadableConninfoHasNoKey) {
    EXPECT_TRUE(app::RunningCopyLock::lockFileForServer({u"dbname='q"_s}).isEmpty());
    const app::RunningCopyLock lock(app::ServerDatabase{u"dbname='q"_s});
    EXPECT_EQ(lock.state(), app::RunningCopyLock::State::Unavailable);
}

// A second copy on the same workstation is kept off the database, whichever way its setting names it;
// another database of the same server is free.
TEST(ServerLockFileTest, OneCopyPerDatabaseOnThisWorkstation) {
    const app::RunningCopyLock first(app::ServerDatabase{u"host=db1 dbname=q user=clerk"_s});
    ASSERT_EQ(first.state(), app::RunningCopyLock::State::Held) << first.reason().toStdString();
    const app::RunningCopyLock second(app::ServerDatabase{u"postgresql://manager@db1/q"_s});
    EXPECT_EQ(second.state(), app::RunningCopyLock::State::HeldByAnotherCopy);
    const app::RunningCopyLock other(app::ServerDatabase{u"host=db1 dbname=r"_s});
    EXPECT_EQ(other.state(), app::RunningCopyLock::State::Held);
    EXPECT_TRUE(first.isFor(app::ServerDatabase{u"dbname=q host=db1"_s}));
    EXPECT_FALSE(first.isFor(app::ServerDatabase{u"host=db1 dbname=r"_s}));
}

} // namespace
