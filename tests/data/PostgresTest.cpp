/*
 * Tries the direct PostgreSQL layer on a real server: bound values, table rules, passwords, lock
 * waits, transactions, the schema check and change announcements. The server tests share one
 * PostgresServer, and SetUp gives a test a newly named database there, so rows left by one are not
 * met by the next. The password is set through static calls, apart from the connection string, and
 * therefore has to be cleared after a test. Refusals are caught with refusalOf and compared by
 * number and, where the wording matters, by text. The placeholder, connection string and
 * description tests work on text alone and need no server.
 */
#include "data/Postgres.h"

#include "GTestRows.h"
#include "PostgresServer.h"
#include "Refusal.h"
#include "data/Connection.h"
#include "data/ConnectionString.h"
#include "data/DbError.h"
#include "data/Schema.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace quorrin::data;
using namespace Qt::StringLiterals;
using quorrin::test::PostgresServer;
using quorrin::test::refusalOf;

namespace {

// Each test on a fresh database of the program's own server.
class ServerTest : public ::testing::Test {
protected:
    // GTEST_SKIP returns from SetUp and googletest then leaves out the test body, so without an
    // installed server no database is created and no connection tried.
    void SetUp() override {
        if (!PostgresServer::isAvailable())
            GTEST_SKIP() << "PostgreSQL 15 is not installed ("
                         << PostgresServer::programFolder().toStdString()
                         << "): the tests on a server are skipped";
        // Static, because googletest makes a new fixture object for each test: the first test to
        // get here uses server_test_1, the next server_test_2.
        static int next = 0;
        database_ = u"server_test_%1"_s.arg(++next);
        server().createDatabase(database_);
    }
    // Runs after a skipped SetUp and after a failed test as well. A password left set would be
    // offered by the next test's connections.
    void TearDown() override { ServerPassword::clear(); }

    static PostgresServer& server() { return PostgresServer::shared(); }
    QString conninfo() const { return server().conninfo(database_); }

