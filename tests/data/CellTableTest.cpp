#include "GTestPrinters.h"
#include "TestDatabase.h"
#include "data/CellStore.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/Recordset.h"

#include <climits>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

using namespace quorrin::data;
using quorrin::test::Engine;
using quorrin::test::TestDatabase;
using namespace Qt::StringLiterals;

namespace {

QString text(const CellView& cell) {
    return QString::fromUtf8(cell.data, qsizetype(cell.size));
}

RowEncoder row(const QString& name, std::int64_t number) {
    RowEncoder encoder;
    encoder.add(Value(name));
    encoder.add(Value(number));
    return encoder;
}

CellTable tableOf(int rows) {
    CellTable table(2);
    for (int i = 0; i < rows; ++i)
        table.append(i + 1, row(QStringLiteral("行%1").arg(i), i));
    table.finishLoading();
    return table;
}

QStringList names(const CellTable& table) {
    QStringList shown;
    for (std::size_t i = 0; i < table.size(); ++i)
        shown << text(table.cell(i, 0));
    return shown;
}

QStringList firstColumn(const Recordset& rs) {
    QStringList shown;
    for (long i = 0; i < rs.recordCount(); ++i)
        shown << text(rs.cellAt(i, 0));
    return shown;
}

} // namespace

TEST(CellTableCopyTest, SharesTheStoredBlocksUntilASideChangesARow) {
    CellTable original = tableOf(3);
    const std::unique_ptr<CellTable> copy = original.copy();
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(copy->cell(i, 0).data, original.cell(i, 0).data) << i;

    original.replace(1, row(QStringLiteral("改过"), 7));
    copy->replace(2, row(QStringLiteral("副本改过"), 8));
    EXPECT_EQ(names(original), (QStringList{u"行0"_s, u"改过"_s, u"行2"_s}));
    EXPECT_EQ(names(*copy), (QStringList{u"行0"_s, u"行1"_s, u"副本改过"_s}));
    EXPECT_EQ(copy->cell(1, 1).integer(), 1);
    EXPECT_EQ(copy->cell(0, 0).data, original.cell(0, 0).data);
}

// The original keeps filling its last chunk after the copy is made; the copy must write elsewhere.
TEST(CellTableCopyTest, RowsAddedOnEachSideAfterTheCopyStayApart) {
    CellTable original = tableOf(2);
    const std::unique_ptr<CellTable> copy = original.copy();
    original.append(10, row(QStringLiteral("原表新行"), 10));
    copy->append(20, row(QStringLiteral("副本新行"), 20));
    original.append(11, row(QStringLiteral("原表又一行"), 11));
    EXPECT_EQ(names(original), (QStringList{u"行0"_s, u"行1"_s, u"原表新行"_s, u"原表又一行"_s}));
    EXPECT_EQ(names(*copy), (QStringList{u"行0"_s, u"行1"_s, u"副本新行"_s}));
    copy->remove(0);
    EXPECT_EQ(original.size(), std::size_t(4));
    EXPECT_EQ(copy->find(20), std::optional<std::size_t>(1));
    EXPECT_EQ(original.find(20), std::nullopt);
}

// A chunk goes back to the pool only when no table holds it: tables made afterwards, which take
// pooled chunks and fill them, must not write over the copy's cells.
TEST(CellTableCopyTest, ACopyOutlivesItsOriginal) {
    auto original = std::make_unique<CellTable>(tableOf(5000));
    const QStringList before = names(*original);
    const std::unique_ptr<CellTable> copy = original->copy();
    original.reset();
    CellTable later(2);
    for (int i = 0; i < 5000; ++i)
        later.append(i + 1, row(QStringLiteral("后来的表%1").arg(i), -i));
    EXPECT_EQ(names(*copy), before);
    EXPECT_EQ(copy->cell(4999, 1).integer(), 4999);
}

