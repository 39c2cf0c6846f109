#include "TestDatabase.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/Recordset.h"
#include "data/Schema.h"

#include <gtest/gtest.h>
#include <memory>

using namespace quorrin::data;
using quorrin::test::TestDatabase;

namespace {

QString u(const char* text) {
    return QString::fromUtf8(text);
}

struct ListTable {
    const char* table;
    const char* column;
};

struct Refusal {
    const char* name; // the row's label
    bool null;
    const char* value;
    const char* already; // a row the table holds before, or null
    const char* said;    // what the description says beyond table and column
};

const ListTable kListTables[] = {{"部门管理", "部门名称"}, {"员工职务", "员工职务"}};

const Refusal kRefusals[] = {
    {"Null", true, "", nullptr, "不能为空"},
    {"EmptyText", false, "", nullptr, "不能为空"},
    {"OnlySpaces", false, "   ", nullptr, "不能为空"},
    {"SameName", false, "营业部", "营业部", "已有相同的值"},
    {"OtherLetterCase", false, "sales", "Sales", "已有相同的值"},
};

std::shared_ptr<Connection> connect(const TestDatabase& db) {
    auto connection = std::make_shared<Connection>(db.connectionString());
    connection->open();
    return connection;
}

std::unique_ptr<Recordset> openList(const TestDatabase& db, const ListTable& list) {
    auto rs = std::make_unique<Recordset>();
    rs->setCursorLocation(CursorLocation::Client);
    rs->open(Source::table(u(list.table)), connect(db), CursorType::Dynamic, LockType::Optimistic);
    return rs;
}

class ListTableRefusal : public ::testing::TestWithParam<std::tuple<ListTable, Refusal>> {};

} // namespace

// The list windows check nothing about names themselves: the table refuses an empty name and a
// second one that differs only in letter case, and says which table and column refused it.
TEST_P(ListTableRefusal, ARowIsRefusedWithTheTableAndColumnNamed) {
    const auto& [list, refusal] = GetParam();
    TestDatabase db;
    if (refusal.already)
        db.exec(u("INSERT INTO %1 VALUES ('%2')").arg(u(list.table), u(refusal.already)));
    auto rs = openList(db, list);
    rs->addNew();
    rs->setValue(0, refusal.null ? Value() : Value(u(refusal.value)));
    try {
        rs->updateBatch();
        ADD_FAILURE() << "stored";
    } catch (const DbError& error) {
        EXPECT_EQ(error.number(), ErrorNumber::ConstraintViolation);
        EXPECT_TRUE(error.description().contains(u(list.table))) << error.description().toStdString();
        EXPECT_TRUE(error.description().contains(u(list.column))) << error.description().toStdString();
        EXPECT_TRUE(error.description().contains(u(refusal.said))) << error.description().toStdString();
    }
    EXPECT_EQ(db.scalar(u("SELECT count(*) FROM %1").arg(u(list.table))), refusal.already ? u("1") : u("0"));
}

INSTANTIATE_TEST_SUITE_P(BothLists, ListTableRefusal,
                         ::testing::Combine(::testing::ValuesIn(kListTables), ::testing::ValuesIn(kRefusals)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).table == kListTables[0].table
                                                    ? "Departments"
                                                    : "Titles") +
                                    std::get<1>(info.param).name;
                         });

TEST(ListTableRulesTest, DistinctNamesWithInnerSpacesAreStored) {
    for (const ListTable& list : kListTables) {
        TestDatabase db;
        auto rs = openList(db, list);
        for (const char* name : {"营业部", "营业 二部", " 储蓄部"}) {
            rs->addNew();
            rs->setValue(0, Value(u(name)));
            rs->updateBatch();
        }
        EXPECT_EQ(db.scalar(u("SELECT count(*) FROM %1").arg(u(list.table))), u("3"));
    }
}

// A file made before the list tables had their rules: it passes the check at open, its empty and
// duplicate rows stay as they are, and its lists take new rows as before.
TEST(ListTableRulesTest, AFileMadeBeforeTheRulesOpensWithItsRowsAsTheyAre) {
    TestDatabase db(quorrin::test::Engine::File);
    db.exec(u("DROP TABLE 部门管理; CREATE TABLE 部门管理 (部门名称 TEXT COLLATE NOCASE);"
              "DROP TABLE 员工职务; CREATE TABLE 员工职务 (员工职务 TEXT COLLATE NOCASE);"
              "INSERT INTO 部门管理 VALUES ('营业部'), ('营业部'), (NULL), ('  ');"
              "INSERT INTO 员工职务 VALUES ('柜员'), ('柜员'), (NULL);"));
    auto connection = connect(db);
    EXPECT_NO_THROW(Schema::verifyIntegrity(*connection));
    auto departments = openList(db, kListTables[0]);
    EXPECT_EQ(departments->recordCount(), 4);
    departments->addNew();
    departments->setValue(0, Value(u("营业部")));
    EXPECT_NO_THROW(departments->updateBatch());
    EXPECT_EQ(openList(db, kListTables[1])->recordCount(), 3);
    EXPECT_EQ(db.scalar(u("SELECT count(*) FROM 部门管理 WHERE 部门名称 IS NULL")), u("1"));
}