    QString database_;
};

// 29 February exists in leap years alone, and the 5 seconds show the padding: QTime(8, 30, 5) must
// come back as 08:30:05.
TEST_F(ServerTest, DatesTravelInTheFilesTextForm) {
    const PgConnection db(conninfo());
    db.execute(u"INSERT INTO 员工评价 (员工编号, 评价日期) VALUES ($1, $2)"_s,
               {Value(u"E1"_s), Value::fromDateTime(QDate(2024, 2, 29), QTime(8, 30, 5))});
    const PgResult read = db.execute(u"SELECT 评价日期 FROM 员工评价"_s);
    ASSERT_EQ(read.rowCount(), 1);
    EXPECT_EQ(read.text(0, 0), u"2024-02-29 08:30:05"_s);
}

TEST_F(ServerTest, ValuesAreBoundNeverPastedIntoTheStatement) {
    const PgConnection db(conninfo());
    // Pasted between quotes, this text would close the literal and the INSERT and then drop the
    // table. Bound as $1 it is one value, so the table is still there to be read and holds the
    // text unchanged.
    const QString hostile = u"x'); DROP TABLE 部门管理; --"_s;
    db.execute(u"INSERT INTO 部门管理 (部门名称) VALUES ($1)"_s, {Value(hostile)});
    const PgResult read = db.execute(u"SELECT 部门名称 FROM 部门管理"_s);
    ASSERT_EQ(read.rowCount(), 1);
    EXPECT_EQ(read.text(0, 0), hostile);
}

TEST_F(ServerTest, CodesAndNamesCompareIgnoringLetterCase) {
    const PgConnection db(conninfo());
    db.execute(u"INSERT INTO 部门管理 (部门名称) VALUES ($1)"_s, {Value(u"Kasse"_s)});
    EXPECT_EQ(
        db.execute(u"SELECT count(*) FROM 部门管理 WHERE 部门名称 = $1"_s, {Value(u"KASSE"_s)}).int64(0, 0),
        1);
    // The row keeps the letters it was written with.
    EXPECT_EQ(db.execute(u"SELECT 部门名称 FROM 部门管理"_s).text(0, 0), u"Kasse"_s);
}

TEST_F(ServerTest, EachTableHidesItsRowIdentityLast) {
    const PgConnection db(conninfo());
    db.execute(u"INSERT INTO 员工职务 (员工职务) VALUES ($1), ($2)"_s, {Value(u"柜员"_s), Value(u"经理"_s)});
    const PgResult read = db.execute(u"SELECT * FROM 员工职务 ORDER BY rowid"_s);
    // Asserted, because column 1 is read next: the INSERT names one column, yet SELECT * brings
    // two, and index 1 is the last of them.
    ASSERT_EQ(read.columnCount(), 2);
    EXPECT_EQ(read.columnName(1), u"rowid"_s);
    // The rows come ordered by rowid, so a strict less-than shows that the two identities differ.
    EXPECT_LT(read.int64(0, 1), read.int64(1, 1));
}

// One refusal: what must already be stored, the statement that has to fail, and the whole sentence
// it has to fail with.
struct RuleCase {
    const char* name;
    const char* setup;     // run first, may be empty
    const char* statement; // refused by a table rule
    const char* description;
};
// googletest finds this overload through the namespace of RuleCase, so it has to stay beside the
// struct. Without it a failure would show the struct's bytes.
void PrintTo(const RuleCase& row, std::ostream* out) {
    quorrin::test::printRowName(row, out);
}

// Adds the parameter with WithParamInterface because ServerTest already derives from
// ::testing::Test; TestWithParam would bring that base in a second time.
class ServerRuleTest : public ServerTest, public ::testing::WithParamInterface<RuleCase> {};

// The same numbers and sentences as the file's engine gives for the same refusals.
TEST_P(ServerRuleTest, RefusalNamesTableAndColumn) {
    const RuleCase& rule = GetParam();
    const PgConnection db(conninfo());
    if (*rule.setup)
        db.executeScript(rule.setup);
    // The setup runs outside refusalOf, so a failure there is not taken for the refusal under
    // test.
    const DbError error = refusalOf([&] { db.execute(QString::fromUtf8(rule.statement)); });
    EXPECT_EQ(error.number(), ErrorNumber::ConstraintViolation);
    EXPECT_TRUE(error.isConstraintViolation());
    // Compared whole, so a change in the wording or punctuation of a sentence fails here too.
    EXPECT_EQ(error.description(), QString::fromUtf8(rule.description));
}

// The first three cases collide with a stored row in other letters, such as 'ab1' with 'AB1'; the
// other four leave a required field out, empty, blank or NULL. The employee rows fill the
// remaining required fields, so that one field alone is at fault: in MissingRequiredField that is
// 性别. The empty first argument leaves the suite's name without a prefix.
INSTANTIATE_TEST_SUITE_P(
    , ServerRuleTest,
    ::testing::Values(
        RuleCase{"DuplicateCodeInOtherCase",
                 "INSERT INTO 员工档案 (员工编号, 性别, 婚姻状况, 所在部门, 职称) VALUES ('ab1', '男', "
                 "'未婚', '柜台', '柜员')",
                 "INSERT INTO 员工档案 (员工编号, 性别, 婚姻状况, 所在部门, 职称) VALUES ('AB1', '女', "
                 "'未婚', '柜台', '柜员')",
                 "表“员工档案”的字段“员工编号”中已有相同的值，不能重复。"},
        RuleCase{"DuplicateUserName", "INSERT INTO 管理用户 (用户名称) VALUES ('Admin')",
                 "INSERT INTO 管理用户 (用户名称) VALUES ('ADMIN')",
                 "表“管理用户”的字段“用户名称”中已有相同的值，不能重复。"},
        RuleCase{"DuplicateListName", "INSERT INTO 员工职务 (员工职务) VALUES ('Teller')",
                 "INSERT INTO 员工职务 (员工职务) VALUES ('teller')",
                 "表“员工职务”的字段“员工职务”中已有相同的值，不能重复。"},
        RuleCase{
            "MissingRequiredField", "",
            "INSERT INTO 员工档案 (员工编号, 婚姻状况, 所在部门, 职称) VALUES ('E1', '未婚', '柜台', '柜员')",
            "表“员工档案”的字段“性别”不能为空。"},
        RuleCase{"EmptyRequiredField", "",
                 "INSERT INTO 员工档案 (员工编号, 性别, 婚姻状况, 所在部门, 职称) VALUES ('E1', '男', '', "
                 "'柜台', '柜员')",
                 "表“员工档案”的字段“婚姻状况”不能为空。"},
        RuleCase{"BlankListName", "", "INSERT INTO 部门管理 (部门名称) VALUES ('   ')",
                 "表“部门管理”的字段“部门名称”不能为空。"},
        RuleCase{"NullListName", "", "INSERT INTO 部门管理 (部门名称) VALUES (NULL)",
                 "表“部门管理”的字段“部门名称”不能为空。"}),
    quorrin::test::PrintedName());

// Takes one connection string through a password not set, wrong, right and cleared again. The
// string names the role but holds no password, so the outcome depends on ServerPassword alone.
TEST_F(ServerTest, AskedPasswordIsRequiredThenRefusedThenTaken) {
    // Roles belong to the whole server and not to one database, so the database's name is worked
    // into the role's to keep it apart from those of other tests.
    server().createRole(u"clerk_%1"_s.arg(database_), u"s3cret-Pass"_s, database_);
    const QString clerk = server().conninfo(database_, u"clerk_%1"_s.arg(database_));

    // The braces make a temporary connection. With parentheses the line would be read as the
    // declaration of a variable named clerk.
    const DbError none = refusalOf([&] { PgConnection{clerk}; });
    EXPECT_EQ(none.number(), ErrorNumber::PasswordRequired);
    EXPECT_TRUE(none.isPasswordRequired());
    EXPECT_TRUE(none.description().contains(describeServer(clerk))) << none.description().toStdString();

    ServerPassword::set("wrong-guess");
    const DbError wrong = refusalOf([&] { PgConnection{clerk}; });
    EXPECT_EQ(wrong.number(), ErrorNumber::PasswordRefused);
    EXPECT_FALSE(wrong.description().contains(u"wrong-guess"_s));

    // Replaces the wrong guess; no clear is needed in between.
    ServerPassword::set("s3cret-Pass");
    const PgConnection db(clerk);
    EXPECT_TRUE(db.isConnected());
    db.execute(u"INSERT INTO 部门管理 (部门名称) VALUES ($1)"_s, {Value(u"柜台"_s)});

    // db was opened with the password and still exists, yet a new connection has to ask for it
    // again.
    ServerPassword::clear();
    EXPECT_FALSE(ServerPassword::isSet());
    EXPECT_EQ(refusalOf([&] { PgConnection{clerk}; }).number(), ErrorNumber::PasswordRequired);
}

TEST_F(ServerTest, MessagesNeverShowAPasswordWrittenInTheConnectionString) {
    server().createRole(u"teller_%1"_s.arg(database_), u"right-one"_s, database_);
    // The password written here differs from the role's, so the server refuses it. Having been
    // given one, the refusal is PasswordRefused and not PasswordRequired.
    const QString written =
        server().conninfo(database_, u"teller_%1"_s.arg(database_)) + u" password=Hidden77"_s;
    const DbError error = refusalOf([&] { PgConnection{written}; });
    EXPECT_EQ(error.number(), ErrorNumber::PasswordRefused);
    EXPECT_FALSE(error.description().contains(u"Hidden77"_s)) << error.description().toStdString();
    EXPECT_FALSE(describeServer(written).contains(u"Hidden77"_s));
}

TEST_F(ServerTest, NoServerAtTheAddressIsUnavailable) {
    // libpq takes a host that begins with a slash as the folder of a Unix socket. No server
    // listens in the subfolder, so the attempt fails without any network.
    const QString nowhere = u"host=%1/none port=5432 dbname=x user=quorrin"_s.arg(server().socketFolder());
    const DbError error = refusalOf([&] { PgConnection{nowhere}; });
    EXPECT_EQ(error.number(), ErrorNumber::ServerUnavailable);
    EXPECT_TRUE(error.isRetryable());
    // The address is put together as user@host:port/dbname. The sentence is compared up to the
    // closing quotation mark, and what follows is left open.
    EXPECT_TRUE(error.description().startsWith(
        u"无法连接数据库服务器“quorrin@%1/none:5432/x”"_s.arg(server().socketFolder())))
        << error.description().toStdString();
}

TEST_F(ServerTest, AnUnreadableConnectionStringIsRefusedWithoutQuotingIt) {
    // The last word has no equals sign, which makes the whole string unreadable. The message
    // cannot quote it, since a password may stand in it, as here.
    const DbError error = refusalOf([] { PgConnection{u"host=/tmp password=Geheim dbname"_s}; });
    EXPECT_EQ(error.number(), ErrorNumber::Unspecified);
    EXPECT_FALSE(error.description().contains(u"Geheim"_s));
}

// The wait for another workstation's lock is the connection's busy timeout, as a file's wait is.
TEST_F(ServerTest, AConnectionsBusyTimeoutIsItsWaitForLocks) {
    Connection connection(ConnectionString::forServer(conninfo()));
    connection.setBusyTimeout(120);
    connection.open();
    // PostgreSQL shows a time in the largest unit that divides it evenly: 120 stays 120ms, and
    // 5000 would be shown as 5s.
    EXPECT_EQ(connection.server().execute(u"SHOW lock_timeout"_s).text(0, 0), u"120ms"_s);
    // A connection made without the setting keeps its 5 seconds, so the 120 ms belong to the one
    // connection and not to the database.
    EXPECT_EQ(PgConnection(conninfo()).execute(u"SHOW lock_timeout"_s).text(0, 0), u"5s"_s);
}

TEST_F(ServerTest, TransactionLeftUncommittedWritesNothing) {
    const PgConnection db(conninfo());
    {
        // Leaves its block without commit(), which has to roll the INSERT back.
        const PgTransaction transaction(db);
        db.execute(u"INSERT INTO 部门管理 (部门名称) VALUES ($1)"_s, {Value(u"柜台"_s)});
    }
    // Counted on the connection that wrote the row and would see it while still pending: 0 means
    // rolled back, not just hidden from others.
    EXPECT_EQ(db.execute(u"SELECT count(*) FROM 部门管理"_s).int64(0, 0), 0);
    PgTransaction transaction(db);
    db.execute(u"INSERT INTO 部门管理 (部门名称) VALUES ($1)"_s, {Value(u"柜台"_s)});
    transaction.commit();
    // Another connection sees a row once it is committed, so the 1 shows that commit() reached the
    // server.
    EXPECT_EQ(PgConnection(conninfo()).execute(u"SELECT count(*) FROM 部门管理"_s).int64(0, 0), 1);
}

// A statement as the program writes it, with ?1, and as the server has to receive it, with $1.
struct PlaceholderCase {
    const char* name;
    const char* written;
    const char* sent;
};
void PrintTo(const PlaceholderCase& row, std::ostream* out) {
    quorrin::test::printRowName(row, out);
}
class PlaceholderTest : public ::testing::TestWithParam<PlaceholderCase> {};

TEST_P(PlaceholderTest, NumberedPlaceholdersBecomeTheServers) {
    EXPECT_EQ(withServerPlaceholders(QString::fromUtf8(GetParam().written)),
              QString::fromUtf8(GetParam().sent));
}

// Quoted text and quoted names stay as they are. In 'it''s ?1' the doubled quote leaves the text
// open, so the ?1 behind it is kept while the one after the closing quote becomes $1. A question
// mark with no digit after it is no placeholder.
INSTANTIATE_TEST_SUITE_P(
    , PlaceholderTest,
    ::testing::Values(PlaceholderCase{"Several", "a = ?1 AND b BETWEEN ?2 AND ?12",
                                      "a = $1 AND b BETWEEN $2 AND $12"},
                      PlaceholderCase{"InsideAText", "a = '?1' AND b = ?2", "a = '?1' AND b = $2"},
                      PlaceholderCase{"InsideAName", "\"x?1\" = ?1", "\"x?1\" = $1"},
                      PlaceholderCase{"DoubledQuote", "a = 'it''s ?1' OR b = ?1", "a = 'it''s ?1' OR b = $1"},
                      PlaceholderCase{"BareQuestionMark", "a = ? OR b = ?x", "a = ? OR b = ?x"}),
    quorrin::test::PrintedName());

TEST(ServerConnectionStringTest, NamesTheServerAndGivesItBack) {
    const QString conninfo = u"host=db.branch port=5433 dbname=\"staff\" user=clerk sslmode=require"_s;
    // The conninfo holds spaces, equals signs and quotes of its own, so it is wrapped in quotes
    // and the inner ones are doubled: "staff" becomes ""staff"". server() has to undo exactly
    // that.
    const QString written = ConnectionString::forServer(conninfo);
    EXPECT_EQ(
        written,
        u"Provider=PostgreSQL;Server=\"host=db.branch port=5433 dbname=\"\"staff\"\" user=clerk sslmode=require\""_s);
    EXPECT_EQ(ConnectionString::server(written), conninfo);
    // A null and an empty QString compare equal, so either answer passes.
    EXPECT_EQ(ConnectionString::dataSource(written), QString());
}

TEST(ServerConnectionStringTest, AFileStringNamesNoServer) {
    const QString file = ConnectionString::forApplicationFolder(u"/opt/quorrin"_s);
    EXPECT_EQ(ConnectionString::server(file), QString());
    EXPECT_EQ(ConnectionString::dataSource(file), u"/opt/quorrin/DateBase/DateBase.mdb"_s);
}

// Parts the string lacks are left out, except the host, which becomes localhost: dbname=staff
// gives localhost/staff. The password and sslmode are dropped, and the URI form is read as well as
// the keyword form.
TEST(DescribeServerTest, NamesUserHostPortAndDatabaseOnly) {
    EXPECT_EQ(
        describeServer(u"host=db.branch port=5433 dbname=staff user=clerk password=pw sslmode=require"_s),
        u"clerk@db.branch:5433/staff"_s);
    EXPECT_EQ(describeServer(u"postgresql://clerk:pw@db.branch/staff"_s), u"clerk@db.branch/staff"_s);
    EXPECT_EQ(describeServer(u"dbname=staff"_s), u"localhost/staff"_s);
}

} // namespace