TEST(SnapshotCopyTest, WritesThroughTheSnapshotLeaveTheCopyAsItWasRead) {
    TestDatabase db;
    for (const char* title : {"柜员", "主管", "经理"})
        db.exec(QStringLiteral("INSERT INTO 员工职务 VALUES ('%1')").arg(QString::fromUtf8(title)));
    auto connection = std::make_shared<Connection>(db.connectionString());
    connection->open();
    auto snapshot = std::make_unique<Recordset>();
    snapshot->setCursorLocation(CursorLocation::Client);
    snapshot->open(Source::table(QStringLiteral("员工职务")), connection, CursorType::Dynamic,
                   LockType::Optimistic);
    const std::unique_ptr<Recordset> copy = snapshot->snapshotCopy();

    snapshot->moveFirst();
    snapshot->setValue(0, Value(u"行长"_s));
    snapshot->update();
    snapshot->addNew();
    snapshot->setValue(0, Value(u"科员"_s));
    snapshot->update();
    snapshot->moveLast();
    snapshot->movePrevious();
    snapshot->deleteCurrent();
    EXPECT_EQ(firstColumn(*snapshot), (QStringList{u"行长"_s, u"主管"_s, u"科员"_s}));
    EXPECT_EQ(firstColumn(*copy), (QStringList{u"柜员"_s, u"主管"_s, u"经理"_s}));

    snapshot.reset();
    EXPECT_EQ(firstColumn(*copy), (QStringList{u"柜员"_s, u"主管"_s, u"经理"_s}));
}

// A text of n bytes whose every byte tells its place and the length: a byte copied to the wrong
// place, or one too few or too many, reads back different.
std::string patterned(std::size_t n) {
    static constexpr std::string_view Letters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string text;
    for (std::size_t i = 0; i < n; ++i)
        text += Letters[(i * 7 + n) % Letters.size()];
    return text;
}

// Texts read from the file go into the blocks by the length: each length up to past the longest of
// the short ones, and a few longer, reads back byte for byte, the neighbouring cells untouched.
TEST(SnapshotCellsTest, TextsOfEveryLengthReadBackByteForByte) {
    TestDatabase db(Engine::File); // a file's rows go straight into the blocks
    constexpr std::size_t Longest = 70;
    QString inserts;
    for (std::size_t n = 0; n <= Longest + 3; ++n) {
        const std::size_t length = n <= Longest ? n : 100 * (n - Longest);
        inserts +=
            QStringLiteral("INSERT INTO 员工评价 (员工编号, 顾客评语, 出勤) VALUES ('%1', '%2', '尾');")
                .arg(QString::fromLatin1(patterned(n % 9)), QString::fromLatin1(patterned(length)));
    }
    db.exec(inserts);
    auto connection = std::make_shared<Connection>(db.connectionString());
    connection->open();
    Recordset rs;
    rs.setCursorLocation(CursorLocation::Client);
    rs.open(Source::table(QStringLiteral("员工评价")), connection, CursorType::Dynamic, LockType::Optimistic);
    ASSERT_EQ(rs.recordCount(), long(Longest + 4));
    for (std::size_t n = 0; n <= Longest + 3; ++n) {
        const std::size_t length = n <= Longest ? n : 100 * (n - Longest);
        const long row = long(n);
        EXPECT_EQ(rs.cellAt(row, 0).text(), patterned(n % 9)) << n;
        EXPECT_EQ(rs.cellAt(row, 4).text(), patterned(length)) << n;
        EXPECT_EQ(text(rs.cellAt(row, 5)), u"尾"_s) << n;
    }
}

namespace {
std::unique_ptr<Recordset> snapshotOf(const TestDatabase& db, const QString& table) {
    auto connection = std::make_shared<Connection>(db.connectionString());
    connection->open();
    auto rs = std::make_unique<Recordset>();
    rs->setCursorLocation(CursorLocation::Client);
    rs->open(Source::table(table), connection, CursorType::Dynamic, LockType::Optimistic);
    return rs;
}
} // namespace

