/*
 * Exercises recordsets, their connections, date handling, row scans and the table model against a
 * temporary database that most tests fill with SQL of their own. The usual path is the same: put
 * rows in through TestDatabase, open a recordset on a separate connection, move or edit, then
 * compare what the cursor shows with what a direct query finds stored. Behaviour that must hold
 * for both kinds of cursor is written once as a parameterised test and run for a server-side
 * keyset and a client-side snapshot. Where the two differ, the difference is about when rows are
 * read: a keyset fixes its row ids at opening and fetches values later, a snapshot keeps the
 * values it read at opening until a requery.
 */
#include "data/Recordset.h"

#include "GTestPrinters.h"
#include "TestDatabase.h"
#include "data/Connection.h"
#include "data/ConnectionString.h"
#include "data/DbError.h"
#include "data/RecordsetModel.h"
#include "data/RowScan.h"
#include "data/Schema.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <thread>
#include <tuple>

using namespace quorrin::data;
using quorrin::test::Engine;
using quorrin::test::TestDatabase;

namespace {

// Test texts are UTF-8 literals, so this file must stay saved as UTF-8 or the Chinese table and
// column names stop matching the schema.
QString u(const char* text) {
    return QString::fromUtf8(text);
}

// Each call opens a new connection, so two recordsets opened through separate calls see each
// other's writes only by way of the database. The timeout is set before opening; the lock test
// passes a short one to fail quickly.
std::shared_ptr<Connection> connect(const TestDatabase& db, int busyMs = Connection::DefaultBusyTimeoutMs) {
    auto connection = std::make_shared<Connection>(db.connectionString());
    connection->setBusyTimeout(busyMs);
    connection->open();
    return connection;
}

// The two cursor setups that openTable can build. A test compares against Kind only where keyset
// and snapshot are meant to give different results.
enum class Kind { Keyset, Snapshot };

// googletest finds PrintTo by argument-dependent lookup, so it has to stay in the same namespace
// as Kind. Without it a failing parameter would be shown as raw bytes or a number.
void PrintTo(Kind kind, std::ostream* out) {
    *out << (kind == Kind::Keyset ? "Keyset" : "Snapshot");
}

// The cursor location is chosen before open. A snapshot is asked for as a client-side cursor of
// type Dynamic, a keyset as a server-side one of type Keyset. The connection is made here and no
// copy is kept, so a test that needs to close or share it must open its recordset by hand.
std::unique_ptr<Recordset> openTable(const TestDatabase& db, const QString& table, Kind kind) {
    auto rs = std::make_unique<Recordset>();
    rs->setCursorLocation(kind == Kind::Keyset ? CursorLocation::Server : CursorLocation::Client);
    rs->open(Source::table(table), connect(db),
             kind == Kind::Keyset ? CursorType::Keyset : CursorType::Dynamic, LockType::Optimistic);
    return rs;
}

// Inserts one title per statement, so the rows are added in list order, and tests count on the
// cursor returning them in that order. A title goes between single quotes as it stands, so it must
// not contain an apostrophe.
void addTitles(const TestDatabase& db, std::initializer_list<const char*> titles) {
    for (const char* title : titles)
        db.exec(u("INSERT INTO 员工职务 VALUES ('%1')").arg(u(title)));
}

// Reads the first column of the current row. With no current record the read throws instead of
// giving an empty text, so call it only when the cursor stands on a row.
QString current(const Recordset& rs) {
    return rs.value(0).toText();
}

// Turns a thrown DbError into its number so that a refusal can be checked in one line. Zero means
// that nothing was thrown; an exception of another type passes through and fails the test.
template <class F> std::int32_t errorNumberOf(F&& f) {
    try {
        f();
    } catch (const DbError& e) {
        return e.number();
    }
    return 0;
}

// googletest builds a new fixture for each test and parameter, so db starts fresh every time and
// the keyset run leaves nothing behind for the snapshot run.
class EveryCursor : public ::testing::TestWithParam<Kind> {
protected:
    TestDatabase db;
};

} // namespace

