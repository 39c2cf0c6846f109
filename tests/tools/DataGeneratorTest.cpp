/*
 * Fills fresh database files with generated rows and compares what the tables hold afterwards. The
 * rows go in through a handle of the tools' own, which is closed before TestDatabase reads the
 * file back, either row by row or as four counts. The cases cover repeatability by seed, refused
 * sizes that add nothing, and a failed second run that leaves the first run's rows as they were.
 */
#include "DataGenerator.h"

#include "DatabaseFile.h"
#include "GTestPrinters.h"
#include "TestDatabase.h"
#include "data/DbError.h"

#include <functional>
#include <gtest/gtest.h>

using namespace quorrin;
using namespace quorrin::test;
using quorrin::tools::SyntheticSize;

namespace {

QString u(const char* text) {
    return QString::fromUtf8(text);
}

void fill(const TestDatabase& db, const std::function<void(sqlite3*)>& generate) {
    tools::DatabaseFile file(db.filePath());
    generate(file.handle());
    file.close();
}

// Evaluations follow the employees in one list, so a single comparison covers both tables.
std::vector<QStringList> everyRow(const TestDatabase& db) {
    auto rows = db.rows(u("SELECT * FROM 员工档案"));
    for (QStringList& row : db.rows(u("SELECT * FROM 员工评价")))
        rows.push_back(row);
    return rows;
}

// The counts are joined in the order departments, titles, employees, evaluations, so four empty
// tables read "0 0 0 0".
QString counts(const TestDatabase& db) {
    return db
        .rows(u("SELECT (SELECT count(*) FROM 部门管理), (SELECT count(*) FROM 员工职务), "
                "(SELECT count(*) FROM 员工档案), (SELECT count(*) FROM 员工评价)"))
        .front()
        .join(u(" "));
}

} // namespace

TEST(DataGeneratorTest, TheSameSeedGivesTheSameRowsAndAnotherSeedOthers) {
    TestDatabase first, again, other;
    fill(first, [](sqlite3* db) { tools::addSyntheticData(db, {50, 300, 7}); });
    fill(again, [](sqlite3* db) { tools::addSyntheticData(db, {50, 300, 7}); });
    fill(other, [](sqlite3* db) { tools::addSyntheticData(db, {50, 300, 8}); });
    EXPECT_EQ(everyRow(first), everyRow(again));
    EXPECT_NE(everyRow(first), everyRow(other));
}

TEST(DataGeneratorTest, RefusesSizesItCannotMakeAndAddsNothing) {
    // {0, 5, 1} asks for five evaluations with no employee to receive them.
    const SyntheticSize refused[] = {
        {-1, 0, 1}, {0, -1, 1}, {0, 5, 1}, {SyntheticSize::MaxEmployees + 1, 0, 1}};
    for (const SyntheticSize& size : refused) {
        TestDatabase db;
        tools::DatabaseFile file(db.filePath());
        EXPECT_THROW(tools::addSyntheticData(file.handle(), size), std::invalid_argument) << size.employees;
        file.close();
        EXPECT_EQ(counts(db), u("0 0 0 0"));
    }
}

TEST(DataGeneratorTest, ARowTheFileRefusesUndoesTheWholeSet) {
    TestDatabase db;
    fill(db, tools::addSampleData);
    const QString before = counts(db);
    tools::DatabaseFile file(db.filePath());
    try {
        tools::addSampleData(file.handle()); // the same employee codes again
        // ADD_FAILURE records the failure and goes on, so the counts are still compared below.
        ADD_FAILURE() << "a duplicate 员工编号 was accepted";
    } catch (const data::DbError& e) {
        EXPECT_TRUE(e.isConstraintViolation()) << e.description().toStdString();
    }
    file.close();
    EXPECT_EQ(counts(db), before);
}