// A snapshot starts from the row list that a released one left: it holds its own rows only, and no
// more list than they need, whether the one before was bigger or smaller.
TEST(SnapshotCellsTest, ARowListLeftByAReleasedSnapshotHoldsOnlyTheNewRows) {
    TestDatabase db(Engine::File);
    db.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                           "INSERT INTO 员工评价 (员工编号, 得分) SELECT 'E' || i, i FROM n"));
    db.exec(QStringLiteral("INSERT INTO 员工职务 VALUES ('柜员'); INSERT INTO 员工职务 VALUES ('主管')"));
    CellTable::releasePooledChunks();
    const std::size_t smallAlone = snapshotOf(db, QStringLiteral("员工职务"))->bytesHeld();
    const std::size_t bigAlone = snapshotOf(db, QStringLiteral("员工评价"))->bytesHeld();
    for (int round = 0; round < 2; ++round) {
        const auto small = snapshotOf(db, QStringLiteral("员工职务"));
        EXPECT_EQ(firstColumn(*small), (QStringList{u"柜员"_s, u"主管"_s})) << round;
        EXPECT_EQ(small->bytesHeld(), smallAlone) << round;
        const auto big = snapshotOf(db, QStringLiteral("员工评价"));
        ASSERT_EQ(big->recordCount(), 20000) << round;
        EXPECT_EQ(big->cellAt(0, 0).text(), "E1") << round;
        EXPECT_EQ(big->cellAt(19999, 0).text(), "E20000") << round;
        EXPECT_EQ(big->cellAt(19999, 10).integer(), 20000) << round;
        EXPECT_LE(big->bytesHeld(), bigAlone) << round;
    }
}

// A cell outside the snapshot, on either side, is refused as no current record, never read.
TEST(SnapshotCellsTest, ACellOutsideTheRowsOrFieldsIsRefused) {
    TestDatabase db(Engine::File);
    db.exec(QStringLiteral("INSERT INTO 员工职务 VALUES ('柜员'); INSERT INTO 员工职务 VALUES ('主管')"));
    const auto rs = snapshotOf(db, QStringLiteral("员工职务"));
    ASSERT_EQ(rs->recordCount(), 2);
    ASSERT_EQ(rs->fieldCount(), 1);
    EXPECT_EQ(text(rs->cellAt(1, 0)), u"主管"_s);
    for (const auto& [row, column] : {std::pair{-1L, 0}, {2L, 0}, {0L, -1}, {0L, 1}, {long(INT32_MIN), 0}}) {
        try {
            rs->cellAt(row, column);
            ADD_FAILURE() << "read " << row << ", " << column;
        } catch (const DbError& error) {
            EXPECT_EQ(error.number(), ErrorNumber::NoCurrentRecord) << row << ", " << column;
        }
    }
}

namespace {
// A text of this length that names its row, so that a row read from another's block reads wrong.
QString rowText(int row, int length) {
    const QString name = QStringLiteral("第%1行").arg(row);
    return name + QString(length - int(name.size()), QChar(u'a' + row % 26));
}
} // namespace

// A table that grows past its first chunks goes on in bigger ones: rows on either side of the change,
// those split where a chunk ends, and one bigger than any chunk read back exactly.
TEST(CellTableChunksTest, RowsAcrossTheChangeOfChunkSizeReadBackExactly) {
    CellTable::releasePooledChunks();
    constexpr int Rows = 12000;
    const auto lengthOf = [](int i) { return i == Rows / 2 ? 3 << 20 : 300 + i % 700; };
    CellTable table(2);
    table.beginLoading();
    for (int i = 0; i < Rows; ++i)
        table.append(i + 1, row(rowText(i, lengthOf(i)), i));
    table.finishLoading();
    ASSERT_EQ(table.size(), std::size_t(Rows));
    for (int i = 0; i < Rows; ++i) {
        ASSERT_EQ(text(table.cell(std::size_t(i), 0)), rowText(i, lengthOf(i))) << i;
        ASSERT_EQ(table.cell(std::size_t(i), 1).integer(), i) << i;
    }
    EXPECT_GT(CellTable::mappedBytes(), std::size_t(0));
}