// The first two cases build the text and parse it back: a folder holding a semicolon and quotes
// must not be cut at the semicolon. The third shows that key case and spaces around the key and
// value do not count and that backslashes become slashes, so " C:\app\x.mdb " gives C:/app/x.mdb.
// Without a data source the result equals an empty QString.
TEST(ConnectionStringTest, DataSourceIsParsedAsTheProgramWritesIt) {
    struct Case {
        QString text, expected;
    } cases[] = {
        {ConnectionString::forApplicationFolder(u("/opt/q")), u("/opt/q/DateBase/DateBase.mdb")},
        {ConnectionString::forApplicationFolder(u("/opt/a;b \"c\"")),
         u("/opt/a;b \"c\"/DateBase/DateBase.mdb")},
        {u("provider=x; data source = C:\\app\\x.mdb ;Persist Security Info=False"), u("C:/app/x.mdb")},
        {u("Provider=x;Persist Security Info=False"), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConnectionString::dataSource(c.text), c.expected) << c.text.toStdString();
}

TEST(ConnectionTest, OpenFailuresNameThePathAndCreateNothing) {
    TestDatabase db;
    const QString missing = db.applicationFolder() + u("/missing");
    const QString garbage = db.applicationFolder() + u("/garbage.mdb");
    // Makes a file that exists and can be read but is no database. SQLite does not look at a
    // file's content until it first needs it, so NotADatabase at open means that open itself has
    // to read from the file.
    QFile file(garbage);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    struct Case {
        QString path;
        std::int32_t number;
    } cases[] = {{missing + u("/DateBase/DateBase.mdb"), ErrorNumber::FileNotFound},
                 {garbage, ErrorNumber::NotADatabase},
                 {db.applicationFolder(), ErrorNumber::NotADatabase}};
    for (const Case& c : cases) {
        Connection connection(u("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + c.path);
        try {
            connection.open();
            // ADD_FAILURE records the failure and lets the loop go on to the remaining paths,
            // where FAIL would leave the test.
            ADD_FAILURE() << "opened " << c.path.toStdString();
        } catch (const DbError& e) {
            EXPECT_EQ(e.number(), c.number);
            EXPECT_TRUE(e.description().contains(c.path)) << e.description().toStdString();
        }
        EXPECT_FALSE(connection.isOpen());
    }
    // SQLite creates a missing file by default, so a mistyped folder could otherwise turn into a
    // new empty database.
    EXPECT_FALSE(QFile::exists(missing + u("/DateBase/DateBase.mdb")));
}

// Positions before the first row and after the last are real places for the cursor: one step past
// an end succeeds and sets bof or eof, and only the next step in that direction throws. From 甲 the
// first movePrevious gives BeforeFirst, the second NoCurrentRecord. absolutePosition counts from
// 1, unlike the row arguments of cellAt and bookmarkAt, which count from 0.
TEST_P(EveryCursor, MovesReachBothEndsAndRefuseToPassThem) {
    addTitles(db, {"甲", "乙", "丙"});
    auto rs = openTable(db, u("员工职务"), GetParam());
    EXPECT_EQ(rs->recordCount(), 3);
    EXPECT_FALSE(rs->bof());
    EXPECT_EQ(current(*rs), u("甲"));
    EXPECT_EQ(rs->absolutePosition(), 1);
    rs->movePrevious();
    EXPECT_TRUE(rs->bof());
    EXPECT_EQ(rs->absolutePosition(), Position::BeforeFirst);
    EXPECT_EQ(errorNumberOf([&] { rs->movePrevious(); }), ErrorNumber::NoCurrentRecord);
    EXPECT_EQ(errorNumberOf([&] { rs->value(0); }), ErrorNumber::NoCurrentRecord);
    // Jumping to an end needs no current record, so it also works from before the first row.
    rs->moveLast();
    EXPECT_EQ(current(*rs), u("丙"));
    EXPECT_EQ(rs->absolutePosition(), 3);
    rs->moveNext();
    EXPECT_TRUE(rs->eof());
    EXPECT_EQ(errorNumberOf([&] { rs->moveNext(); }), ErrorNumber::NoCurrentRecord);
    rs->moveFirst();
    rs->moveNext();
    EXPECT_EQ(current(*rs), u("乙"));
}

// On an empty set both ends are true at once and there is no row to jump to, so here moveFirst and
// moveLast throw although they work from any place in a filled set. A refused setValue must not
// begin a row either, hence the count at the end.
TEST_P(EveryCursor, EmptyTableIsBothEndsAndFirstOrLastFails) {
    auto rs = openTable(db, u("员工职务"), GetParam());
    EXPECT_EQ(rs->recordCount(), 0);
    EXPECT_TRUE(rs->bof());
    EXPECT_TRUE(rs->eof());
    EXPECT_EQ(errorNumberOf([&] { rs->moveFirst(); }), ErrorNumber::NoCurrentRecord);
    EXPECT_EQ(errorNumberOf([&] { rs->moveLast(); }), ErrorNumber::NoCurrentRecord);
    EXPECT_EQ(errorNumberOf([&] { rs->update(); }), 0) << "nothing pending is no error";
    EXPECT_EQ(errorNumberOf([&] { rs->setValue(0, Value(u("x"))); }), ErrorNumber::NoCurrentRecord);
    EXPECT_EQ(db.scalar(u("SELECT count(*) FROM 员工职务")), u("0"));
}

TEST_P(EveryCursor, AddNewThenUpdateStoresTheRowAndMakesItCurrent) {
    addTitles(db, {"甲"});
    auto rs = openTable(db, u("员工职务"), GetParam());
    // The pending row already has a position, one after the last stored row: with one row in the
    // table it is 2. Its fields read as null until they are set.
    rs->addNew();
    EXPECT_EQ(rs->editMode(), EditMode::Adding);
    EXPECT_EQ(rs->absolutePosition(), 2);
    EXPECT_TRUE(rs->value(0).isNull());
    // The text has leading spaces, an apostrophe and SQL of its own. It must come back character
    // for character, which shows that the value is neither trimmed nor run as part of the
    // statement.
    rs->setValue(u("员工职务"), Value(u("  乙'; DROP TABLE 员工职务; --")));
    rs->update();
    EXPECT_EQ(rs->recordCount(), 2);
    EXPECT_EQ(rs->absolutePosition(), 2);
    EXPECT_EQ(current(*rs), u("  乙'; DROP TABLE 员工职务; --"));
    // The bookmark is used here as the table's rowid, so the query finds exactly the row that the
    // cursor claims to stand on.
    EXPECT_EQ(db.scalar(u("SELECT 员工职务 FROM 员工职务 WHERE rowid = %1").arg(rs->bookmark())),
              u("  乙'; DROP TABLE 员工职务; --"));
    rs->moveNext();
    EXPECT_TRUE(rs->eof());
}

TEST_P(EveryCursor, CancelUpdateOfANewRowRestoresThePreviousRow) {
    addTitles(db, {"甲", "乙"});
    auto rs = openTable(db, u("员工职务"), GetParam());
    // Leaves the first row before adding, so that a cancel which merely went back to the start
    // would show 甲 and fail.
    rs->moveNext();
    rs->addNew();
    rs->setValue(0, Value(u("丙")));
    rs->cancelUpdate();
    EXPECT_EQ(rs->editMode(), EditMode::None);
    EXPECT_EQ(current(*rs), u("乙"));
    EXPECT_EQ(rs->recordCount(), 2);
    EXPECT_EQ(db.scalar(u("SELECT count(*) FROM 员工职务")), u("2"));
}

// A deletion leaves the cursor in the gap where the row was: reading throws, and moveNext goes to
// the row that followed. Of 甲, 乙, 丙, deleting 乙 and moving once must land on 丙; a cursor that had
// already stepped forward by itself would reach the end and skip it.
TEST_P(EveryCursor, DeleteLeavesTheNextRowOneMoveAway) {
    addTitles(db, {"甲", "乙", "丙"});
    auto rs = openTable(db, u("员工职务"), GetParam());
    rs->moveNext();
    rs->deleteCurrent();
    EXPECT_EQ(rs->recordCount(), 2);
    EXPECT_EQ(errorNumberOf([&] { rs->value(0); }), ErrorNumber::NoCurrentRecord);
    rs->moveNext();
    EXPECT_EQ(current(*rs), u("丙"));
    // Deleting the last row: the move after it reaches the end.
    rs->deleteCurrent();
    rs->moveNext();
    EXPECT_TRUE(rs->eof());
    rs->moveLast();
    EXPECT_EQ(current(*rs), u("甲"));
    // Deleting the only row leaves an empty set.
    rs->deleteCurrent();
    rs->moveNext();
    EXPECT_TRUE(rs->bof());
    EXPECT_TRUE(rs->eof());
    EXPECT_EQ(db.scalar(u("SELECT count(*) FROM 员工职务")), u("0"));
}

// A bookmark follows the row and not its position. 乙 is second when the bookmark is taken; after 丁
// is added and 甲 deleted elsewhere, the requeried rows are 乙, 丙, 丁 and the same bookmark finds 乙
// in first place.
TEST_P(EveryCursor, BookmarksReturnToTheirRowAlsoAfterRequery) {
    addTitles(db, {"甲", "乙", "丙"});
    auto rs = openTable(db, u("员工职务"), GetParam());
    rs->moveNext();
    const std::int64_t second = rs->bookmark();
    EXPECT_GT(second, 0);
    rs->moveLast();
    rs->setBookmark(second);
    EXPECT_EQ(current(*rs), u("乙"));
    db.exec(u("INSERT INTO 员工职务 VALUES ('丁'); DELETE FROM 员工职务 WHERE 员工职务 = '甲'"));
    rs->requery();
    EXPECT_EQ(rs->recordCount(), 3);
    EXPECT_EQ(current(*rs), u("乙")) << "requery stands on the first row";
    // Moves away first, because the requery already stands on 乙 and setBookmark would otherwise
    // have nothing to prove.
    rs->moveLast();
    rs->setBookmark(second);
    EXPECT_EQ(current(*rs), u("乙"));
    rs->deleteCurrent();
    EXPECT_EQ(errorNumberOf([&] { rs->setBookmark(second); }), ErrorNumber::InvalidBookmark);
}

// A grid names a row by its bookmark without moving the recordset there.
TEST_P(EveryCursor, BookmarkOfARowIsReadWithoutMoving) {
    addTitles(db, {"甲", "乙", "丙"});
    auto rs = openTable(db, u("员工职务"), GetParam());
    rs->moveNext();
    const std::int64_t second = rs->bookmark();
    rs->moveFirst();
    // Rows count from 0 here, so 1 is the second row, and with three rows 3 is the first index out
    // of range.
    EXPECT_EQ(rs->bookmarkAt(1), second);
    EXPECT_EQ(current(*rs), u("甲"));
    EXPECT_EQ(errorNumberOf([&] { rs->bookmarkAt(3); }), ErrorNumber::NoCurrentRecord);
    EXPECT_EQ(errorNumberOf([&] { rs->bookmarkAt(-1); }), ErrorNumber::NoCurrentRecord);
    rs->setBookmark(rs->bookmarkAt(2));
    EXPECT_EQ(current(*rs), u("丙"));
}

// Three reasons for refusal: a duplicate key, where a1 collides with the stored A1 although the
// letter case differs, an empty text and a null. Each must be reported with the table and the
// column at fault, and none may leave a row behind.
TEST_P(EveryCursor, RefusedWriteNamesTableAndColumnAndCanBeCancelled) {
    db.exec(u("INSERT INTO 员工档案 (员工编号, 性别, 婚姻状况, 所在部门, 职称) VALUES ('A1', '男', '已婚', "
              "'部', '职')"));
    auto rs = openTable(db, u("员工档案"), GetParam());
    struct Case {
        const char* column;
        Value value;
        const char* named;
    } cases[] = {
        {"员工编号", Value(u("a1")), "员工编号"}, {"性别", Value(u("")), "性别"}, {"职称", Value(), "职称"}};
    for (const Case& c : cases) {
        rs->addNew();
        // Fills the five columns with an acceptable value first and then overwrites one, so the
        // column under test is the only reason for the refusal.
        for (const char* column : {"员工编号", "性别", "婚姻状况", "所在部门", "职称"})
            rs->setValue(u(column), Value(u("B2")));
        rs->setValue(u(c.column), c.value);
        try {
            rs->update();
            ADD_FAILURE() << "stored a row with bad " << c.column;
        } catch (const DbError& e) {
            EXPECT_EQ(e.number(), -2147217887);
            EXPECT_TRUE(e.description().contains(u("员工档案"))) << e.description().toStdString();
            EXPECT_TRUE(e.description().contains(u(c.named))) << e.description().toStdString();
        }
        EXPECT_EQ(rs->editMode(), EditMode::Adding) << "the typed row stays pending";
        rs->cancelUpdate();
        // The failed row has not taken over the cursor: after the cancel it is back on A1, ready
        // for the next case.
        EXPECT_EQ(current(*rs), u("A1"));
    }
    EXPECT_EQ(rs->recordCount(), 1);
    EXPECT_EQ(db.scalar(u("SELECT count(*) FROM 员工档案")), u("1"));
}

TEST_P(EveryCursor, ValuesRoundTripWithTheirTypes) {
    QUORRIN_SKIP_UNLESS_FILE(db); // reads the file's storage classes
    auto rs = openTable(db, u("员工评价"), GetParam());
    rs->addNew();
    // The emoji lies outside the basic plane, so it takes two QString units and four UTF-8 bytes
    // and would show a conversion that handles only shorter characters.
    rs->setValue(0, Value(u("E1 😀")));
    rs->setValue(3, Value::fromDateTime(QDate(2004, 12, 5), QTime(9, 30, 1)));
    rs->setValue(10, Value(14));
    rs->update();
    // Rereads the rows, so the checks below see what was stored and not the values just set.
    rs->requery();
    EXPECT_EQ(rs->value(0), Value(u("E1 😀")));
    EXPECT_TRUE(rs->value(1).isNull());
    EXPECT_EQ(rs->value(1).toText(), QString());
    // QDateTime compares moments, so the expected value has to be given as UTC; in local time the
    // result would depend on the zone of the machine.
    EXPECT_EQ(rs->value(3).toDateTime(), QDateTime(QDate(2004, 12, 5), QTime(9, 30, 1), Qt::UTC));
    EXPECT_EQ(rs->value(10), Value(14));
    EXPECT_EQ(db.scalar(u("SELECT 评价日期 FROM 员工评价")), u("2004-12-05 09:30:01"));
    EXPECT_EQ(db.scalar(u("SELECT typeof(得分) FROM 员工评价")), u("integer"));
}

// Instantiation takes in all tests of the suite when the program starts, including the EveryCursor
// tests defined further down, so it must not be repeated after them. The empty first argument
// leaves the test names without a prefix.
INSTANTIATE_TEST_SUITE_P(, EveryCursor, ::testing::Values(Kind::Keyset, Kind::Snapshot),
                         quorrin::test::PrintedName());

// Every cursor the windows use: keyset cursors on a connection that other recordsets share (as on
// DbConn), a keyset cursor alone on its connection, and the client snapshot of OpenRecordset.
enum class Cursor { SharedKeyset, Keyset, Snapshot };

void PrintTo(Cursor cursor, std::ostream* out) {
    switch (cursor) {
    case Cursor::SharedKeyset:
        *out << "SharedKeyset";
        return;
    case Cursor::Keyset:
        *out << "Keyset";
        return;
    case Cursor::Snapshot:
        *out << "Snapshot";
        return;
    }
}

class EveryCursorKind : public ::testing::TestWithParam<Cursor> {
protected:
    // For SharedKeyset repeated calls return recordsets on the same connection; for the other two
    // cursors each call gets a connection of its own.
    std::unique_ptr<Recordset> open(const QString& table) {
        const bool keyset = GetParam() != Cursor::Snapshot;
        auto rs = std::make_unique<Recordset>();
        rs->setCursorLocation(keyset ? CursorLocation::Server : CursorLocation::Client);
        rs->open(Source::table(table), GetParam() == Cursor::SharedKeyset ? shared_ : connect(db),
                 keyset ? CursorType::Keyset : CursorType::Dynamic, LockType::Optimistic);
        return rs;
    }

    TestDatabase db;
    // Must stay declared after db: members are built in order and destroyed in reverse, so the
    // database is there before the connection opens and outlives it.
    std::shared_ptr<Connection> shared_ = connect(db);
};

// An edit is stored when the cursor moves away, and read back as stored: by the cursor when it comes
// back, by another recordset on the same connection, and by the file.
TEST_P(EveryCursorKind, AnEditIsReadBackAfterMovingAway) {
    addTitles(db, {"甲", "乙", "丙"});
    auto rs = open(u("员工职务"));
    // Opened before the edit, so what it shows later comes from its requery and not from a late
    // opening.
    auto neighbour = open(u("员工职务"));
    rs->moveNext();
    rs->setValue(0, Value(u("乙（已改）")));
    EXPECT_EQ(rs->editMode(), EditMode::Editing);
    // No update is called: the move itself stores the pending edit and ends the editing state.
    rs->moveNext();
    EXPECT_EQ(rs->editMode(), EditMode::None);
    EXPECT_EQ(current(*rs), u("丙"));
    // Returns to the row once directly and once by way of both ends, since a cursor could pass one
    // of these with a stale copy of the row.
    rs->movePrevious();
    EXPECT_EQ(current(*rs), u("乙（已改）"));
    rs->moveLast();
    rs->moveFirst();
    rs->moveNext();
    EXPECT_EQ(current(*rs), u("乙（已改）"));
    EXPECT_EQ(rs->cellAt(1, 0).toValue(), Value(u("乙（已改）")));

    neighbour->requery();
    neighbour->moveNext();
    EXPECT_EQ(current(*neighbour), u("乙（已改）"));
    EXPECT_EQ(db.rows(u("SELECT 员工职务 FROM 员工职务 ORDER BY rowid")),
              (std::vector<QStringList>{{u("甲")}, {u("乙（已改）")}, {u("丙")}}));
}

// A date text is stored as the date it names; one with a day the month does not have, or 24:00, is
// refused and nothing is stored.
struct DateTextCase {
    const char* text;
    const char* stored; // null: refused
};

// The quotes keep an empty text or a trailing space visible in a failure message.
void PrintTo(const DateTextCase& row, std::ostream* out) {
    *out << '"' << row.text << '"';
}

// Runs each text with each cursor. The test builds its own database because it needs a particular
// engine.
class DateTextInAField : public ::testing::TestWithParam<std::tuple<Cursor, DateTextCase>> {};

TEST_P(DateTextInAField, IsStoredAsTheDateItNamesOrRefused) {
    const auto& [cursor, c] = GetParam();
    TestDatabase db(Engine::File); // how the file keeps a date
    // The row starts with a valid date, so a refused text can be shown to have left the old value
    // in place.
    db.exec(u("INSERT INTO 员工评价 (员工编号, 评价日期) VALUES ('E1', '2020-01-01 00:00:00')"));
    auto rs = std::make_unique<Recordset>();
    rs->setCursorLocation(cursor == Cursor::Snapshot ? CursorLocation::Client : CursorLocation::Server);
    rs->open(Source::table(u("员工评价")), connect(db),
             cursor == Cursor::Snapshot ? CursorType::Dynamic : CursorType::Keyset, LockType::Optimistic);
    const QString text = u(c.text);
    if (c.stored) {
        rs->setValue(u("评价日期"), Value(text));
        rs->update();
        EXPECT_EQ(db.scalar(u("SELECT 评价日期 FROM 员工评价")), u(c.stored));
        EXPECT_EQ(db.scalar(u("SELECT typeof(评价日期) FROM 员工评价")), u("text"));
        return;
    }
    try {
        // The refusal comes from setValue and not from update. That is why the row is not in
        // editing state afterwards and why no cancel is needed.
        rs->setValue(u("评价日期"), Value(text));
        FAIL() << "accepted " << c.text;
    } catch (const DbError& error) {
        EXPECT_EQ(error.number(), ErrorNumber::TypeMismatch);
        EXPECT_TRUE(error.description().contains(u("“%1”不是有效的日期").arg(text))) << error.what();
        EXPECT_TRUE(error.description().contains(u("评价日期"))) << error.what();
    }
    EXPECT_EQ(rs->editMode(), EditMode::None);
    // Moving away would store a pending edit, so the unchanged date after this move shows that
    // nothing of the refused text was kept.
    rs->moveNext();
    EXPECT_EQ(db.scalar(u("SELECT 评价日期 FROM 员工评价")), u("2020-01-01 00:00:00"));
    // The parser alone must refuse the same texts, so that it and the field agree on what a date
    // is.
    EXPECT_FALSE(DateText::parse(std::string_view(c.text)).has_value()) << c.text;
}

// The refused days test the calendar as well as the ranges: 2023 is no leap year, and 1900 is none
// either because it divides by 100 but not by 400, while 2000 does and is accepted. In the
// accepted texts a missing time becomes 00:00:00, missing seconds become 00, and a T may stand for
// the space.
const DateTextCase kDateTexts[] = {
    {"2023-02-29", nullptr},
    {"2023-04-31", nullptr},
    {"2023-06-31 08:00:00", nullptr},
    {"1900-02-29", nullptr},
    {"2023-01-01 24:00", nullptr},
    {"2023-01-01 24:00:00", nullptr},
    {"2023-01-01 23:60:00", nullptr},
    {"2023-13-01", nullptr},
    {"2023-00-10", nullptr},
    {"2023-01-00", nullptr},
    {"明天", nullptr},
    {"", nullptr},
    {"2024-02-29", "2024-02-29 00:00:00"},
    {"2000-02-29 23:59:59", "2000-02-29 23:59:59"},
    {"2023-04-30T08:30", "2023-04-30 08:30:00"},
};

INSTANTIATE_TEST_SUITE_P(, DateTextInAField,
                         ::testing::Combine(::testing::Values(Cursor::Keyset, Cursor::Snapshot),
                                            ::testing::ValuesIn(kDateTexts)),
                         [](const auto& info) { // texts that differ only in punctuation share a name
                             return quorrin::test::PrintedName()(info) + "_" + std::to_string(info.index);
                         });

INSTANTIATE_TEST_SUITE_P(, EveryCursorKind,
                         ::testing::Values(Cursor::SharedKeyset, Cursor::Keyset, Cursor::Snapshot),
                         quorrin::test::PrintedName());

// Each snapshot has its own connection and its own copy of the rows. The row added through the
// first and the change made directly in the database both stay unseen by the second, which goes
// from one row to two, and from 甲 to 改, only on requery.
TEST(SnapshotTest, TwoSnapshotsAreIndependentUntilRequeried) {
    TestDatabase db;
    addTitles(db, {"甲"});
    auto first = openTable(db, u("员工职务"), Kind::Snapshot);
    auto second = openTable(db, u("员工职务"), Kind::Snapshot);
    first->addNew();
    first->setValue(0, Value(u("乙")));
    first->update();
    EXPECT_EQ(second->recordCount(), 1);
    db.exec(u("UPDATE 员工职务 SET 员工职务 = '改' WHERE 员工职务 = '甲'"));
    EXPECT_EQ(current(*second), u("甲"));
    second->requery();
    EXPECT_EQ(second->recordCount(), 2);
    EXPECT_EQ(current(*second), u("改"));
}

// Texts put into a date column by another program: a snapshot reads those that name a real moment as
// dates, and keeps every other text as it is.
struct StoredDateCase {
    const char* text;
    ValueType type;
    const char* read; // the value as text
};

void PrintTo(const StoredDateCase& row, std::ostream* out) {
    *out << '"' << row.text << '"';
}

class StoredDateText : public ::testing::TestWithParam<StoredDateCase> {};

// Goes through cellAt, so the type is the one that the snapshot gave the cell when it read the
// row. Column 3 is 评价日期.
TEST_P(StoredDateText, IsReadAsADateOnlyWhereItNamesOne) {
    const StoredDateCase& c = GetParam();
    TestDatabase db(Engine::File); // a file keeps any text in a date column; a server refuses it
    db.exec(u("INSERT INTO 员工评价 (员工编号, 评价日期) VALUES ('E1', '%1')").arg(u(c.text)));
    const auto rs = openTable(db, u("员工评价"), Kind::Snapshot);
    const CellView cell = rs->cellAt(0, 3);
    EXPECT_EQ(cell.type, c.type);
    EXPECT_EQ(cell.toValue().toText(), u(c.read));
}

// The cases sit on the edges of the check: a day that does not exist, hour 24, year 0000 against
// 0001, and characters that are not digits, among them the slash, which comes directly before 0 in
// ASCII. A missing second or a fraction does not stop a text from being a date; the fraction .5 is
// absent from the value as text.
INSTANTIATE_TEST_SUITE_P(
    , StoredDateText,
    ::testing::Values(StoredDateCase{"2024-02-29 23:59:59", ValueType::DateTime, "2024-02-29 23:59:59"},
                      StoredDateCase{"2024-02-29T08:30:00", ValueType::DateTime, "2024-02-29 08:30:00"},
                      StoredDateCase{"0001-01-01 00:00:00", ValueType::DateTime, "0001-01-01 00:00:00"},
                      StoredDateCase{"2023-02-29 00:00:00", ValueType::Text, "2023-02-29 00:00:00"},
                      StoredDateCase{"2023-01-01 24:00:00", ValueType::Text, "2023-01-01 24:00:00"},
                      StoredDateCase{"2023-0a-01 00:00:00", ValueType::Text, "2023-0a-01 00:00:00"},
                      StoredDateCase{"2023-01-01 00:00:0/", ValueType::Text, "2023-01-01 00:00:0/"},
                      StoredDateCase{"0000-01-01 00:00:00", ValueType::Text, "0000-01-01 00:00:00"},
                      StoredDateCase{"2023-01-01 00:00", ValueType::DateTime, "2023-01-01 00:00:00"},
                      StoredDateCase{"2023-01-01 00:00:00.5", ValueType::DateTime, "2023-01-01 00:00:00"}),
    [](const auto& info) { return "case_" + std::to_string(info.index); });

// Rows are stored back to back in blocks of a megabyte: rows that end a block, and a text larger than a
// block, read back whole.
TEST(SnapshotTest, RowsLargerThanTheirBlockReadBackWhole) {
    TestDatabase db(Engine::File); // the file's statement rows go straight into the blocks
    // Writes 3000 rows whose comment is 500 + i % 700 characters long, so row 699 has 1199 and row
    // 700 has 500. That makes about 2.5 million characters, enough for several blocks, and the
    // changing length lets blocks end at different places within a row.
    db.exec(u("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
              "INSERT INTO 员工评价 (员工编号, 顾客评语, 得分, 评价日期) "
              "SELECT 'E' || i, printf('%.*c', 500 + i % 700, 'x'), i, '2024-01-02 03:04:05' FROM n"));
    // One text of 1.6 million characters cannot fit a block of a megabyte. The short row added
    // after it shows that storing goes on correctly once the large one is in.
    db.exec(u(
        "INSERT INTO 员工评价 (员工编号, 顾客评语, 得分) VALUES ('E-big', printf('%.*c', 1600000, 'y'), 0)"));
    db.exec(u("INSERT INTO 员工评价 (员工编号, 顾客评语, 得分) VALUES ('E-after', 'z', -1)"));
    const auto rs = openTable(db, u("员工评价"), Kind::Snapshot);
    ASSERT_EQ(rs->recordCount(), 3002);
    // ASSERT stops at the first wrong row; with EXPECT one misplaced block could report thousands
    // of failures. Column 1 was never filled and must read as null, not as bytes of a neighbouring
    // value.
    for (long row = 0; row < 3000; ++row) {
        const long i = row + 1;
        ASSERT_EQ(rs->cellAt(row, 0).text(), "E" + std::to_string(i));
        ASSERT_EQ(rs->cellAt(row, 4).text(), std::string(std::size_t(500 + i % 700), 'x'));
        ASSERT_EQ(rs->cellAt(row, 10).integer(), i);
        ASSERT_EQ(rs->cellAt(row, 3).type, ValueType::DateTime);
        ASSERT_EQ(rs->cellAt(row, 1).type, ValueType::Null);
    }
    EXPECT_EQ(rs->cellAt(3000, 0).text(), "E-big");
    EXPECT_EQ(rs->cellAt(3000, 4).text(), std::string(1600000, 'y'));
    EXPECT_EQ(rs->cellAt(3001, 4).text(), "z");
    EXPECT_EQ(rs->cellAt(3001, 10).integer(), -1);
}

// Row ids read on a connection of their own make the cursor's rows: rows added since are not among
// them, a row deleted since reads as null, and a requery reads the ids again.
TEST(KeysetTest, OpenedWithRowIdsReadElsewhereHoldsThoseRows) {
    TestDatabase db;
    addTitles(db, {"甲", "乙", "丙"});
    const Source titles = Source::table(u("员工职务"));
    // The keys are read before the insert and the delete below, so by the time the cursor opens,
    // the list is already out of date on purpose.
    std::vector<std::int64_t> keys = readKeysetKeys(db.connectionString(), titles);
    ASSERT_EQ(keys.size(), std::size_t(3));
    addTitles(db, {"丁"});
    db.exec(u("DELETE FROM 员工职务 WHERE 员工职务 = '乙'"));

    Recordset rs;
    // The key list is handed over by move, so keys must not be used after this call.
    rs.openKeyset(titles, connect(db), std::move(keys));

    EXPECT_EQ(rs.cursorLocation(), CursorLocation::Server);
    ASSERT_EQ(rs.recordCount(), 3);
    EXPECT_EQ(rs.cellAt(0, 0).text(), "甲");
    EXPECT_EQ(rs.cellAt(1, 0).type, ValueType::Null);
    EXPECT_EQ(rs.cellAt(2, 0).text(), "丙");
    // The count is 3 before and after, but the rows differ: 甲, null, 丙 becomes 甲, 丙, 丁. Checking
    // the count alone would not show that the ids were read again.
    rs.requery();
    ASSERT_EQ(rs.recordCount(), 3);
    EXPECT_EQ(rs.cellAt(1, 0).text(), "丙");
    EXPECT_EQ(rs.cellAt(2, 0).text(), "丁");
}

// A statement's result has no row ids of its own to fetch rows by later, so asking for them is an
// error and not an empty list.
TEST(KeysetTest, RowIdsAreReadOnlyForATable) {
    TestDatabase db;
    EXPECT_EQ(errorNumberOf([&] { readKeysetKeys(db.connectionString(), Source::statement(u("SELECT 1"))); }),
              ErrorNumber::BadStatement);
}

// The change is made after opening but before the cursor gets to the second row, so the keyset
// shows the new value. A snapshot opened at the same moment would still show 乙.
TEST(KeysetTest, ReadsRowValuesWhenTheyAreReached) {
    TestDatabase db;
    addTitles(db, {"甲", "乙"});
    auto rs = openTable(db, u("员工职务"), Kind::Keyset);
    db.exec(u("UPDATE 员工职务 SET 员工职务 = '改' WHERE 员工职务 = '乙'"));
    rs->moveNext();
    EXPECT_EQ(current(*rs), u("改"));
    EXPECT_EQ(rs->recordCount(), 2);
}

namespace {

// One employee row whose 籍贯, 出生日期 and 排班 hold what a case puts there by SQL.
const char* const kEmployeeRow =
    "INSERT INTO 员工档案 (员工编号, 性别, 婚姻状况, 所在部门, 职称, 籍贯, 出生日期, 排班) "
    "VALUES ('E1', '男', '已婚', '部', '职', %1, %2, %3)";

// One starting value and, where after is set, one change by another writer. Having after set does
// not imply a conflict: a date rewritten in another form is a change of the file but not of the
// value. A case with conflict set must give after, since the test compares with it at the end.
struct StoredCell {
    const char* name;
    const char* column; // 籍贯 (text), 出生日期 (date) or 排班 (text)
    const char* before; // SQL literals
    const char* after;  // what another writer stores meanwhile; null: nothing
    bool conflict;
};

void PrintTo(const StoredCell& row, std::ostream* out) {
    quorrin::test::printRowName(row, out);
}

class OptimisticCheck : public ::testing::TestWithParam<std::tuple<Kind, StoredCell>> {
protected:
    TestDatabase db{Engine::File}; // every form the file may keep a value in
};

} // namespace

// The check compares every column with the value as read, whatever form the file keeps it in: a
// null, any text form of a date, a number in a text or date column. A change of letter case is a
// change, although the column's collation ignores it.
TEST_P(OptimisticCheck, AnUpdateAppliesOnlyToTheRowAsRead) {
    const auto& [kind, cell] = GetParam();
    const QString column = u(cell.column);
    QString values[3] = {u("NULL"), u("NULL"), u("NULL")};
    // Picks which placeholder of the INSERT receives the value: 籍贯 is 0, 出生日期 is 1 and 排班 is 2.
    // The other two stay SQL NULL.
    const int slot = column == u("籍贯") ? 0 : column == u("出生日期") ? 1 : 2;
    values[slot] = u(cell.before);
    // Passing the three values in one arg call replaces the placeholders in a single pass, so a
    // percent sign inside a value is not taken for another placeholder.
    db.exec(u(kEmployeeRow).arg(values[0], values[1], values[2]));
    auto rs = openTable(db, u("员工档案"), kind);
    // Reading the row here matters beyond the assertion: a keyset fetches values when a row is
    // reached, and these must be the values from before the other writer's change.
    ASSERT_EQ(rs->value(0).toText(), u("E1"));
    if (cell.after)
        db.exec(u("UPDATE 员工档案 SET %1 = %2").arg(column, u(cell.after)));
    // Edits a column that no case touches, so a refusal can only come from comparing columns other
    // than the one being written.
    rs->setValue(u("电话号码"), Value(u("5550001")));
    const std::int32_t number = errorNumberOf([&] { rs->update(); });
    if (!cell.conflict) {
        EXPECT_EQ(number, 0);
        EXPECT_EQ(db.scalar(u("SELECT 电话号码 FROM 员工档案")), u("5550001"));
        return;
    }
    EXPECT_EQ(number, ErrorNumber::ChangedElsewhere);
    EXPECT_EQ(db.scalar(u("SELECT 电话号码 FROM 员工档案")), u("NULL")) << "nothing written";
    EXPECT_EQ(rs->editMode(), EditMode::Editing) << "the change stays pending";
    EXPECT_EQ(rs->value(u("电话号码")).toText(), u("5550001"));
    // Deleting is held to the same check as updating, so a row changed elsewhere is not removed on
    // the strength of old values.
    EXPECT_EQ(errorNumberOf([&] { rs->deleteCurrent(); }), ErrorNumber::ChangedElsewhere);
    EXPECT_EQ(db.scalar(u("SELECT count(*) FROM 员工档案")), u("1"));

    // The way out of a conflict: resync drops the pending change and reads the row again, after
    // which the same edit is compared with the new values and goes through.
    EXPECT_TRUE(rs->resyncCurrent());
    EXPECT_EQ(rs->editMode(), EditMode::None);
    EXPECT_EQ(rs->value(u("电话号码")).toText(), QString());
    rs->setValue(u("电话号码"), Value(u("5550001")));
    rs->update();
    EXPECT_EQ(db.scalar(u("SELECT 电话号码 FROM 员工档案")), u("5550001"));
    // Evaluates the SQL literal with the same query helper, so both sides are turned into text in
    // the same way.
    EXPECT_EQ(db.scalar(u("SELECT %1 FROM 员工档案").arg(column)), db.scalar(u("SELECT ") + u(cell.after)))
        << "the other writer's value is kept";
}

// The pairs mark where equality ends. '2004-12-05' and '2004-12-05 00:00:00' name the same moment
// and do not conflict, while .250 against .251 of a second does. In a text column '7' and '07'
// differ although they are equal as numbers, and so do abc and ABC.
INSTANTIATE_TEST_SUITE_P(
    , OptimisticCheck,
    ::testing::Combine(
        ::testing::Values(Kind::Keyset, Kind::Snapshot),
        ::testing::Values(
            StoredCell{"NullUnchanged", "籍贯", "NULL", nullptr, false},
            StoredCell{"NullMadeEmpty", "籍贯", "NULL", "''", true},
            StoredCell{"TextUnchanged", "籍贯", "'湖南 长沙'", nullptr, false},
            StoredCell{"LetterCaseChanged", "籍贯", "'abc'", "'ABC'", true},
            StoredCell{"TrailingSpaceAdded", "籍贯", "'abc'", "'abc '", true},
            StoredCell{"TextMadeNull", "籍贯", "'abc'", "NULL", true},
            StoredCell{"CanonicalDateUnchanged", "出生日期", "'2004-12-05 09:30:01'", nullptr, false},
            StoredCell{"DateOnlyUnchanged", "出生日期", "'2004-12-05'", nullptr, false},
            StoredCell{"DateWithTUnchanged", "出生日期", "'2004-12-05T09:30'", nullptr, false},
            StoredCell{"DateWithFractionUnchanged", "出生日期", "'2004-12-05 09:30:01.25'", nullptr, false},
            StoredCell{"DateRewrittenInOtherForm", "出生日期", "'2004-12-05'", "'2004-12-05 00:00:00'",
                       false},
            StoredCell{"DateChanged", "出生日期", "'2004-12-05'", "'2004-12-06'", true},
            StoredCell{"MillisecondChanged", "出生日期", "'2004-12-05 09:30:01.250'",
                       "'2004-12-05 09:30:01.251'", true},
            StoredCell{"NonDateTextInDateColumn", "出生日期", "'不详'", nullptr, false},
            StoredCell{"IntegerInDateColumn", "出生日期", "38326", nullptr, false},
            StoredCell{"RealInDateColumn", "出生日期", "1.5", nullptr, false},
            StoredCell{"RealChanged", "出生日期", "1.5", "1.25", true},
            StoredCell{"NumberInTextColumn", "排班", "7", nullptr, false},
            StoredCell{"NumberTextChanged", "排班", "'7'", "'07'", true})),
    quorrin::test::PrintedName());

TEST_P(EveryCursor, ADeleteOfARowWhoseRowidWasReusedDeletesNothing) {
    QUORRIN_SKIP_UNLESS_FILE(db); // a server never gives a rowid out twice
    addTitles(db, {"甲", "乙"});
    auto stale = openTable(db, u("员工职务"), GetParam());
    stale->moveLast();
    ASSERT_EQ(current(*stale), u("乙"));
    // Works on a second connection and plays the other program, removing the row that stale still
    // shows.
    auto other = openTable(db, u("员工职务"), Kind::Snapshot);
    other->moveLast();
    other->deleteCurrent();
    other->addNew();
    other->setValue(0, Value(u("丙")));
    // SQLite gives a new row the largest rowid plus one. With 乙 at rowid 2 deleted, the largest
    // left is 1, so 丙 gets 2, the same id that stale remembers. Only the comparison of values can
    // tell the two rows apart.
    other->update();
    ASSERT_EQ(db.scalar(u("SELECT rowid FROM 员工职务 WHERE 员工职务 = '丙'")), u("2"))
        << "the rowid is reused";

    EXPECT_EQ(errorNumberOf([&] { stale->deleteCurrent(); }), ErrorNumber::ChangedElsewhere);
    EXPECT_EQ(db.rows(u("SELECT 员工职务 FROM 员工职务 ORDER BY rowid")),
              (std::vector<QStringList>{{u("甲")}, {u("丙")}}));
    EXPECT_TRUE(stale->resyncCurrent()) << "the rowid holds a row again";
    EXPECT_EQ(current(*stale), u("丙"));
}

TEST_P(EveryCursor, ResyncOfARowDeletedElsewhereLeavesItOneMoveFromTheNext) {
    addTitles(db, {"甲", "乙", "丙"});
    auto rs = openTable(db, u("员工职务"), GetParam());
    rs->moveNext();
    ASSERT_EQ(current(*rs), u("乙"));
    db.exec(u("DELETE FROM 员工职务 WHERE 员工职务 = '乙'"));
    rs->setValue(0, Value(u("改")));
    EXPECT_EQ(errorNumberOf([&] { rs->update(); }), ErrorNumber::ChangedElsewhere);
    // False means that the row is gone: it leaves the recordset, the pending edit goes with it,
    // and the cursor stays in the gap, just as after a deletion of its own. One moveNext therefore
    // reaches 丙 and does not skip it.
    EXPECT_FALSE(rs->resyncCurrent());
    EXPECT_EQ(rs->recordCount(), 2);
    EXPECT_EQ(rs->editMode(), EditMode::None);
    rs->moveNext();
    EXPECT_EQ(current(*rs), u("丙"));
    EXPECT_EQ(db.scalar(u("SELECT count(*) FROM 员工职务")), u("2"));
}

// The keyset cursor reads a row when it is reached; what it read then is what a later write checks,
// even after the grid has read enough other rows to turn the row out of its cache.
TEST(KeysetTest, TheCurrentRowKeepsTheValuesFirstReadWhileOtherRowsAreRead) {
    TestDatabase db;
    db.exec(u("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
              "INSERT INTO 员工职务 SELECT '职' || i FROM n"));
    auto rs = openTable(db, u("员工职务"), Kind::Keyset);
    // This read fixes the values that the later update is compared with.
    ASSERT_EQ(current(*rs), u("职1"));
    db.exec(u("UPDATE 员工职务 SET 员工职务 = '别人改的' WHERE rowid = 1"));
    // Reads every row as a grid would, the first one included, after that row has changed in the
    // database. The current row must not silently take the new value, or the update below would
    // overwrite a change that the user never saw.
    for (long row = 0; row < rs->recordCount(); ++row)
        rs->cellAt(row, 0);
    EXPECT_EQ(current(*rs), u("职1")) << "the row as shown";
    rs->setValue(0, Value(u("我改的")));
    EXPECT_EQ(errorNumberOf([&] { rs->update(); }), ErrorNumber::ChangedElsewhere);
    EXPECT_EQ(db.scalar(u("SELECT 员工职务 FROM 员工职务 WHERE rowid = 1")), u("别人改的"));
}

// The condition's value is data and not SQL or a pattern: letter case is ignored, so admin and
// ADMIN find Admin, but the text with OR in it matches nothing although a user x exists, and a
// percent sign is no wildcard.
TEST(SourceTest, ConditionsAreBoundIgnoreCaseAndMatchLiterally) {
    TestDatabase db;
    db.exec(u("INSERT INTO 管理用户 VALUES ('Admin', 'h', 'Administrators'), ('o''brien', 'h', 'Guest'),"
              " ('x', 'h', 'Guest')"));
    auto connection = connect(db);
    struct Case {
        QString name;
        long count;
    } cases[] = {{u("admin"), 1}, {u("ADMIN"), 1}, {u("o'brien"), 1}, {u("x' OR '1'='1"), 0}, {u("%"), 0}};
    for (const Case& c : cases) {
        Recordset rs;
        rs.open(Source::table(u("管理用户"))
                    .columns({u("用户名称"), u("用户权限")})
                    .where(Condition::equal(u("用户名称"), c.name)),
                connection, CursorType::Keyset, LockType::Pessimistic);
        EXPECT_EQ(rs.recordCount(), c.count) << c.name.toStdString();
        EXPECT_EQ(rs.fieldCount(), 2);
    }
}

// The same fromText takes a table name or a select statement, with spaces around it and the
// keyword in any letter case. A table can be written through; a statement's rows refuse setValue
// with ReadOnlySource.
TEST(SourceTest, TextSourcesAreTrimmedAndStatementsReadOnly) {
    TestDatabase db;
    addTitles(db, {"甲", "乙"});
    auto connection = connect(db);
    Recordset table;
    table.setCursorLocation(CursorLocation::Client);
    table.open(Source::fromText(u("  员工职务  ")), connection);
    EXPECT_EQ(table.recordCount(), 2);
    EXPECT_TRUE(table.isUpdatable());

    Recordset statement;
    statement.setCursorLocation(CursorLocation::Client);
    statement.open(Source::fromText(u(" Select * from 员工职务 ")), connection);
    EXPECT_EQ(statement.recordCount(), 2);
    EXPECT_FALSE(statement.isUpdatable());
    EXPECT_EQ(errorNumberOf([&] { statement.setValue(0, Value(u("x"))); }), ErrorNumber::ReadOnlySource);

    // A second statement after a semicolon and a table that does not exist must both fail at open
    // and leave the recordset closed. The count after the loop shows that the DELETE was never
    // run.
    for (const char* bad : {"select 1; DELETE FROM 员工职务", "无此表", "select * from 无此表"}) {
        Recordset rs;
        rs.setCursorLocation(CursorLocation::Client);
        EXPECT_NE(errorNumberOf([&] { rs.open(Source::fromText(u(bad)), connection); }), 0) << bad;
        EXPECT_FALSE(rs.isOpen());
    }
    EXPECT_EQ(db.scalar(u("SELECT count(*) FROM 员工职务")), u("2"));
}

TEST(WriteTest, ALockedFileFailsClearlyAndASecondTryStores) {
    TestDatabase db(Engine::File);
    addTitles(db, {"甲"});
    auto rs = std::make_unique<Recordset>();
    // With a busy timeout of 100 ms, the refused write below gives up soon instead of holding up
    // the test for the default time.
    rs->open(Source::table(u("员工职务")), connect(db, 100));
    // A plain SQLite handle stands for another program, so the lock does not depend on the classes
    // under test. BEGIN IMMEDIATE takes the write lock at once, while readers may go on.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(db.filePath().toUtf8().constData(), &other), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(other, "BEGIN IMMEDIATE; INSERT INTO 员工职务 VALUES ('锁')", nullptr, nullptr, nullptr),
        SQLITE_OK);
    rs->setValue(0, Value(u("乙")));
    EXPECT_EQ(errorNumberOf([&] { rs->update(); }), ErrorNumber::DatabaseLocked);
    // The failed update keeps the edit pending, which is what lets the plain second update below
    // succeed without setting the value again.
    EXPECT_EQ(rs->editMode(), EditMode::Editing);
    // Releases the lock and takes back the inserted 锁, so 乙 must be the only row at the end.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    rs->update();
    EXPECT_EQ(db.scalar(u("SELECT group_concat(员工职务) FROM 员工职务")), u("乙"));
}

// The connection can close recordsets that are still in use by the caller. Their objects stay
// valid: calls throw ObjectClosed until the same recordset is opened again.
TEST(ConnectionTest, ClosingTheConnectionClosesItsRecordsets) {
    TestDatabase db;
    addTitles(db, {"甲"});
    auto connection = connect(db);
    Recordset rs;
    rs.open(Source::table(u("员工职务")), connection);
    connection->close();
    EXPECT_EQ(rs.state(), ObjectState::Closed);
    EXPECT_EQ(errorNumberOf([&] { rs.recordCount(); }), ErrorNumber::ObjectClosed);
    connection->open();
    rs.open(Source::table(u("员工职务")), connection);
    EXPECT_EQ(rs.recordCount(), 1);
}

TEST(SchemaTest, VerifyNamesAMissingTableOrAColumnOutOfOrder) {
    struct Case {
        const char* sql;
        const char* named;
    } cases[] = {{"DROP TABLE 部门管理", "部门管理"},
                 {"DROP TABLE 员工职务; CREATE TABLE 员工职务 (x TEXT, 员工职务 TEXT)", "员工职务"}};
    // Each case spoils its database, so each gets a new one. Verifying before the change shows
    // that the later error comes from that change. In the second case the expected column still
    // exists but stands after another one, which must also be refused because values are addressed
    // by column index.
    for (const Case& c : cases) {
        TestDatabase db(Engine::File);
        auto connection = connect(db);
        EXPECT_NO_THROW(Schema::verify(*connection));
        db.exec(u(c.sql));
        try {
            Schema::verify(*connection);
            ADD_FAILURE() << c.sql;
        } catch (const DbError& e) {
            EXPECT_TRUE(e.description().contains(u(c.named))) << e.description().toStdString();
            EXPECT_TRUE(e.description().contains(db.filePath()));
        }
    }
}

TEST(RecordsetModelTest, FollowsTheRecordsetsOwnWrites) {
    TestDatabase db;
    addTitles(db, {"甲", "乙"});
    auto rs = openTable(db, u("员工职务"), Kind::Snapshot);
    RecordsetModel model;
    // The tester listens to the model's signals and checks its row counts and indexes at each
    // change. In Fatal mode a violation aborts the program, so a missing or misplaced signal shows
    // up even without an EXPECT for it.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The model gets a bare pointer and does not own the recordset, which is why its destruction
    // is tested at the end.
    model.setRecordset(rs.get());
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), u("员工职务"));
    rs->addNew();
    rs->setValue(0, Value(u("丙")));
    rs->update();
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.index(2, 0).data().toString(), u("丙"));
    rs->moveFirst();
    rs->setValue(0, Value(u("未存")));
    // The model shows the pending value although nothing has been written yet; the cancel then
    // takes it back.
    EXPECT_EQ(model.index(0, 0).data().toString(), u("未存"));
    rs->cancelUpdate();
    rs->deleteCurrent();
    EXPECT_EQ(model.rowCount(), 2);
    // Destroying the recordset must empty the model, so that a view still attached to it does not
    // reach for rows that are gone.
    rs.reset();
    EXPECT_EQ(model.rowCount(), 0);
}

