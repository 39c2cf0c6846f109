/*
 * Checks the SQLite layer against real files: how a DatabaseHandle opens, closes and moves, which
 * VFS it goes through, how a Statement reads columns as text, and what the quick check says of a
 * file. Each test makes its own TestDatabase on the file engine and then opens the same path
 * again, so one connection can be used to check what the other did. Where a refusal is expected,
 * refusalOf hands back the DbError, so that its number and description can be compared. The last
 * test goes through Connection and Schema instead of a bare handle.
 */
#include "data/Sqlite.h"

#include "Refusal.h"
#include "TestDatabase.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/Schema.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace quorrin::data;
using namespace Qt::StringLiterals;
using quorrin::test::Engine;
using quorrin::test::refusalOf;
using quorrin::test::TestDatabase;

namespace {

// The VFS that a handle's main database goes through, as SQLite names it.
QString vfsOf(sqlite3* db) {
    char* name = nullptr;
    // A failure gives a null QString, which equals none of the names the cases expect, so it shows
    // up as a failed comparison.
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_VFSNAME, &name) != SQLITE_OK)
        return {};
    // SQLite allocates the name and leaves it to the caller, so it is copied before sqlite3_free
    // releases it.
    const QString result = QString::fromUtf8(name);
    sqlite3_free(name);
    return result;
}

TEST(DatabaseHandleTest, OpensAFileWithExtendedResultCodes) {
    TestDatabase db(Engine::File);
    db.exec(u"INSERT INTO 管理用户 VALUES ('admin', 'x', 'Administrators')"_s);
    const DatabaseHandle handle(db.filePath(), SQLITE_OPEN_READWRITE);
    ASSERT_NE(handle.get(), nullptr);
    EXPECT_EQ(handle.path(), db.filePath());
    // The key differs from the stored 'admin' in letter case alone, so the refusal also shows that
    // the column compares without case. With extended result codes off, the answer would be the
    // plain SQLITE_CONSTRAINT (19) instead of SQLITE_CONSTRAINT_UNIQUE (19 + 8 * 256 = 2067).
    EXPECT_EQ(sqlite3_exec(handle.get(), "INSERT INTO 管理用户 VALUES ('ADMIN', 'y', 'Guest')", nullptr,
                           nullptr, nullptr),
              SQLITE_CONSTRAINT_UNIQUE);
}

TEST(DatabaseHandleTest, ClosesTheFileWhenItGoes) {
    TestDatabase db(Engine::File);
    const QString sharedMemory = db.filePath() + u"-shm"_s;
    {
        const DatabaseHandle handle(db.filePath(), SQLITE_OPEN_READWRITE);
        // A connection to a WAL database maps the -shm file when it first reads, so the statement
        // has to be stepped. Declared after the handle, it is finalized before the handle closes.
        Statement read(handle.get(), u"SELECT count(*) FROM 部门管理"_s, db.filePath());
        ASSERT_TRUE(read.step());
        EXPECT_TRUE(QFileInfo::exists(sharedMemory));
    }
    // The last connection to a WAL database removes its side files as it closes.
    EXPECT_FALSE(QFileInfo::exists(sharedMemory));
    EXPECT_FALSE(QFileInfo::exists(db.filePath() + u"-wal"_s));
}

TEST(DatabaseHandleTest, ClosingWithAStatementOpenIsRefusedUntilTheStatementGoes) {
    TestDatabase db(Engine::File);
    DatabaseHandle handle(db.filePath(), SQLITE_OPEN_READWRITE);
    {
        Statement read(handle.get(), u"SELECT count(*) FROM 部门管理"_s, db.filePath());
        // The refused close must leave everything as it was: the handle keeps its connection and
        // the statement can still be stepped.
        EXPECT_EQ(refusalOf([&] { handle.close(); }).number(), ErrorNumber::DatabaseLocked);
        ASSERT_NE(handle.get(), nullptr);
        EXPECT_TRUE(read.step()); // still usable
    }
    handle.close();
    EXPECT_EQ(handle.get(), nullptr);
    EXPECT_FALSE(QFileInfo::exists(db.filePath() + u"-shm"_s));
    handle.close(); // closing again does nothing
}

TEST(DatabaseHandleTest, AMoveHandsTheFileOver) {
    TestDatabase db(Engine::File);
    DatabaseHandle first(db.filePath(), SQLITE_OPEN_READWRITE);
    sqlite3* const raw = first.get();
    DatabaseHandle second(std::move(first));
    // Equal raw pointers show that the connection itself was handed on, not a second one opened on
    // the same path.
    EXPECT_EQ(second.get(), raw);
    EXPECT_EQ(second.path(), db.filePath());
    TestDatabase other(Engine::File);
    DatabaseHandle third(other.filePath(), SQLITE_OPEN_READWRITE);
    // The target already holds another file here, so both its pointer and its path have to be
    // replaced.
    third = std::move(second);
    EXPECT_EQ(third.get(), raw);
    EXPECT_EQ(third.path(), db.filePath());
    // Written through the moved handle and read back through db, which shows that it still works
    // on the first file.
    execute(third.get(), "INSERT INTO 部门管理 VALUES ('营业部')", third.path());
    EXPECT_EQ(db.scalar(u"SELECT 部门名称 FROM 部门管理"_s), u"营业部"_s);
}

