/*
 * Writes workbooks with XlsxSheetWriter and reads them back with an independent reader, openpyxl
 * in a Python process, so that an error in the writer cannot hide behind a matching one in the
 * reader. A test builds a row of Values, calls writeRow, then close, and compares the whole sheet
 * as JSON; the file is read after close because that call completes it. Other tests cover the
 * limits on text, rows and columns. The rest provoke failures and check that an ExportError comes
 * out and that no file is left, or that a file already there stays as it was.
 */
#include "kit/export/XlsxSheetWriter.h"

#include "GTestPrinters.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <initializer_list>
#include <limits>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using quorrin::app::ExportError;
using quorrin::app::XlsxSheetWriter;
using quorrin::data::Value;

namespace {

// The first sheet's cells as openpyxl reads them: rows of null or {"type", "value"}.
QJsonArray readSheet(const QString& path) {
    QProcess reader;
    reader.start(QStringLiteral(QUORRIN_OPENPYXL_PYTHON), {QStringLiteral(QUORRIN_DUMP_XLSX_SCRIPT), path});
    // Waits without a time limit, so a hanging script would hang the test too.
    const bool finished = reader.waitForFinished(-1);
    // Whatever the script wrote to its error stream becomes the message of the failed check below.
    const QByteArray errors = reader.readAllStandardError();
    EXPECT_TRUE(finished && reader.exitStatus() == QProcess::NormalExit && reader.exitCode() == 0)
        << errors.constData();
    // Output that is not valid JSON ends up as an empty array here, so the caller's comparison
    // with its expected rows fails instead of crashing.
    return QJsonDocument::fromJson(reader.readAllStandardOutput())
        .object()
        .value(QLatin1String("rows"))
        .toArray();
}

QJsonValue text(const QString& value) {
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("s")}, {QStringLiteral("value"), value}};
}
// Integers and fractions have the same cell type "n", so Value(2.0) is expected back as plain 2.
QJsonValue number(double value) {
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("n")}, {QStringLiteral("value"), value}};
}
// Stands for a cell without content. A null Value and an empty text both read back as this.
const QJsonValue empty{QJsonValue::Null};

std::string shown(const QJsonArray& rows) {
    return QJsonDocument(rows).toJson().toStdString();
}

// Compares every cell of the sheet, row by row.
void expectSheet(const QString& path, std::initializer_list<QJsonArray> rows) {
    // Comparing whole arrays also catches surplus rows and cells, which a loop over the expected
    // ones would miss.
    QJsonArray expectedRows;
    for (const QJsonArray& row : rows)
        expectedRows.append(row);
    const QJsonArray actual = readSheet(path);
    EXPECT_EQ(actual, expectedRows) << "read back:\n"
                                    << shown(actual) << "expected:\n"
                                    << shown(expectedRows);
}

class XlsxSheetWriterTest : public ::testing::Test {
protected:
    QString pathOf(const QString& name) const { return folder.filePath(name); }
    // Hidden entries are included so that a leftover temporary file shows up as well.
    QStringList folderEntries() const {
        return QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    QTemporaryDir folder;
};

TEST_F(XlsxSheetWriterTest, writesHeaderAndRowLeavingOnlyTheWorkbook) {
    const QString path = pathOf(QStringLiteral("one.xlsx"));
    // One value of each kind: integer, text, date with time, fraction, null and empty text. The
    // last two must leave empty cells without shifting the columns.
    const std::vector<Value> row{Value(1001),
                                 Value(QStringLiteral("张三")),
                                 Value::fromDateTime(QDate(2023, 4, 5), QTime(8, 9, 10)),
                                 Value(1234.5),
                                 Value(),
                                 Value(QString())};
    XlsxSheetWriter writer(path);
    writer.writeHeader({QStringLiteral("员工编号"), QStringLiteral("姓名"), QStringLiteral("入职日期"),
                        QStringLiteral("工资"), QStringLiteral("评分"), QStringLiteral("备注")});
    // This overload takes the number of columns and a function that supplies the value of a
    // column, so the caller need not hold the row in a vector.
    ASSERT_TRUE(writer.writeRow(static_cast<int>(row.size()), [&row](int column) { return row[column]; }));
    writer.close();

    // The header does not count as a data row.
    EXPECT_EQ(writer.dataRowsWritten(), 1);
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("one.xlsx")});
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    // The workbook may be read and written by its owner alone, since exports can hold personal
    // data.
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    expectSheet(path,
                {QJsonArray{text(QStringLiteral("员工编号")), text(QStringLiteral("姓名")),
                            text(QStringLiteral("入职日期")), text(QStringLiteral("工资")),
                            text(QStringLiteral("评分")), text(QStringLiteral("备注"))},
                 QJsonArray{number(1001), text(QStringLiteral("张三")),
                            text(QStringLiteral("2023-04-05 08:09:10")), number(1234.5), empty, empty}});
}