// The application object is created before the tests run because parts of Qt expect one. Tests
// register themselves before main starts, so those defined below it run as well.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

namespace {

struct ListCase {
    Kind kind;
    int rows; // a few come from the cursor's store, many from one ordered scan of the table
};

class ListValues : public ::testing::TestWithParam<ListCase> {
protected:
    TestDatabase db{Engine::File}; // a file made before the rules
};

// Copies the column into a QStringList so that one comparison checks count, order and texts and
// prints both lists on failure.
QStringList textsOf(const TextColumn& values) {
    QStringList texts;
    for (std::size_t i = 0; i < values.size(); ++i)
        texts << values.text(i);
    return texts;
}

} // namespace

// The values a list offers: non-null texts of the rows the recordset holds, in its order. A keyset
// sees changes and deletions made elsewhere but no rows added elsewhere; a snapshot sees none.
TEST_P(ListValues, FollowTheRowsTheRecordsetHolds) {
    const ListCase list = GetParam();
    // A file made before the table refused empty titles, so that a null one can stand among them.
    db.exec(u("DROP TABLE 员工职务; CREATE TABLE 员工职务 (员工职务 TEXT COLLATE NOCASE)"));
    QStringList titles;
    for (int i = 0; i < list.rows; ++i) {
        titles << u("职务%1").arg(i);
        db.exec(u("INSERT INTO 员工职务 VALUES ('%1')").arg(titles.back()));
    }
    // This row belongs to the recordset but has no text, so it must not appear in the list, not
    // even as an empty entry.
    db.exec(u("INSERT INTO 员工职务 VALUES (NULL)"));
    const std::unique_ptr<Recordset> rs = openTable(db, u("员工职务"), list.kind);

    // Three changes from outside, made after opening: a deletion, a renaming and an addition. The
    // row added next goes through the recordset itself and so belongs to either kind of cursor.
    db.exec(u("DELETE FROM 员工职务 WHERE 员工职务 = '职务1'"));
    db.exec(u("UPDATE 员工职务 SET 员工职务 = '改名' WHERE 员工职务 = '职务2'"));
    db.exec(u("INSERT INTO 员工职务 VALUES ('别处添加')"));
    rs->addNew();
    rs->setValue(0, Value(u("本处添加")));
    rs->update();

    QStringList expected = titles;
    // The order matters: once 职务1 is removed, 职务2 has moved to index 1 and is replaced there. With
    // 5 rows the keyset gives 职务0, 改名, 职务3, 职务4, 本处添加; the snapshot keeps 职务0 to 职务4 and adds
    // 本处添加.
    if (list.kind == Kind::Keyset) {
        expected.removeAt(1);
        expected[1] = u("改名");
    }
    expected << u("本处添加");
    EXPECT_EQ(textsOf(rs->listValues(0)), expected);
}