// A table of a few rows takes one small chunk, as any table's first; the bigger chunks come only after
// a few small ones are full.
TEST(CellTableChunksTest, ASmallTableHoldsOneSmallChunk) {
    EXPECT_EQ(CellTable::standardChunkSize(0), std::size_t(1) << 20);
    EXPECT_EQ(CellTable::standardChunkSize(3), std::size_t(1) << 20);
    EXPECT_EQ(CellTable::standardChunkSize(4), std::size_t(2) << 20);
    EXPECT_EQ(CellTable::standardChunkSize(40), std::size_t(2) << 20);
    CellTable::releasePooledChunks();
    const CellTable small = tableOf(3);
    EXPECT_EQ(small.bytesHeld(), (std::size_t(1) << 20) + 3 * 16);
    EXPECT_EQ(CellTable::mappedBytes(), std::size_t(0));
}

// The big chunks are mapped by the store itself, the next one ahead of a growing table: each goes back
// to the system when no table or pool keeps it, none left mapped.
TEST(CellTableChunksTest, MappedChunksGoBackWhenNoTableOrPoolKeepsThem) {
    CellTable::releasePooledChunks();
    ASSERT_EQ(CellTable::mappedBytes(), std::size_t(0));
    auto original = std::make_unique<CellTable>(2);
    for (int i = 0; i < 20000; ++i)
        original->append(i + 1, row(rowText(i, 500), i));
    original->finishLoading();
    // Once the pool is released, what stays mapped is the table's own big chunks, past its four small
    // ones: no chunk prepared ahead of it is left, nor comes in later.
    CellTable::releasePooledChunks();
    const std::size_t mapped = CellTable::mappedBytes();
    EXPECT_GE(mapped, std::size_t(4) << 20);
    EXPECT_EQ(mapped, original->bytesHeld() - original->size() * 16 - (std::size_t(4) << 20));
    auto copy = original->copy();
    original.reset();
    EXPECT_EQ(CellTable::mappedBytes(), mapped); // the copy still reads them
    CellTable::releasePooledChunks();
    EXPECT_EQ(text(copy->cell(19999, 0)), rowText(19999, 500));
    copy.reset();
    EXPECT_EQ(CellTable::mappedBytes(), mapped); // pooled for the next table
    CellTable::releasePooledChunks();
    EXPECT_EQ(CellTable::mappedBytes(), std::size_t(0));
}

// The same for a snapshot that reads the file's rows straight into its chunks.
TEST(CellTableChunksTest, AFileSnapshotAcrossTheChangeOfChunkSizeReadsBackExactly) {
    TestDatabase db(Engine::File);
    db.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                           "INSERT INTO 员工评价 (员工编号, 顾客评语, 得分) "
                           "SELECT 'E' || i, printf('%d:%.*c', i, 300 + i % 500, 'x'), i FROM n"));
    CellTable::releasePooledChunks();
    const auto rs = snapshotOf(db, QStringLiteral("员工评价"));
    ASSERT_EQ(rs->recordCount(), 20000);
    EXPECT_GT(rs->bytesHeld(), std::size_t(8) << 20);
    for (int i = 1; i <= 20000; ++i) {
        const std::string expected = std::to_string(i) + ':' + std::string(std::size_t(300 + i % 500), 'x');
        ASSERT_EQ(rs->cellAt(i - 1, 4).text(), expected) << i;
        ASSERT_EQ(rs->cellAt(i - 1, 0).text(), "E" + std::to_string(i)) << i;
        ASSERT_EQ(rs->cellAt(i - 1, 10).integer(), i) << i;
    }
}

