// The direct statements of the analysis and the import, on a file and on a server alike: the same
// SQL, values bound by number and never pasted, a batch written whole or not at all.
#include "data/QueryRunner.h"

#include "GTestPrinters.h"
#include "PostgresServer.h"
#include "TestDatabase.h"
#include "data/Connection.h"

#include <QDate>
#include <QTime>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>

using namespace quorrin::data;
using namespace Qt::StringLiterals;
using quorrin::test::Engine;
using quorrin::test::TestDatabase;

namespace {

// Runs the tests once on each engine. db_ reaches the same database apart from connection_, so it
// can prepare rows, check what was stored and stand in for another workstation.
class QueryRunner : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        if (!TestDatabase::isAvailable(GetParam()))
            GTEST_SKIP() << "PostgreSQL 15 is not installed ("
                         << quorrin::test::PostgresServer::programFolder().toStdString()
                         << "): the tests on a server are skipped";
        db_ = std::make_unique<TestDatabase>(GetParam());
        connection_ = std::make_unique<Connection>(db_->connectionString());
        connection_->open();
    }

    // Members are destroyed in reverse order, so connection_ is gone before the database it is
    // connected to. Keep db_ declared first.
    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<Connection> connection_;
};

TEST_P(QueryRunner, RowsCarryIntegersRealsTextsNullsAndDatesAsText) {
    db_->exec(
        u"INSERT INTO 员工评价 (员工编号, 评价日期, 得分, 其它备注) VALUES ('E1', '2024-03-05 10:20:30', 12, "
        u"NULL)"_s);
    const auto rows =
        rowsOf(*connection_,
               u"SELECT 得分, 评价日期, 其它备注, 得分 / 8.0, 员工编号 FROM 员工评价 WHERE 员工编号 = ?1"_s,
               {u"e1"_s}); // codes compare without letter case on both
    ASSERT_EQ(rows.size(), 1u);
    const QueryRow& row = rows.front();
    EXPECT_EQ(row[0].type(), ValueType::Integer);
    EXPECT_EQ(row[0].toInteger(), 12);
    EXPECT_EQ(row[1].toText(), u"2024-03-05 10:20:30"_s);
    EXPECT_EQ(row[1].toDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s), u"2024-03-05 10:20:30"_s);
    EXPECT_TRUE(row[2].isNull());
    // 12 / 8.0 is 1.5: the real divisor keeps the fraction on both engines, where two integers
    // would give 1.
    EXPECT_EQ(row[3].type(), ValueType::Double);
    EXPECT_DOUBLE_EQ(row[3].toDouble(), 1.5);
    // The stored letters come back, not those of the value that was searched for.
    EXPECT_EQ(row[4].toText(), u"E1"_s);
}

TEST_P(QueryRunner, PlaceholdersGoByNumberAndNotInsideQuotedText) {
    const auto rows =
        rowsOf(*connection_, u"SELECT CAST(?2 AS TEXT) || CAST(?1 AS TEXT), '?1'"_s, {u"b"_s, u"a"_s});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front()[0].toText(), u"ab"_s);
    EXPECT_EQ(rows.front()[1].toText(), u"?1"_s);
}

TEST_P(QueryRunner, AValueIsBoundNeverPastedIntoTheStatement) {
    // The apostrophe in the name would end a pasted literal early and the rest would run as SQL.
    // The same text is written and then searched for, so binding is tried in both directions.
    const QString hostile = u"O'Brien'); DROP TABLE 员工职务; --"_s;
    WriteBatch batch(*connection_);
    const int insert = batch.prepare(u"INSERT INTO 员工职务 (员工职务) VALUES (?1)"_s);
    batch.add(insert, std::vector<Value>{hostile});
    batch.commit();
    EXPECT_EQ(db_->scalar(u"SELECT COUNT(*) FROM 员工职务"_s), u"1"_s);
    const auto rows = rowsOf(*connection_, u"SELECT 员工职务 FROM 员工职务 WHERE 员工职务 = ?1"_s, {hostile});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front()[0].toText(), hostile);
}

