/*
 * Runs the initialiser against PostgreSQL databases and checks its exit code, its messages and the
 * tables it leaves. Each test gets an empty database of its own from the shared server and reads
 * results over a connection separate from the tool's. The refusals are checked twice over: by what
 * the tool says, and by the tables being just those that were there before. A second fixture adds
 * a role with a password, for the tests in which the server demands one.
 */
#include "PostgresServer.h"
#include "ToolProcess.h"
#include "data/Postgres.h"
#include "data/Schema.h"
#include "passwords/PasswordHash.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace quorrin;
using namespace Qt::StringLiterals;
using test::PostgresServer;
using test::ToolRun;

namespace {

// The tool on a database of the tests' own server; the tables are read back over a connection of
// the test's.
class InitDbServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!PostgresServer::isAvailable())
            GTEST_SKIP() << "PostgreSQL 15 is not installed: the tests on a server are skipped";
        // Neither the user's password file nor a password in the environment takes part.
        qputenv("PGPASSFILE", "/nonexistent/pgpass");
        qunsetenv("PGPASSWORD");
        // gtest makes a new fixture object for each test, but this counter lives on: the databases
        // are initdb_test_1, initdb_test_2 and so on, and no two tests in one process share one.
        static int next = 0;
        database_ = u"initdb_test_%1"_s.arg(++next);
        server().createEmptyDatabase(database_);
    }
    // Runs even when SetUp skipped the test, and keeps a server password from reaching the next
    // one.
    void TearDown() override { data::ServerPassword::clear(); }

    static PostgresServer& server() { return PostgresServer::shared(); }
    QString conninfo() const { return server().conninfo(database_); }
    // Each call makes a new connection, so no transaction or session setting carries over between
    // queries.
    data::PgConnection reader() const { return data::PgConnection(conninfo()); }

    // Lists ordinary tables only (relkind 'r'). PostgreSQL 15 sorts relname by bytes, which for
    // these names is the order that QStringList::sort gives, so the result can be compared with a
    // list sorted in the test.
    QStringList tables() const {
        const data::PgResult result = reader().execute(
            u"SELECT relname FROM pg_class WHERE relnamespace = 'public'::regnamespace AND relkind = 'r' "
            "ORDER BY relname"_s);
        QStringList names;
        for (int row = 0; row < result.rowCount(); ++row)
            names << result.text(row, 0);
        return names;
    }

    static QStringList allTables() {
        QStringList names;
        for (const data::Schema::Table& table : data::Schema::tables())
            names << table.name;
        names.sort();
        return names;
    }

    // A row count of exactly one also proves that no other account was created. An Argon2id hash
    // carries a random salt, so the password is checked with verify() and not against a fixed
    // text. A failed ASSERT leaves only this helper, not the calling test.
    void expectOneAdministrator(const QString& name, const QString& password) const {
        const data::PgResult accounts =
            reader().execute(u"SELECT 用户名称, 用户口令, 用户权限 FROM 管理用户"_s);
        ASSERT_EQ(accounts.rowCount(), 1);
        EXPECT_EQ(accounts.text(0, 0), name);
        EXPECT_EQ(accounts.text(0, 2), u"Administrators"_s);
        EXPECT_TRUE(accounts.text(0, 1).startsWith(u"$argon2id$"_s));
        EXPECT_TRUE(accounts::PasswordHash::verify(accounts.text(0, 1), password));
    }

    QString database_;
};

TEST_F(InitDbServerTest, MakesTheFiveTablesAndTheAdministratorOnAnEmptyDatabase) {
    // The second argument is the tool's standard input: one line with the administrator's
    // password.
    const ToolRun run = test::runInitdb({u"--server"_s, conninfo(), u"--admin"_s, u"管理员"_s}, "Geheim12\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_TRUE(run.output.contains(u"管理员"_s)) << run.output.toStdString();
    EXPECT_EQ(tables(), allTables());
    expectOneAdministrator(u"管理员"_s, u"Geheim12"_s);
    // The tables are those of the schema: their columns in order, and their rules.
    for (const data::Schema::Table& table : data::Schema::tables()) {
        // attnum > 0 leaves out the system columns, and attnum order is the order in which the
        // columns were created. The rowid column takes no part in the comparison with
        // table.columns.
        const data::PgResult columns =
            reader().execute(u"SELECT attname FROM pg_attribute WHERE attrelid = $1::regclass AND attnum > 0 "
                             "AND NOT attisdropped AND attname <> 'rowid' ORDER BY attnum"_s,
                             {data::Value(table.name)});
        QStringList names;
        for (int row = 0; row < columns.rowCount(); ++row)
            names << columns.text(row, 0);
        EXPECT_EQ(names, table.columns) << table.name.toStdString();
    }
    EXPECT_THROW(reader().execute(u"INSERT INTO 管理用户 (用户名称) VALUES ('管理员')"_s), data::DbError)
        << "the account name is unique ignoring case";
}

TEST_F(InitDbServerTest, RefusesADatabaseThatHasAnyOfTheTablesAndCreatesNothing) {
    // Two of the five tables exist beforehand. The refusal must name both and must not name 员工档案,
    // which is absent.
    reader().execute(u"CREATE TABLE 部门管理 (部门名称 text)"_s);
    reader().execute(u"CREATE TABLE 员工职务 (员工职务 text)"_s);
    reader().execute(u"INSERT INTO 部门管理 VALUES ('营业部')"_s);
    const ToolRun run = test::runInitdb({u"--server"_s, conninfo(), u"--admin"_s, u"root"_s}, "secret1\n");
    EXPECT_EQ(run.exitCode, 2);
    for (const QString& table : {u"“员工职务”"_s, u"“部门管理”"_s})
        EXPECT_TRUE(run.errors.contains(table)) << run.errors.toStdString();
    EXPECT_FALSE(run.errors.contains(u"“员工档案”"_s)) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains(u"什么也没有创建"_s));
    QStringList expected{u"员工职务"_s, u"部门管理"_s};
    expected.sort();
    EXPECT_EQ(tables(), expected);
    // The row inserted before the run is still there, so the existing table was neither emptied
    // nor replaced.
    EXPECT_EQ(reader().execute(u"SELECT count(*) FROM 部门管理"_s).text(0, 0), u"1"_s);
}

