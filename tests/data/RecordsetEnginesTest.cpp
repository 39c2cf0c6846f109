// The recordset's behaviour that does not depend on where the database lives, on a file and on a
// server alike.
#include "GTestPrinters.h"
#include "GTestRows.h"
#include "PostgresServer.h"
#include "Refusal.h"
#include "TestDatabase.h"
#include "data/Connection.h"
#include "data/ConnectionString.h"
#include "data/DbError.h"
#include "data/Postgres.h"
#include "data/QueryRunner.h"
#include "data/Recordset.h"
#include "data/Sqlite.h"
#include "data/TextColumn.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <thread>

using namespace quorrin::data;
using namespace Qt::StringLiterals;
using quorrin::test::Engine;
using quorrin::test::refusalOf;
using quorrin::test::TestDatabase;

namespace {

// The two ways in which open() sets up a recordset: a keyset cursor on the server side, or a
// static one on the client side.
enum class Kind { Keyset, Snapshot };
// Has to stand in the enum's own namespace, where googletest looks for it; otherwise the output
// could not show the word.
void PrintTo(Kind kind, std::ostream* out) {
    *out << (kind == Kind::Keyset ? "Keyset" : "Snapshot");
}

// Runs the tests for both engines with both kinds of cursor. The recordset under test comes from
// open(), while db() works beside it, to prepare rows, to check what was really stored, or to act
// as the other workstation.
class EveryEngine : public ::testing::TestWithParam<std::tuple<Engine, Kind>> {
protected:
    void SetUp() override {
        if (!TestDatabase::isAvailable(engine()))
            GTEST_SKIP() << "PostgreSQL 15 is not installed ("
                         << quorrin::test::PostgresServer::programFolder().toStdString()
                         << "): the tests on a server are skipped";
        db_ = std::make_unique<TestDatabase>(engine());
    }

    Engine engine() const { return std::get<0>(GetParam()); }
    Kind kind() const { return std::get<1>(GetParam()); }
    const TestDatabase& db() const { return *db_; }