// The values are chosen to show a loss: 1 << 40 is 1099511627776 and does not fit 32 bits, the
// year 987 has to be padded to 0987, and a null Value must arrive as NULL and not as empty text.
// One prepared statement serves both add() and run().
TEST_P(QueryRunner, ABatchStoresDatesNumbersAndNullsAsTheTableHoldsThem) {
    WriteBatch batch(*connection_);
    const int insert =
        batch.prepare(u"INSERT INTO 员工评价 (员工编号, 评价日期, 得分, 其它备注) VALUES (?1, ?2, ?3, ?4)"_s);
    batch.add(insert,
              std::vector<Value>{Value(u"E1"_s), Value::fromDateTime(QDate(2024, 2, 29), QTime(8, 30, 5)),
                                 Value(-87), Value()});
    // The 1 is widened before the shift; shifting a 32-bit int by 40 would be undefined.
    batch.run(insert,
              std::vector<Value>{Value(u"E2"_s), Value::fromDateTime(QDate(987, 1, 2), QTime(23, 59, 59)),
                                 Value(std::int64_t(1) << 40), Value(u"备注"_s)});
    batch.commit();
    EXPECT_EQ(db_->rows(u"SELECT 员工编号, 评价日期, 得分, 其它备注 FROM 员工评价 ORDER BY 员工编号"_s),
              (std::vector<QStringList>{{u"E1"_s, u"2024-02-29 08:30:05"_s, u"-87"_s, u"NULL"_s},
                                        {u"E2"_s, u"0987-01-02 23:59:59"_s, u"1099511627776"_s, u"备注"_s}}));
}

TEST_P(QueryRunner, ABatchIsWrittenOnlyWhenCommitted) {
    {
        // Ends with its block and without commit(), so none of its three rows may remain.
        WriteBatch batch(*connection_);
        const int insert = batch.prepare(u"INSERT INTO 部门管理 (部门名称) VALUES (?1)"_s);
        for (const QString& name : {u"甲"_s, u"乙"_s, u"丙"_s})
            batch.add(insert, std::vector<Value>{name});
    }
    EXPECT_EQ(db_->scalar(u"SELECT COUNT(*) FROM 部门管理"_s), u"0"_s);

    WriteBatch batch(*connection_);
    const int insert = batch.prepare(u"INSERT INTO 部门管理 (部门名称) VALUES (?1)"_s);
    for (const QString& name : {u"甲"_s, u"乙"_s, u"丙"_s})
        batch.add(insert, std::vector<Value>{name});
    // A count waits for the rows sent before it.
    const int rename = batch.prepare(u"UPDATE 部门管理 SET 部门名称 = 部门名称 || ?1 WHERE 部门名称 <> ?2"_s);
    // ?2 leaves out 甲, so two of the three rows change. A result of 0 would mean that the added
    // rows had not yet reached the table.
    EXPECT_EQ(batch.run(rename, std::vector<Value>{u"部"_s, u"甲"_s}), 2);
    batch.commit();
    std::vector<QStringList> names = db_->rows(u"SELECT 部门名称 FROM 部门管理 ORDER BY 部门名称"_s);
    // The expected order is that of the code points: 丙 is U+4E19, 乙 is U+4E59 and 甲 is U+7532.
    EXPECT_EQ(names, (std::vector<QStringList>{{u"丙部"_s}, {u"乙部"_s}, {u"甲"_s}}));
}

TEST_P(QueryRunner, ForEachRowVisitsEveryRowInOrder) {
    // Added as b, A, c, so the order seen comes from ORDER BY and not from the inserts.
    db_->exec(u"INSERT INTO 部门管理 (部门名称) VALUES ('b'); INSERT INTO 部门管理 (部门名称) VALUES ('A'); "
              u"INSERT INTO 部门管理 (部门名称) VALUES ('c')"_s);
    QStringList seen;
    forEachRow(*connection_, u"SELECT 部门名称 FROM 部门管理 ORDER BY 部门名称"_s,
               [&](const TextRow& row) { seen << row.text(0); });
    EXPECT_EQ(seen, (QStringList{u"A"_s, u"b"_s, u"c"_s}));
}