TEST_F(InitDbServerTest, RefusesADatabaseMadeBefore) {
    ASSERT_EQ(test::runInitdb({u"--server"_s, conninfo(), u"--admin"_s, u"root"_s}, "secret1\n").exitCode, 0);
    // The second run brings another name and password, so the account found afterwards tells which
    // run made it.
    const ToolRun again = test::runInitdb({u"--server"_s, conninfo(), u"--admin"_s, u"other"_s}, "secret2\n");
    EXPECT_EQ(again.exitCode, 2);
    for (const QString& table : allTables())
        EXPECT_TRUE(again.errors.contains(table)) << again.errors.toStdString();
    expectOneAdministrator(u"root"_s, u"secret1"_s);
}

// The command line is readable by other users: a password in it is refused before anything is sent.
TEST_F(InitDbServerTest, RefusesAPasswordOnTheCommandLine) {
    // The exit code is 1, as for other mistakes on the command line, not the 2 of a refused
    // database. The message must point to the password file without repeating the password.
    const ToolRun run = test::runInitdb(
        {u"--server"_s, conninfo() + u" password=Sesam99"_s, u"--admin"_s, u"root"_s}, "secret1\n");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errors.contains(u"~/.pgpass"_s)) << run.errors.toStdString();
    EXPECT_FALSE(run.errors.contains(u"Sesam99"_s));
    EXPECT_TRUE(tables().isEmpty());
}

TEST_F(InitDbServerTest, RefusesWhatIsOnlyForAFile) {
    // In order: sample data on a server, an employee count on a server, a blank connection string,
    // a server given twice, and a connection string with an unclosed quote.
    const QStringList mistakes[] = {
        {u"--server"_s, conninfo(), u"--admin"_s, u"root"_s, u"--sample"_s},
        {u"--server"_s, conninfo(), u"--admin"_s, u"root"_s, u"--employees"_s, u"3"_s},
        {u"--server"_s, u" "_s, u"--admin"_s, u"root"_s},
        {u"--server"_s, conninfo(), u"--server"_s, conninfo(), u"--admin"_s, u"root"_s},
        {u"--server"_s, u"dbname='q"_s, u"--admin"_s, u"root"_s},
    };
    for (const QStringList& arguments : mistakes) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        const ToolRun run = test::runInitdb(arguments, "secret1\n");
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_FALSE(run.errors.isEmpty());
    }
    EXPECT_TRUE(tables().isEmpty());
}

class InitDbServerPasswordTest : public InitDbServerTest {
protected:
    void SetUp() override {
        InitDbServerTest::SetUp();
        // GTEST_SKIP in the base SetUp returns from that function only, so without this check the
        // lines below would still go to a server that is not there.
        if (IsSkipped())
            return;
        // Roles belong to the whole server and not to one database, so each test needs a new role
        // name too.
        static int next = 0;
        role_ = u"clerk_%1"_s.arg(++next);
        server().createRole(role_, u"Sesam99"_s, database_);
        // Since PostgreSQL 15 an ordinary role may not create tables in the public schema unless
        // it is granted that.
        reader().executeScript(u"GRANT CREATE ON DATABASE \"%1\" TO %2; GRANT CREATE ON SCHEMA public TO %2"_s
                                   .arg(database_, role_)
                                   .toUtf8());
    }
    QString clerkConninfo() const { return server().conninfo(database_, role_); }

    QString role_;
};

TEST_F(InitDbServerPasswordTest, AsksForTheServersPasswordOnATerminalAgainAfterARefusal) {
    // The answers are a wrong server password, the right one, and then the administrator's
    // password twice. The server's prompt must therefore appear exactly two times.
    const ToolRun run = test::runInitdbOnTerminal({u"--server"_s, clerkConninfo(), u"--admin"_s, u"root"_s},
                                                  {"wrong", "Sesam99", "secret1", "secret1"});
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_EQ(run.output.count(u"口令 (server password): "_s), 2) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(u"拒绝了用户名或密码"_s)) << run.output.toStdString();
    EXPECT_FALSE(run.output.contains(u"Sesam99"_s)) << "the password is not echoed";
    EXPECT_EQ(tables(), allTables());
    expectOneAdministrator(u"root"_s, u"secret1"_s);
}

TEST_F(InitDbServerPasswordTest, WithoutATerminalTheServersDemandForAPasswordStands) {
    // The right server password is the first input line, yet the run must fail: without a terminal
    // the tool does not take it from there.
    const ToolRun run =
        test::runInitdb({u"--server"_s, clerkConninfo(), u"--admin"_s, u"root"_s}, "Sesam99\nsecret1\n");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.errors.contains(u"要求输入密码"_s)) << run.errors.toStdString();
    EXPECT_TRUE(tables().isEmpty());
}

} // namespace