    // Makes a new connection at each call, so two recordsets opened without a connection of their
    // own behave like two workstations.
    std::shared_ptr<Connection> connect() const {
        auto connection = std::make_shared<Connection>(db().connectionString());
        connection->open();
        return connection;
    }
    // An empty connection means a new one from connect(). Location and type go in pairs, Server
    // with Keyset and Client with Static, and the location is set before the recordset is opened.
    std::unique_ptr<Recordset> open(const Source& source, std::shared_ptr<Connection> connection = {}) const {
        auto rs = std::make_unique<Recordset>();
        rs->setCursorLocation(kind() == Kind::Keyset ? CursorLocation::Server : CursorLocation::Client);
        rs->open(source, connection ? connection : connect(),
                 kind() == Kind::Keyset ? CursorType::Keyset : CursorType::Static, LockType::Optimistic);
        return rs;
    }
    // Fills the required fields with fixed values, so that tests vary the code and the name alone.
    // Both are pasted into the statement, so neither may contain an apostrophe. The shared 男 is
    // what a later condition relies on to match all rows.
    void addEmployee(const QString& code, const QString& name) const {
        db().exec(
            u"INSERT INTO 员工档案 (员工编号, 员工姓名, 性别, 婚姻状况, 所在部门, 职称, 出生日期) "
            "VALUES ('%1', '%2', '男', '未婚', '营业部', '柜员', '1990-05-17 00:00:00')"_s.arg(code, name));
    }

private:
    std::unique_ptr<TestDatabase> db_;
};

TEST_P(EveryEngine, ATableOpensWithItsOwnFieldsInOrder) {
    db().exec(
        u"INSERT INTO 员工职务 (员工职务) VALUES ('柜员'); INSERT INTO 员工职务 (员工职务) VALUES ('经理')"_s);
    const auto rs = open(Source::table(u"员工职务"_s));
    // On a server SELECT * would also bring the rowid as a last column; the recordset must not
    // count it as a field.
    ASSERT_EQ(rs->fieldCount(), 1);
    EXPECT_EQ(rs->fieldName(0), u"员工职务"_s);
    ASSERT_EQ(rs->recordCount(), 2);
    EXPECT_EQ(rs->value(0).toText(), u"柜员"_s);
    rs->moveNext();
    EXPECT_EQ(rs->value(0).toText(), u"经理"_s);
    // From the second of two rows this steps past the end, which is where eof() becomes true.
    rs->moveNext();
    EXPECT_TRUE(rs->eof());

    const auto employees = open(Source::table(u"员工档案"_s));
    EXPECT_EQ(employees->fieldCount(), 27);
    // Fields are numbered from 0, so 26 is the last of the 27.
    EXPECT_EQ(employees->fieldName(26), u"排班"_s);
}

TEST_P(EveryEngine, ConditionsOnCodesIgnoreLetterCaseAndDatesReadAsDates) {
    addEmployee(u"AB1"_s, u"张三"_s);
    addEmployee(u"CD2"_s, u"李四"_s);
    const auto rs =
        open(Source::table(u"员工档案"_s).where(Condition::equal(u"员工编号"_s, Value(u"ab1"_s))));
    ASSERT_EQ(rs->recordCount(), 1);
    EXPECT_EQ(rs->value(u"员工姓名"_s).toText(), u"张三"_s);
    // The value comes typed as a date and not as plain text, while toText() still gives the form
    // the row was stored with.
    const Value born = rs->value(u"出生日期"_s);
    EXPECT_EQ(born.type(), ValueType::DateTime);
    EXPECT_EQ(born.toText(), u"1990-05-17 00:00:00"_s);
}

TEST_P(EveryEngine, ANewRowIsStoredAndReadBackAsTheDatabaseHoldsIt) {
    const auto rs = open(Source::table(u"员工评价"_s));
    rs->addNew();
    rs->setValue(u"员工编号"_s, Value(u"E1"_s));
    // Given without seconds: 08:30 has to become 08:30:00 on its way into the table.
    rs->setValue(u"评价日期"_s, Value(u"2024-02-29 08:30"_s));
    rs->setValue(u"得分"_s, Value(87));
    rs->update();
    ASSERT_EQ(rs->recordCount(), 1);
    // Read without a requery: after update() the current row already shows the stored form and not
    // the text that was set.
    EXPECT_EQ(rs->value(u"评价日期"_s).toText(), u"2024-02-29 08:30:00"_s);
    EXPECT_EQ(rs->value(u"得分"_s).toInteger(), 87);
    EXPECT_EQ(db().scalar(u"SELECT 评价日期 FROM 员工评价 WHERE 员工编号 = 'E1'"_s),
              u"2024-02-29 08:30:00"_s);
    EXPECT_EQ(db().scalar(u"SELECT 得分 FROM 员工评价"_s), u"87"_s);
}

// A server keeps a changed row's new version where it has room, often after the others; the rows
// still come in the order they were added, with or without a condition.
TEST_P(EveryEngine, RowsComeInTheOrderTheyWereAddedAfterAChange) {
    for (const QString& code : {u"AB1"_s, u"CD2"_s, u"EF3"_s})
        addEmployee(code, u"张三"_s);
    db().exec(u"UPDATE 员工档案 SET 员工姓名 = '张三丰' WHERE 员工编号 = 'AB1'"_s);
    // Every employee is added with 性别 男, so the condition leaves out nobody and both sources must
    // give the same list.
    for (const Source& source :
         {Source::table(u"员工档案"_s),
          Source::table(u"员工档案"_s).where(Condition::equal(u"性别"_s, Value(u"男"_s)))}) {
        const auto rs = open(source);
        QStringList codes;
        // There is no move to the start, as a recordset that has just been opened stands on its
        // first row.
        for (; !rs->eof(); rs->moveNext())
            codes << rs->value(u"员工编号"_s).toText();
        EXPECT_EQ(codes, (QStringList{u"AB1"_s, u"CD2"_s, u"EF3"_s}));
    }
}

TEST_P(EveryEngine, AChangeAndADeleteReachTheDatabase) {
    addEmployee(u"AB1"_s, u"张三"_s);
    addEmployee(u"CD2"_s, u"李四"_s);
    const auto rs = open(Source::table(u"员工档案"_s));
    // The recordset stands on AB1, the first row added, so that is the row changed here; CD2 is
    // the one deleted below.
    rs->setValue(u"员工姓名"_s, Value(u"张三丰"_s));
    rs->update();
    EXPECT_EQ(db().scalar(u"SELECT 员工姓名 FROM 员工档案 WHERE 员工编号 = 'AB1'"_s), u"张三丰"_s);
    rs->moveNext();
    // Takes effect in the database at once, with no update() after it.
    rs->deleteCurrent();
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM 员工档案"_s), u"1"_s);
}

TEST_P(EveryEngine, ADuplicateInOtherLettersIsRefusedAndStaysPending) {
    db().exec(u"INSERT INTO 部门管理 (部门名称) VALUES ('Kasse')"_s);
    const auto rs = open(Source::table(u"部门管理"_s));
    rs->addNew();
    rs->setValue(0, Value(u"KASSE"_s));
    // KASSE and the stored Kasse count as the same name, so the table refuses the row.
    const DbError error = refusalOf([&] { rs->update(); });
    EXPECT_EQ(error.number(), ErrorNumber::ConstraintViolation);
    EXPECT_EQ(error.description(), u"表“部门管理”的字段“部门名称”中已有相同的值，不能重复。"_s);
    EXPECT_EQ(rs->editMode(), EditMode::Adding);
    // The new row is still pending after the refusal, so correcting the value and calling update()
    // again is enough. A second addNew() is not needed, and the table ends with two rows.
    rs->setValue(0, Value(u"Tresor"_s));
    rs->update();
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM 部门管理"_s), u"2"_s);
}

TEST_P(EveryEngine, ABlankRequiredFieldIsRefusedWithTheSameSentence) {
    const auto rs = open(Source::table(u"员工职务"_s));
    rs->addNew();
    // Spaces alone count as blank. The expected sentence is one literal for both engines, so they
    // have to word the refusal alike.
    rs->setValue(0, Value(u"  "_s));
    const DbError error = refusalOf([&] { rs->update(); });
    EXPECT_EQ(error.number(), ErrorNumber::ConstraintViolation);
    EXPECT_EQ(error.description(), u"表“员工职务”的字段“员工职务”不能为空。"_s);
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM 员工职务"_s), u"0"_s);
}

// Two workstations read the same row; the second to save would overwrite the first one's change
// without ever seeing it. It is refused, and the first one's change stays.
TEST_P(EveryEngine, TheSecondOfTwoSavesOfOneRowIsRefusedNotLost) {
    addEmployee(u"AB1"_s, u"张三"_s);
    const auto first = open(Source::table(u"员工档案"_s));
    const auto second = open(Source::table(u"员工档案"_s));
    // Makes sure the second recordset holds the old version before the first one saves. A row
    // fetched after that would already be the new one, and there would be no conflict to refuse.
    EXPECT_EQ(second->value(u"员工姓名"_s).toText(), u"张三"_s);

    first->setValue(u"员工姓名"_s, Value(u"张三丰"_s));
    first->update();
    // A different field from the one the first workstation changed. The save is refused all the
    // same, so the check covers more of the row than the field being written.
    second->setValue(u"籍贯"_s, Value(u"上海"_s));
    const DbError error = refusalOf([&] { second->update(); });
    EXPECT_EQ(error.number(), ErrorNumber::ChangedElsewhere);
    EXPECT_TRUE(
        error.description().startsWith(u"表“员工档案”中的这条记录在读出之后已被其他用户或窗口修改或删除"_s));
    EXPECT_EQ(second->editMode(), EditMode::Editing);
    // The NULL shows that nothing of the refused save was written.
    EXPECT_EQ(db().rows(u"SELECT 员工姓名, 籍贯 FROM 员工档案"_s),
              (std::vector<QStringList>{{u"张三丰"_s, u"NULL"_s}}));

    // Read again, the second workstation's change applies to the row as it now is.
    ASSERT_TRUE(second->resyncCurrent());
    EXPECT_EQ(second->value(u"员工姓名"_s).toText(), u"张三丰"_s);
    second->setValue(u"籍贯"_s, Value(u"上海"_s));
    second->update();
    // Both changes now stand: the reread took in the first one, and the second was made on top of
    // it.
    EXPECT_EQ(db().rows(u"SELECT 员工姓名, 籍贯 FROM 员工档案"_s),
              (std::vector<QStringList>{{u"张三丰"_s, u"上海"_s}}));
}

// The column's own comparison ignores letter case and would find kasse equal to Kasse, so the
// check for a change elsewhere needs a stricter one. Otherwise this save would overwrite the other
// without a word.
TEST_P(EveryEngine, AChangeOfLetterCaseElsewhereCountsAsAChange) {
    db().exec(u"INSERT INTO 部门管理 (部门名称) VALUES ('kasse')"_s);
    const auto rs = open(Source::table(u"部门管理"_s));
    // Reads the row before it is changed elsewhere, so that the recordset holds the old letters.
    EXPECT_EQ(rs->value(0).toText(), u"kasse"_s);
    db().exec(u"UPDATE 部门管理 SET 部门名称 = 'Kasse'"_s);
    rs->setValue(0, Value(u"Tresor"_s));
    EXPECT_EQ(refusalOf([&] { rs->update(); }).number(), ErrorNumber::ChangedElsewhere);
    EXPECT_EQ(db().scalar(u"SELECT 部门名称 FROM 部门管理"_s), u"Kasse"_s);
}

TEST_P(EveryEngine, ARowDeletedElsewhereIsNeitherChangedNorDeleted) {
    addEmployee(u"AB1"_s, u"张三"_s);
    const auto rs = open(Source::table(u"员工档案"_s));
    // The row has to be read before it disappears, since the old version is what the delete and
    // the update start from.
    EXPECT_EQ(rs->value(u"员工姓名"_s).toText(), u"张三"_s);
    db().exec(u"DELETE FROM 员工档案"_s);
    EXPECT_EQ(refusalOf([&] { rs->deleteCurrent(); }).number(), ErrorNumber::ChangedElsewhere);
    // After the refused delete the recordset still stands on the same row, and a change to it can
    // be started; it is update() that finds the row gone.
    rs->setValue(u"员工姓名"_s, Value(u"李四"_s));
    EXPECT_EQ(refusalOf([&] { rs->update(); }).number(), ErrorNumber::ChangedElsewhere);
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM 员工档案"_s), u"0"_s);
    // False tells the caller that there is no row left to read, where the reread of a changed row
    // gives true.
    EXPECT_FALSE(rs->resyncCurrent());
}

TEST_P(EveryEngine, AFreeStatementReadsWithItsOwnColumnsAndIsReadOnly) {
    addEmployee(u"AB1"_s, u"张三"_s);
    addEmployee(u"CD2"_s, u"李四"_s);
    // Both codes pass the condition, and the descending order puts CD2 first. The date keeps its
    // type in a free statement too, though no table source describes the column.
    const auto rs = open(Source::statement(
        u"SELECT 员工编号 AS 编号, 出生日期 FROM 员工档案 WHERE 员工编号 <> 'zz' ORDER BY 员工编号 DESC"_s));
    ASSERT_EQ(rs->recordCount(), 2);
    EXPECT_EQ(rs->fieldName(0), u"编号"_s);
    EXPECT_EQ(rs->value(0).toText(), u"CD2"_s);
    EXPECT_EQ(rs->value(1).type(), ValueType::DateTime);
    EXPECT_FALSE(rs->isUpdatable());
    // Refused as soon as a value is set, not first at update().
    EXPECT_EQ(refusalOf([&] { rs->setValue(0, Value(u"x"_s)); }).number(), ErrorNumber::ReadOnlySource);

    // A statement that writes is refused as a source, and the count after it shows both rows still
    // in place.
    const DbError write = refusalOf([&] { open(Source::statement(u"DELETE FROM 员工档案"_s)); });
    EXPECT_EQ(write.number(), ErrorNumber::BadStatement);
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM 员工档案"_s), u"2"_s);
}

TEST_P(EveryEngine, AMissingTableIsNamed) {
    // Differs from an existing table by its last character, so the message has to carry the whole
    // name for the text to be found.
    const DbError error = refusalOf([&] { open(Source::table(u"员工档案2"_s)); });
    EXPECT_EQ(error.number(), ErrorNumber::NoSuchTable);
    EXPECT_TRUE(error.description().contains(u"员工档案2"_s)) << error.description().toStdString();
}

// Two engines times two kinds give four runs of each test, named by their printed values.
INSTANTIATE_TEST_SUITE_P(, EveryEngine,
                         ::testing::Combine(::testing::Values(Engine::File, Engine::Server),
                                            ::testing::Values(Kind::Keyset, Kind::Snapshot)),
                         quorrin::test::PrintedName());

} // namespace