namespace {

// The checks first pass on the untouched database. The tables are then changed through other
// connections, and the one that is already open has to notice, so verify() cannot rely on what it
// read before.
TEST_F(ServerTest, TheSchemaCheckTakesTheServersTablesAndNamesWhatDiffers) {
    Connection connection(ConnectionString::forServer(conninfo()));
    connection.open();
    ASSERT_TRUE(connection.isServer());
    Schema::verify(connection);
    Schema::verifyIntegrity(connection);

    PgConnection(conninfo()).executeScript("ALTER TABLE 员工职务 RENAME COLUMN 员工职务 TO 职务");
    const DbError renamed = refusalOf([&] { Schema::verify(connection); });
    EXPECT_EQ(renamed.number(), ErrorNumber::NoSuchField);
    EXPECT_EQ(renamed.description(),
              u"数据库服务器“%1”中表“员工职务”的第 1 列应为“员工职务”，实际为“职务”。"_s.arg(
                  describeServer(conninfo())));

    // The renamed column is still in place, yet the missing table is what gets reported.
    PgConnection(conninfo()).executeScript("DROP TABLE 部门管理");
    EXPECT_EQ(refusalOf([&] { Schema::verify(connection); }).number(), ErrorNumber::NoSuchTable);
}

} // namespace