// Rows whose data ends just short of 64 KiB, at it or past it, whichever cell takes them over, read
// back exactly, as do the short rows around them: written from the file and from encoded values.
TEST(SnapshotCellsTest, RowsAroundSixtyFourKibibytesOfDataReadBackExactly) {
    constexpr int Shortest = 65'505, Longest = 65'545;
    TestDatabase db(Engine::File);
    db.exec(QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT %1 UNION ALL SELECT i + 1 FROM n WHERE i < %2) "
                "INSERT INTO 员工评价 (员工编号, 顾客评语, 出勤, 得分) "
                "SELECT 'E' || i, printf('%.*c', i, 'x'), '尾', i FROM n; "
                "INSERT INTO 员工评价 (员工编号, 得分) VALUES ('短', 1); "
                // rows that pass 64 KiB early and go on past the end of a chunk
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30) "
                "INSERT INTO 员工评价 (员工编号, 顾客评语, 其它备注, 得分) "
                "SELECT 'L' || i, printf('%.*c', 70000, 'x'), printf('%.*c', 50000 + 1000 * i, 'y'), i "
                "FROM n")
                .arg(Shortest)
                .arg(Longest));
    const auto rs = snapshotOf(db, QStringLiteral("员工评价"));
    constexpr long LongRowsAt = Longest - Shortest + 2;
    ASSERT_EQ(rs->recordCount(), LongRowsAt + 30);
    for (int i = 1; i <= 30; ++i) {
        const long at = LongRowsAt + i - 1;
        EXPECT_EQ(rs->cellAt(at, 0).text(), "L" + std::to_string(i)) << i;
        EXPECT_EQ(rs->cellAt(at, 4).text(), std::string(70000, 'x')) << i;
        EXPECT_EQ(rs->cellAt(at, 8).text(), std::string(std::size_t(50000 + 1000 * i), 'y')) << i;
        EXPECT_EQ(rs->cellAt(at, 10).integer(), i) << i;
    }
    CellTable encoded(3);
    for (int length = Shortest; length <= Longest; ++length) {
        const long at = length - Shortest;
        const std::string comment(std::size_t(length), 'x');
        EXPECT_EQ(rs->cellAt(at, 0).text(), "E" + std::to_string(length)) << length;
        EXPECT_EQ(rs->cellAt(at, 4).text(), comment) << length;
        EXPECT_EQ(text(rs->cellAt(at, 5)), u"尾"_s) << length;
        EXPECT_EQ(rs->cellAt(at, 10).integer(), length) << length;
        RowEncoder values = row(QString::fromStdString(comment), length);
        values.add(Value(u"尾"_s));
        encoded.append(length, values);
    }
    EXPECT_EQ(rs->cellAt(Longest - Shortest + 1, 0).text(), "短");
    EXPECT_EQ(rs->cellAt(Longest - Shortest + 1, 10).integer(), 1);
    for (int length = Shortest; length <= Longest; ++length) {
        const auto at = std::size_t(length - Shortest);
        EXPECT_EQ(encoded.cell(at, 0).text(), std::string(std::size_t(length), 'x')) << length;
        EXPECT_EQ(encoded.cell(at, 1).integer(), length) << length;
        EXPECT_EQ(text(encoded.cell(at, 2)), u"尾"_s) << length;
    }
}

// Released just as a table has taken the pool's last big chunk, when the next one is asked for, the
// pool ends empty: no chunk prepared ahead of the table is kept, now or later.
TEST(CellTableChunksTest, AReleasedPoolKeepsNoChunkPreparedAhead) {
    const std::size_t bigChunk = std::size_t(2) << 20;
    const auto growToItsFirstBigChunk = [](CellTable& table) {
        for (int i = 0; table.bytesHeld() < (std::size_t(4) << 20) + (std::size_t(2) << 20); ++i)
            table.append(i + 1, row(rowText(i, 1000), i));
    };
    for (int round = 0; round < 20; ++round) {
        CellTable::releasePooledChunks();
        auto first = std::make_unique<CellTable>(2);
        growToItsFirstBigChunk(*first);
        CellTable::releasePooledChunks();
        first.reset(); // the pool now keeps one big chunk, first's
        ASSERT_EQ(CellTable::mappedBytes(), bigChunk) << round;
        CellTable second(2);
        growToItsFirstBigChunk(second);
        CellTable::releasePooledChunks();
        EXPECT_EQ(CellTable::mappedBytes(), bigChunk) << round;
    }
}