namespace {

// A server of its own, since it is restarted under the recordset.
TEST(ServerRestartTest, TheSaveThatMeetsARestartIsRefusedClearlyAndTheNextOneWorks) {
    if (!quorrin::test::PostgresServer::isAvailable())
        GTEST_SKIP() << "PostgreSQL 15 is not installed: the tests on a server are skipped";
    quorrin::test::PostgresServer server;
    server.createDatabase(u"restarted"_s);
    const QString conninfo = server.conninfo(u"restarted"_s);
    PgConnection(conninfo).execute(u"INSERT INTO 部门管理 (部门名称) VALUES ('营业部')"_s);
    auto connection = std::make_shared<Connection>(ConnectionString::forServer(conninfo));
    connection->open();
    Recordset rs;
    rs.open(Source::table(u"部门管理"_s), connection);
    // Reads the row while the connection still works, so that the save is the first thing to meet
    // the restart.
    ASSERT_EQ(rs.value(0).toText(), u"营业部"_s);

    // The restart cuts the connection without the Connection object being told; it finds out with
    // its next statement.
    server.stop();
    server.start();
    rs.setValue(0, Value(u"信贷部"_s));
    // A save is not repeated by itself after the connection is lost, so the caller has to hear of
    // it.
    const DbError lost = refusalOf([&] { rs.update(); });
    EXPECT_EQ(lost.number(), ErrorNumber::ServerUnavailable);
    EXPECT_TRUE(lost.description().contains(u"连接已断开"_s)) << lost.description().toStdString();
    // The change is kept through the failure, so the update() below needs no second setValue(). It
    // connects again and writes the row.
    EXPECT_EQ(rs.editMode(), EditMode::Editing);

    rs.update();
    // Read over a separate connection, so the value comes from the table and not from the
    // recordset.
    EXPECT_EQ(PgConnection(conninfo).execute(u"SELECT 部门名称 FROM 部门管理"_s).text(0, 0), u"信贷部"_s);
}

} // namespace