INSTANTIATE_TEST_SUITE_P(FewAndMany, ListValues,
                         ::testing::Values(ListCase{Kind::Keyset, 5}, ListCase{Kind::Keyset, 300},
                                           ListCase{Kind::Snapshot, 5}, ListCase{Kind::Snapshot, 300}));

// Every row for an export, read on another thread: a keyset's rows in one scan on a connection of
// its own (rows deleted elsewhere empty, changes seen, rows added elsewhere not), a snapshot's as read.
TEST_P(EveryCursor, RowScanGivesEveryRowInOrderOnAnotherThread) {
    addTitles(db, {"甲", "乙", "丙", "丁"});
    const std::unique_ptr<Recordset> rs = openTable(db, u("员工职务"), GetParam());
    db.exec(u("DELETE FROM 员工职务 WHERE 员工职务 = '乙'"));
    db.exec(u("UPDATE 员工职务 SET 员工职务 = '改' WHERE 员工职务 = '丙'"));
    db.exec(u("INSERT INTO 员工职务 VALUES ('别处')"));

    const RowScan scan(*rs);
    QStringList rows;
    // Only the worker writes to rows, and it is read here only after join, so no lock is needed.
    // The scan object is built on the test's own thread; just run is called on the other one.
    std::thread worker([&] {
        scan.run([&](long row, const RowScan::CellAt& cells) {
            const CellView cell = cells(0);
            rows << u("%1:%2").arg(row).arg(cell.type == ValueType::Null ? u("空") : cell.toValue().toText());
            // Returning true asks for the next row. Row 2 returns false, so rows 0, 1 and 2 are
            // collected and the fourth is never visited.
            return row < 2; // the visit ends the scan
        });
    });
    worker.join();
    // The deleted 乙 keeps its place as an empty row in the keyset, so the rows after it do not
    // shift and 丙 is still number 2, now read as 改.
    const QStringList expected = GetParam() == Kind::Keyset ? QStringList{u("0:甲"), u("1:空"), u("2:改")}
                                                            : QStringList{u("0:甲"), u("1:乙"), u("2:丙")};
    EXPECT_EQ(rows, expected);
    // Counts the rows that the recordset held, not those visited: still 4 after stopping early and
    // with 乙 deleted, and without the row added elsewhere.
    EXPECT_EQ(scan.rowCount(), 4);
}