// The import plans against the keys it read; what another workstation commits meanwhile is not
// half in them.
TEST_P(QueryRunner, AReadTransactionSeesOneStateThroughout) {
    db_->exec(u"INSERT INTO 部门管理 (部门名称) VALUES ('甲')"_s);
    const QString count = u"SELECT COUNT(*) FROM 部门管理"_s;
    {
        // The count is taken before and after another connection's insert. Inside the block it
        // stays 1; once the transaction has ended it is 2.
        const ReadTransaction read(*connection_);
        EXPECT_EQ(rowsOf(*connection_, count).front()[0].toInteger(), 1);
        db_->exec(u"INSERT INTO 部门管理 (部门名称) VALUES ('乙')"_s);
        EXPECT_EQ(rowsOf(*connection_, count).front()[0].toInteger(), 1);
    }
    EXPECT_EQ(rowsOf(*connection_, count).front()[0].toInteger(), 2);
}

// Work that is abandoned between two statements: once the stop is set, no statement is sent any more,
// on either engine; cleared, the connection serves again.
TEST_P(QueryRunner, NoStatementRunsOnceTheStopIsSet) {
    const auto stop = std::make_shared<std::atomic<bool>>(false);
    // The connection watches the shared flag and takes no copy of its value: later stores of true
    // and of false both take effect without another stopWhen().
    connection_->stopWhen(stop);
    EXPECT_EQ(rowsOf(*connection_, u"SELECT 1"_s).front()[0].toInteger(), 1);
    stop->store(true);
    // Reading all rows, writing and visiting row by row are tried in turn, since each is an entry
    // of its own and has to look at the flag.
    EXPECT_THROW(rowsOf(*connection_, u"SELECT 2"_s), DbError);
    EXPECT_THROW(runStatements(*connection_, u"INSERT INTO 部门管理 (部门名称) VALUES ('甲')"_s), DbError);
    EXPECT_THROW(forEachRow(*connection_, u"SELECT 3"_s, [](const TextRow&) {}), DbError);
    stop->store(false);
    // The 0 also shows that the refused INSERT wrote nothing.
    EXPECT_EQ(rowsOf(*connection_, u"SELECT COUNT(*) FROM 部门管理"_s).front()[0].toInteger(), 0);
}

// On the file the stop also ends a statement that already runs, without anyone interrupting it: a
// stop set just after the check before the statement still ends it soon. (A server's statement is
// ended by the cancel.)
TEST_P(QueryRunner, AStatementRunningOnTheFileEndsSoonOnceTheStopIsSet) {
    if (GetParam() == Engine::Server)
        GTEST_SKIP() << "a server's result comes whole";
    const auto stop = std::make_shared<std::atomic<bool>>(false);
    connection_->stopWhen(stop);
    int rows = 0;
    // The callback sets the stop at the first row of a statement that would give a million. The
    // exception has to come out of forEachRow itself, as the callback throws nothing.
    EXPECT_THROW(
        forEachRow(*connection_,
                   u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000) "
                   "SELECT i FROM n"_s,
                   [&](const TextRow&) {
                       ++rows;
                       stop->store(true);
                   }),
        DbError);
    EXPECT_GE(rows, 1);
    // Some more rows may pass before the flag is looked at again, so the test sets a bound and not
    // an exact number.
    EXPECT_LT(rows, 1000);
}

// The file's runs need no server; the server's runs skip themselves in SetUp where none is
// installed.
INSTANTIATE_TEST_SUITE_P(Engines, QueryRunner, ::testing::Values(Engine::File, Engine::Server));

} // namespace