namespace {

// The tests' own server restarted under a connection that sat idle: each way the recordset layer reads
// connects again and reads at its first attempt, on the same connection, with nothing said.
struct ReadAfterRestart {
    // One way of reading. It is handed everything that was opened before the restart, uses what it
    // needs and has to return the department added last.
    const char* name;
    // Reads with what was opened before the restart; what was read, as text.
    std::function<QString(Connection& connection, Recordset& keyset, Recordset& snapshot)> read;
};
void PrintTo(const ReadAfterRestart& row, std::ostream* out) {
    quorrin::test::printRowName(row, out);
}

// The highest rowid belongs to the row added last, which the test renames to 营业部, so the first row
// of this result is the expected answer.
const QString kLastDepartment = u"SELECT 部门名称 FROM 部门管理 ORDER BY rowid DESC LIMIT 1"_s;

class ServerRestartRead : public ::testing::TestWithParam<ReadAfterRestart> {};

TEST_P(ServerRestartRead, SucceedsAtTheFirstAttempt) {
    if (!quorrin::test::PostgresServer::isAvailable())
        GTEST_SKIP() << "PostgreSQL 15 is not installed: the tests on a server are skipped";
    const TestDatabase db(Engine::Server);
    // More rows than a keyset reads ahead around its current one.
    db.exec(
        u"INSERT INTO 部门管理 (部门名称) SELECT 'D' || lpad(n::text, 3, '0') FROM generate_series(1, 200) n"_s);
    auto connection = std::make_shared<Connection>(db.connectionString());
    connection->open();
    // Opened on the first of 200 rows, so the last one, D200, has not been read when the server
    // restarts.
    Recordset keyset;
    keyset.setCursorLocation(CursorLocation::Server);
    keyset.open(Source::table(u"部门管理"_s), connection, CursorType::Keyset);
    Recordset snapshot;
    snapshot.setCursorLocation(CursorLocation::Client);
    snapshot.open(Source::table(u"部门管理"_s), connection, CursorType::Static);
    // Renamed after both recordsets were opened. An answer from memory would be D200, so 营业部 shows
    // that the read really went to the restarted server.
    db.exec(u"UPDATE 部门管理 SET 部门名称 = '营业部' WHERE 部门名称 = 'D200'"_s);

    // Stops the server that the other server tests share, so it has to be started again before
    // anything else can use it.
    quorrin::test::PostgresServer::shared().stop();
    quorrin::test::PostgresServer::shared().start();
    QString read;
    // One call and no retry: a read that reports the lost connection fails here, even if the next
    // attempt would succeed.
    EXPECT_NO_THROW(read = GetParam().read(*connection, keyset, snapshot));
    EXPECT_EQ(read, u"营业部"_s);
}

INSTANTIATE_TEST_SUITE_P(
    , ServerRestartRead,
    ::testing::Values(ReadAfterRestart{"KeysetRequery",
                                       [](Connection&, Recordset& keyset, Recordset&) {
                                           // Fetches the keys again and then the last row, so both
                                           // kinds of read come after the restart.
                                           keyset.requery();
                                           keyset.moveLast();
                                           return keyset.value(0).toText();
                                       }},
                      ReadAfterRestart{"KeysetRowNotReadYet",
                                       [](Connection&, Recordset& keyset, Recordset&) {
                                           // Uses the keys from before the restart; the row behind
                                           // the last of them is what has to be fetched.
                                           keyset.moveLast();
                                           return keyset.value(0).toText();
                                       }},
                      ReadAfterRestart{"SnapshotRequery",
                                       [](Connection&, Recordset&, Recordset& snapshot) {
                                           // A snapshot holds its rows from the time it was
                                           // opened, so the new name appears after it has been
                                           // read as a whole again.
                                           snapshot.requery();
                                           snapshot.moveLast();
                                           return snapshot.value(0).toText();
                                       }},
                      ReadAfterRestart{"CurrentRowReadAgain",
                                       [](Connection&, Recordset&, Recordset& snapshot) {
                                           snapshot.moveLast();
                                           // moveLast() alone would show the D200 kept in the
                                           // snapshot; this reads that one row again from the
                                           // server.
                                           snapshot.resyncCurrent();
                                           return snapshot.value(0).toText();
                                       }},
                      ReadAfterRestart{"FreeSelectOpened",
                                       [](Connection&, Recordset&, Recordset& snapshot) {
                                           Recordset query;
                                           query.setCursorLocation(CursorLocation::Client);
                                           // Opens a new recordset on the connection that was cut,
                                           // taken from the snapshot, so opening itself has to
                                           // connect again.
                                           query.open(Source::statement(kLastDepartment),
                                                      snapshot.activeConnection(), CursorType::Static);
                                           return query.value(0).toText();
                                       }},
                      ReadAfterRestart{"ColumnOfTexts",
                                       [](Connection& connection, Recordset&, Recordset&) {
                                           const TextColumn names =
                                               readTextColumn(connection, u"部门管理"_s, u"部门名称"_s);
                                           // The texts come in the order the rows were added, so
                                           // the renamed row is the last of them.
                                           return names.text(names.size() - 1);
                                       }},
                      ReadAfterRestart{
                          "ReadTransaction",
                          [](Connection& connection, Recordset&, Recordset&) {
                              // Nothing has been read in this transaction yet, so it can begin on
                              // a new connection without losing anything.
                              const ReadTransaction transaction(connection);
                              return rowsOf(connection, kLastDepartment).front().front().toText();
                          }}),
    quorrin::test::PrintedName());

// Inside a transaction the statements before the loss went with it: a read that meets the loss is not
// run again on its own, and the transaction's owner hears of the loss.
TEST(ServerRestartTest, AReadInsideATransactionIsNotRunAgain) {
    if (!quorrin::test::PostgresServer::isAvailable())
        GTEST_SKIP() << "PostgreSQL 15 is not installed: the tests on a server are skipped";
    const TestDatabase db(Engine::Server);
    const PgConnection server(ConnectionString::server(db.connectionString()));
    {
        // Ends without commit and with its connection gone. Its destructor has to bear that, or
        // the read after the block would not be reached.
        const PgTransaction transaction(server);
        // Puts a statement into the transaction before the loss, so there is something that a
        // silent new connection would drop.
        server.read(u"SELECT 1"_s);
        quorrin::test::PostgresServer::shared().stop();
        quorrin::test::PostgresServer::shared().start();
        const DbError lost = refusalOf([&] { server.read(u"SELECT 2"_s); });
        EXPECT_EQ(lost.number(), ErrorNumber::ServerUnavailable);
        EXPECT_TRUE(lost.description().contains(u"连接已断开"_s)) << lost.description().toStdString();
    }
    // With the transaction ended, the same PgConnection connects again by itself and the read
    // succeeds at once.
    EXPECT_EQ(server.read(u"SELECT 3"_s).int64(0, 0), 3);
}

// A statement that is not a read is never sent twice: the one that meets the loss fails, whatever it
// was; the next connects again.
TEST(ServerRestartTest, AStatementThatIsNotAReadIsNotRunAgain) {
    if (!quorrin::test::PostgresServer::isAvailable())
        GTEST_SKIP() << "PostgreSQL 15 is not installed: the tests on a server are skipped";
    const TestDatabase db(Engine::Server);
    const PgConnection server(ConnectionString::server(db.connectionString()));
    // Uses the connection once before the restart, so that the INSERT is the statement that meets
    // the loss.
    server.execute(u"SELECT 1"_s);
    quorrin::test::PostgresServer::shared().stop();
    quorrin::test::PostgresServer::shared().start();
    const DbError lost =
        refusalOf([&] { server.execute(u"INSERT INTO 部门管理 (部门名称) VALUES ('营业部')"_s); });
    EXPECT_EQ(lost.number(), ErrorNumber::ServerUnavailable);
    EXPECT_TRUE(lost.description().contains(u"连接已断开"_s)) << lost.description().toStdString();
    // Zero rows show that the INSERT was not sent again behind the caller's back once it had been
    // reported as failed.
    EXPECT_EQ(db.scalar(u"SELECT count(*) FROM 部门管理"_s), u"0"_s);
    server.execute(u"INSERT INTO 部门管理 (部门名称) VALUES ('营业部')"_s);
    // One row: the second call was carried out once, and nothing of the first came after it.
    EXPECT_EQ(db.scalar(u"SELECT count(*) FROM 部门管理"_s), u"1"_s);
}

} // namespace