namespace {

// Announcements travel on their own: wait for one a while before taking it as missing.
std::int64_t countOnceChanged(ChangeNotices& notices, std::int64_t before) {
    // At most 500 sleeps of 10 ms, about five seconds. If nothing arrives, the unchanged count
    // goes back and the caller's comparison fails.
    for (int waited = 0; waited < 5000 && notices.count() == before; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return notices.count();
}

TEST_F(ServerTest, EveryCommitThatChangesATableIsAnnouncedOnce) {
    const PgConnection listening(conninfo());
    ChangeNotices notices(listening);
    const PgConnection writer(conninfo());
    // Later counts are compared with this one, so the test does not depend on where counting
    // starts.
    const std::int64_t start = notices.count();

    {
        const PgTransaction dropped(writer);
        writer.execute(u"INSERT INTO 部门管理 (部门名称) VALUES ('营业部')"_s);
    }
    writer.execute(u"SELECT count(*) FROM 员工档案"_s);
    // An absence cannot be waited for, so an announcement sent in error gets 100 ms to arrive
    // before the count is compared.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(notices.count(), start) << "nothing was committed";

    PgTransaction transaction(writer);
    writer.execute(u"INSERT INTO 部门管理 (部门名称) VALUES ('营业部')"_s);
    writer.execute(u"INSERT INTO 部门管理 (部门名称) VALUES ('信贷部')"_s);
    transaction.commit();
    // Two inserts in one transaction are one commit, so the count rises by 1 and not by 2.
    EXPECT_EQ(countOnceChanged(notices, start), start + 1);

    // Outside a transaction the statement commits by itself and is announced on its own.
    writer.execute(u"UPDATE 部门管理 SET 部门名称 = '柜台' WHERE 部门名称 = '营业部'"_s);
    EXPECT_EQ(countOnceChanged(notices, start + 1), start + 2);
}

} // namespace