struct CellCase {
    const char* name;
    Value value;
    QJsonValue expected;
};

void PrintTo(const CellCase& row, std::ostream* out) {
    quorrin::test::printRowName(row, out);
}

class XlsxCellTest : public XlsxSheetWriterTest, public ::testing::WithParamInterface<CellCase> {};

// Each value is followed by a marker cell, so that an empty cell still shows as one.
TEST_P(XlsxCellTest, readsBackAsWritten) {
    const QString path = pathOf(QStringLiteral("cell.xlsx"));
    const std::vector<Value> row{GetParam().value, Value(7)};
    XlsxSheetWriter writer(path);
    ASSERT_TRUE(writer.writeRow(row));
    writer.close();
    expectSheet(path, {QJsonArray{GetParam().expected, number(7)}});
}

// Dates are written as text with the year padded to four digits, so 987 becomes "0987". The
// negative integer is -2^53, which a double still holds exactly. Infinity and NaN have no numeric
// form in a cell and go in as text. "007" has to stay text, or its zeros would be lost.
INSTANTIATE_TEST_SUITE_P(
    Values, XlsxCellTest,
    ::testing::Values(
        CellCase{"DateAndTime", Value::fromDateTime(QDate(2024, 2, 29), QTime(23, 59, 58)),
                 text(QStringLiteral("2024-02-29 23:59:58"))},
        CellCase{"DateWithoutTime", Value::fromDateTime(QDate(1999, 12, 31)),
                 text(QStringLiteral("1999-12-31 00:00:00"))},
        CellCase{"ThreeDigitYear", Value::fromDateTime(QDate(987, 6, 5), QTime(1, 2, 3)),
                 text(QStringLiteral("0987-06-05 01:02:03"))},
        CellCase{"Integer", Value(42), number(42)},
        CellCase{"NegativeInteger", Value(std::int64_t{-9'007'199'254'740'992}),
                 number(-9'007'199'254'740'992.0)},
        CellCase{"Double", Value(3.25), number(3.25)}, CellCase{"SmallDouble", Value(-0.001), number(-0.001)},
        CellCase{"WholeDouble", Value(2.0), number(2)},
        CellCase{"Infinity", Value(-std::numeric_limits<double>::infinity()), text(QStringLiteral("-inf"))},
        CellCase{"NotANumber", Value(std::numeric_limits<double>::quiet_NaN()), text(QStringLiteral("nan"))},
        CellCase{"Null", Value(), empty}, CellCase{"EmptyText", Value(QString()), empty},
        CellCase{"Chinese", Value(QStringLiteral("中国工商银行某某支行")),
                 text(QStringLiteral("中国工商银行某某支行"))},
        CellCase{"Emoji", Value(QStringLiteral("👍🏻柜员😀")),
                 text(QStringLiteral("👍🏻柜员😀"))},
        CellCase{"ExtensionBIdeographs", Value(QStringLiteral("𠀀𪚥𬺓")),
                 text(QStringLiteral("𠀀𪚥𬺓"))},
        CellCase{"MarkupCharacters", Value(QStringLiteral("<b>&amp; \"引号\" 'x'")),
                 text(QStringLiteral("<b>&amp; \"引号\" 'x'"))},
        CellCase{"SurroundingSpacesAndNewline", Value(QStringLiteral("  第一行\n第二行  ")),
                 text(QStringLiteral("  第一行\n第二行  "))},
        CellCase{"DigitsAsText", Value(QStringLiteral("007")), text(QStringLiteral("007"))}),
    quorrin::test::PrintedName());

TEST_F(XlsxSheetWriterTest, cutsTextsLongerThanACellAtTheLimit) {
    // The limit counts UTF-16 units, as QString does, so one emoji uses up two of them.
    const qsizetype limit = XlsxSheetWriter::CellTextLimit;
    const QString pair = QStringLiteral("😀");
    // The second text is two units too long and is cut to the limit. In the third, limit - 1
    // letters leave room for one unit, but the emoji needs two; half a surrogate pair would be
    // invalid text, so the whole emoji goes and the result is one unit short of the limit.
    const struct {
        const char* name;
        QString value;
        QString expected;
        std::int64_t truncated;
    } cases[] = {
        {"exactly the limit", QString(limit, QLatin1Char('a')), QString(limit, QLatin1Char('a')), 0},
        {"longer", QString(limit, QChar(0x4E2D)) + QStringLiteral("多出"), QString(limit, QChar(0x4E2D)), 1},
        {"pair across the limit", QString(limit - 1, QLatin1Char('b')) + pair + pair,
         QString(limit - 1, QLatin1Char('b')), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = pathOf(QString::fromLatin1(c.name) + QStringLiteral(".xlsx"));
        // The second column shows that cutting a text does not disturb the cell after it.
        const std::vector<Value> row{Value(c.value), Value(QStringLiteral("后面的列"))};
        XlsxSheetWriter writer(path);
        ASSERT_TRUE(writer.writeRow(row));
        writer.close();
        // Counts cells that were cut, not the characters lost: the second text loses two and still
        // counts once.
        EXPECT_EQ(writer.truncatedCells(), c.truncated);
        expectSheet(path, {QJsonArray{text(c.expected), text(QStringLiteral("后面的列"))}});
    }
}

TEST_F(XlsxSheetWriterTest, refusesRowsPastTheLimitAndKeepsTheRowsWritten) {
    const QString path = pathOf(QStringLiteral("full.xlsx"));
    const std::vector<Value> row{Value(1)};
    // The limit of 3 includes the header: one header and two data rows fill the sheet, and the
    // third data row gets false.
    XlsxSheetWriter writer(path, 3);
    writer.writeHeader({QStringLiteral("序号")});
    EXPECT_TRUE(writer.writeRow(row));
    EXPECT_TRUE(writer.writeRow(row));
    EXPECT_FALSE(writer.writeRow(row)) << "a fourth row was accepted";
    EXPECT_FALSE(writer.writeRow(row)) << "a full sheet took a row on a second try";
    EXPECT_EQ(writer.dataRowsWritten(), 2);
    // A refused row is no error. The writer can still be closed, and the workbook then holds what
    // was accepted before.
    writer.close();
    expectSheet(path,
                {QJsonArray{text(QStringLiteral("序号"))}, QJsonArray{number(1)}, QJsonArray{number(1)}});
}

TEST_F(XlsxSheetWriterTest, refusesMoreColumnsThanASheetHas) {
    // One column too many. This throws, whereas a full sheet makes writeRow return false, so
    // callers can tell a bad row from the end of the sheet.
    const std::vector<Value> row(XlsxSheetWriter::SheetColumnLimit + 1, Value(1));
    XlsxSheetWriter writer(pathOf(QStringLiteral("wide.xlsx")));
    EXPECT_THROW(static_cast<void>(writer.writeRow(row)), ExportError);
}

TEST_F(XlsxSheetWriterTest, abandonedWriterLeavesNoFile) {
    const std::vector<Value> row{Value(QStringLiteral("个人数据"))};
    {
        // The writer goes out of scope without close, as when an export is cancelled or fails. Its
        // destructor has to remove what it has written so far.
        XlsxSheetWriter writer(pathOf(QStringLiteral("abandoned.xlsx")));
        writer.writeHeader({QStringLiteral("姓名")});
        ASSERT_TRUE(writer.writeRow(row));
    }
    EXPECT_TRUE(folderEntries().isEmpty()) << folderEntries().join(QLatin1Char(' ')).toStdString();
}

TEST_F(XlsxSheetWriterTest, neverReplacesAnExistingFile) {
    const QString path = pathOf(QStringLiteral("existing.xlsx"));
    QFile existing(path);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("keep me");
    existing.close();

    // The refusal comes from the constructor, before any row is written, and the content read back
    // below must be unchanged.
    EXPECT_THROW(XlsxSheetWriter writer(path), ExportError);
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), QByteArray("keep me"));
}

struct UnwritableCase {
    const char* name;
    const char* relativePath; // under the test's folder
    // Takes the write permission from the "locked" folder before the writer is tried.
    bool readOnlyFolder;
};

void PrintTo(const UnwritableCase& row, std::ostream* out) {
    quorrin::test::printRowName(row, out);
}

class UnwritablePathTest : public XlsxSheetWriterTest,
                           public ::testing::WithParamInterface<UnwritableCase> {};

TEST_P(UnwritablePathTest, reportsTheFileAndLeavesNothing) {
    // The folder and the regular file are made in every case, so the cases differ just in their
    // path and the flag.
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("locked")));
    QFile regular(pathOf(QStringLiteral("regular.txt")));
    ASSERT_TRUE(regular.open(QIODevice::WriteOnly));
    regular.close();
    if (GetParam().readOnlyFolder) {
        const QByteArray locked = QFile::encodeName(pathOf(QStringLiteral("locked")));
        ASSERT_EQ(::chmod(locked.constData(), 0500), 0);
        // The superuser may write despite mode 0500, and then the failure this case needs cannot
        // be produced.
        if (::access(locked.constData(), W_OK) == 0)
            GTEST_SKIP() << "this user may write into any folder";
    }
    const QString path = pathOf(QString::fromLatin1(GetParam().relativePath));

    try {
        XlsxSheetWriter writer(path);
        FAIL() << "the writer accepted " << path.toStdString();
    } catch (const ExportError& error) {
        // The message has to begin with the full path, so the user learns which file could not be
        // created.
        EXPECT_TRUE(error.description().startsWith(QStringLiteral("无法创建工作簿文件“%1”").arg(path)))
            << error.what();
    }
    EXPECT_FALSE(QFileInfo::exists(path));
}

// The three ways to fail are a parent that does not exist, a parent that is a regular file, and a
// parent without write permission.
INSTANTIATE_TEST_SUITE_P(Paths, UnwritablePathTest,
                         ::testing::Values(UnwritableCase{"MissingFolder", "missing/out.xlsx", false},
                                           UnwritableCase{"FolderIsAFile", "regular.txt/out.xlsx", false},
                                           UnwritableCase{"ReadOnlyFolder", "locked/out.xlsx", true}),
                         quorrin::test::PrintedName());

TEST_F(XlsxSheetWriterTest, failureWhileClosingIsReported) {
    const QString subfolder = pathOf(QStringLiteral("vanishing"));
    ASSERT_TRUE(QDir().mkpath(subfolder));
    const QString path = QDir(subfolder).filePath(QStringLiteral("out.xlsx"));
    const std::vector<Value> row{Value(QStringLiteral("数据"))};
    XlsxSheetWriter writer(path);
    ASSERT_TRUE(writer.writeRow(row));
    // The folder goes after the row was accepted and before close, so the writer has nowhere left
    // to put the finished workbook. The error must come from close and not get lost in the
    // destructor.
    ASSERT_TRUE(QDir(subfolder).removeRecursively());

    EXPECT_THROW(writer.close(), ExportError);
    EXPECT_FALSE(QFileInfo::exists(path));
}

// A full disk, played by the limit on file sizes: the writes that fail must surface as an error.
TEST_F(XlsxSheetWriterTest, fullDiskIsReportedAndLeavesNothing) {
    // Steps of 7919 modulo 20000 give 200 different characters, so the text has no repeats within
    // itself. At three bytes each in UTF-8 that is 600 bytes a row and 1,200,000 for all 2000
    // rows, far beyond the 65,536 bytes allowed below.
    QString noise;
    for (int i = 0; i < 200; ++i)
        noise += QChar(0x4E00 + (i * 7919) % 20000);
    const std::vector<Value> row{Value(noise)};
    const QString path = pathOf(QStringLiteral("full-disk.xlsx"));

    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    // By default SIGXFSZ ends the process. Once it is ignored, a write past the limit fails with
    // an error code, much as on a full disk.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    // Lowers the soft limit and leaves the hard one alone, so an ordinary user can raise it again
    // afterwards.
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    bool reported = false;
    try {
        // The writer lives inside the try block, so its destructor has already cleaned up when the
        // handler runs. Either a row or close may be the call that reports the failure.
        XlsxSheetWriter writer(path);
        for (int i = 0; i < 2000; ++i)
            static_cast<void>(writer.writeRow(row)); // the disk fills long before the sheet
        writer.close();
    } catch (const ExportError&) {
        reported = true;
    }
    ::setrlimit(RLIMIT_FSIZE, &previous);
    // Limit and handler apply to the whole process and are put back before the checks, so a
    // failing check cannot leave them changed for later tests.
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_TRUE(reported);
    EXPECT_FALSE(QFileInfo::exists(path));
}

} // namespace