TEST(DatabaseHandleTest, AMissingFileIsNotCreatedUnlessAsked) {
    TestDatabase db(Engine::File);
    const QString missing = db.applicationFolder() + u"/无此文件.mdb"_s;
    const DbError error = refusalOf([&] { DatabaseHandle(missing, SQLITE_OPEN_READWRITE); });
    EXPECT_EQ(error.number(), ErrorNumber::FileNotFound);
    EXPECT_TRUE(error.description().contains(missing)) << error.description().toStdString();
    EXPECT_FALSE(QFileInfo::exists(missing));

    // The same path opens once SQLITE_OPEN_CREATE is added, so the refusal above came from the
    // flags and not from the path.
    const DatabaseHandle created(missing, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    EXPECT_TRUE(QFileInfo::exists(missing));
}

// requested goes to the handle's constructor, used is what vfsOf must then report, and label names
// the case.
struct VfsCase {
    const char* label;
    const char* requested;
    const char* used;
};

class DatabaseHandleVfsTest : public ::testing::TestWithParam<VfsCase> {};

TEST_P(DatabaseHandleVfsTest, OpensThroughTheNamedVfs) {
    TestDatabase db(Engine::File);
    const DatabaseHandle handle(db.filePath(), SQLITE_OPEN_READWRITE, QByteArray(GetParam().requested));
    EXPECT_EQ(vfsOf(handle.get()), QString::fromLatin1(GetParam().used));
}

// These are the names SQLite registers on Unix systems, so the cases hold on such a platform.
INSTANTIATE_TEST_SUITE_P(, DatabaseHandleVfsTest,
                         ::testing::Values(VfsCase{"default", "", "unix"},
                                           VfsCase{"dot_file_locks", "unix-dotfile", "unix-dotfile"},
                                           VfsCase{"no_locks", "unix-none", "unix-none"}),
                         [](const ::testing::TestParamInfo<VfsCase>& info) {
                             // GoogleTest accepts letters, digits and underscores in a case name,
                             // so the labels are written with underscores where the VFS names have
                             // hyphens.
                             return std::string(info.param.label);
                         });

TEST(DatabaseHandleTest, AnUnknownVfsIsRefused) {
    TestDatabase db(Engine::File);
    EXPECT_THROW(DatabaseHandle(db.filePath(), SQLITE_OPEN_READWRITE, QByteArrayLiteral("no-such-vfs")),
                 DbError);
}

// expression is SQL text that the test puts behind SELECT, so it can be a literal of any storage
// class.
struct TextCase {
    const char* name;
    const char* expression;
    QString expected;
};

class ColumnTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(ColumnTextTest, ReadsAColumnAsText) {
    TestDatabase db(Engine::File);
    const DatabaseHandle handle(db.filePath(), SQLITE_OPEN_READONLY);
    Statement select(handle.get(), u"SELECT "_s + QString::fromUtf8(GetParam().expression), db.filePath());
    ASSERT_TRUE(select.step());
    EXPECT_EQ(select.columnText(0), GetParam().expected);
}

// The length 3 in the embedded_nul case is needed because fromUtf8 would otherwise stop at the NUL
// and expect just "a". The blob e4b8ad is the UTF-8 form of 中. QString compares null and empty as
// equal, so the null and empty cases do not tell the two apart.
INSTANTIATE_TEST_SUITE_P(
    , ColumnTextTest,
    ::testing::Values(TextCase{"chinese", "'营业部'", u"营业部"_s}, TextCase{"empty", "''", QString()},
                      TextCase{"null", "NULL", QString()}, TextCase{"integer", "42", u"42"_s},
                      TextCase{"real", "1.5", u"1.5"_s},
                      TextCase{"embedded_nul", "'a' || char(0) || 'b'", QString::fromUtf8("a\0b", 3)},
                      TextCase{"utf8_blob", "x'e4b8ad'", u"中"_s}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

TEST(QuickCheckTest, PassesASoundFile) {
    TestDatabase db(Engine::File);
    db.exec(u"INSERT INTO 部门管理 VALUES ('营业部')"_s);
    const DatabaseHandle handle(db.filePath(), SQLITE_OPEN_READONLY);
    EXPECT_TRUE(passesQuickCheck(handle.get(), db.filePath()));
}

// A broken table rule is answered with false, whereas a file that is no database at all is refused
// with an error.
TEST(QuickCheckTest, FailsAFileWithARowBreakingATableRule) {
    TestDatabase db(Engine::File);
    db.addRowBreakingATableRule();
    const DatabaseHandle handle(db.filePath(), SQLITE_OPEN_READONLY);
    EXPECT_FALSE(passesQuickCheck(handle.get(), db.filePath()));
}

TEST(QuickCheckTest, RefusesAFileThatIsNoDatabase) {
    TestDatabase db(Engine::File);
    QFile file(db.filePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The fill overwrites the header that marks a SQLite file. SQLite reads the header when it
    // first needs it and not while opening, so the handle still opens and the refusal comes from
    // the check.
    file.write(QByteArray(8192, 'Q'));
    file.close();
    const DatabaseHandle handle(db.filePath(), SQLITE_OPEN_READONLY);
    EXPECT_EQ(refusalOf([&] { passesQuickCheck(handle.get(), db.filePath()); }).number(),
              ErrorNumber::NotADatabase);
}

TEST(QuickCheckTest, StartUpsCheckRefusesAFileThatFailsIt) {
    TestDatabase db(Engine::File);
    db.addRowBreakingATableRule();
    Connection connection(db.connectionString());
    connection.open();
    // Opening the connection succeeds in spite of the bad row; verifyIntegrity is the step that
    // turns the failed check into a refusal, naming the file and the reason.
    const DbError error = refusalOf([&] { Schema::verifyIntegrity(connection); });
    EXPECT_EQ(error.number(), ErrorNumber::NotADatabase);
    EXPECT_TRUE(error.description().contains(db.filePath())) << error.description().toStdString();
    EXPECT_TRUE(error.description().contains(u"完整性检查未通过"_s)) << error.description().toStdString();
}

} // namespace