// A statement that runs on one thread is stopped from another, on either engine; the connection then
// serves the next statement.
class EveryEngineConnection : public ::testing::TestWithParam<Engine> {};

TEST_P(EveryEngineConnection, AStatementIsInterruptedFromAnotherThread) {
    if (!TestDatabase::isAvailable(GetParam()))
        GTEST_SKIP() << "PostgreSQL 15 is not installed: the tests on a server are skipped";
    const TestDatabase db(GetParam());
    Connection connection(db.connectionString());
    connection.open();
    // Long enough to be met while it runs, short enough to end by itself should nothing stop it.
    const QString counting = u"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < "
                             u"100000000) SELECT count(*) FROM c"_s;
    // Runs a statement by the way that fits the engine and returns its first value as text.
    // server() is used on a server connection, handle() and filePath() on a file.
    const auto run = [&](const QString& sql) {
        if (connection.isServer())
            return connection.server().execute(sql).text(0, 0);
        Statement statement(connection.handle(), sql, connection.filePath());
        // count(*) gives a single row, so this one step does the whole counting and is where the
        // interrupt has to take hold.
        statement.step();
        return statement.columnText(0);
    };
    // Atomic because both threads use it while the statement runs. failure needs no such
    // protection: it is written before ended is set and read after the join.
    std::atomic<bool> ended{false};
    std::optional<DbError> failure;
    std::thread statement([&] {
        // An exception that left the thread's function would end the whole program, so the refusal
        // is kept here and checked on the test's own thread.
        try {
            run(counting);
        } catch (const DbError& error) {
            failure = error;
        }
        // Set whether the statement was stopped or ran to its end; otherwise the loop below would
        // go on for ever.
        ended = true;
    });
    while (!ended) { // a stop asked before the statement has begun stops nothing: ask again
        connection.interrupt();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    statement.join();
    // Empty would mean that the statement counted to the end and no interrupt reached it.
    EXPECT_TRUE(failure.has_value());
    // The last interrupt may have come after the statement had already ended. It must not stay
    // behind and stop this one.
    EXPECT_EQ(run(u"SELECT 7"_s), u"7"_s);
}

// Cursor kinds play no part here, since the interrupt concerns the connection, so the engine is
// the whole parameter.
INSTANTIATE_TEST_SUITE_P(, EveryEngineConnection, ::testing::Values(Engine::File, Engine::Server),
                         quorrin::test::PrintedName());
