// The readers: CSV records and encodings, workbooks written by openpyxl and by hand, and the values
// taken from their cells.

#include "Workbooks.h"
#include "import/CellValues.h"
#include "import/readers/CsvReader.h"
#include "import/readers/ImportError.h"
#include "import/readers/XlsxReader.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quorrin;
using namespace quorrin::import;
using namespace Qt::StringLiterals;

namespace {

// Reads a source to its end and keeps only the text of the cells. One SourceRow is reused for all
// the rows, so nextRow must replace the previous cells and not add to them. If numbers is given,
// it gets one entry per row, in step with the result.
std::vector<QStringList> texts(RowSource& source, std::vector<int>* numbers = nullptr) {
    std::vector<QStringList> rows;
    SourceRow row;
    while (source.nextRow(row)) {
        QStringList cells;
        for (const SourceCell& cell : row.cells)
            cells << cell.text;
        rows.push_back(cells);
        if (numbers)
            numbers->push_back(row.number);
    }
    return rows;
}

// Writes the bytes untouched, which the encoding cases depend on. The file object is destroyed on
// return and thereby flushed and closed, so the caller can open the path at once. The check is an
// EXPECT because ASSERT cannot be used in a function that returns a value.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

struct CsvCase {
    const char* name;
    QString text;
    std::vector<QStringList> rows;
    // The line each record starts on, which differs from its position among the records once a
    // quoted field spans lines.
    std::vector<int> lines;
};

class CsvRecords : public testing::TestWithParam<CsvCase> {};

TEST_P(CsvRecords, ReadsFieldsAndLines) {
    CsvReader reader(GetParam().text);
    std::vector<int> lines;
    EXPECT_EQ(texts(reader, &lines), GetParam().rows);
    EXPECT_EQ(lines, GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Rfc4180, CsvRecords,
    testing::Values(CsvCase{"CrLf", u"a,b\r\nc,d\r\n"_s, {{u"a"_s, u"b"_s}, {u"c"_s, u"d"_s}}, {1, 2}},
                    CsvCase{
                        "LfWithoutLastBreak", u"a,b\nc,d"_s, {{u"a"_s, u"b"_s}, {u"c"_s, u"d"_s}}, {1, 2}},
                    CsvCase{"CrOnly", u"a\rb\r"_s, {{u"a"_s}, {u"b"_s}}, {1, 2}},
                    CsvCase{"QuotedCommaAndQuote",
                            u"\"x,y\",\"he said \"\"hi\"\"\"\n"_s,
                            {{u"x,y"_s, u"he said \"hi\""_s}},
                            {1}},
                    CsvCase{"EmbeddedLineBreaks",
                            u"\"第一行\r\n第二行\",b\nc,\"\"\n"_s,
                            {{u"第一行\r\n第二行"_s, u"b"_s}, {u"c"_s, u""_s}},
                            {1, 3}},
                    CsvCase{"EmptyFields", u",,\n"_s, {{u""_s, u""_s, u""_s}}, {1}},
                    CsvCase{"SpacesKept", u" 001 , 张三\n"_s, {{u" 001 "_s, u" 张三"_s}}, {1}},
                    CsvCase{"LeadingZerosAndLongDigits",
                            u"00123,110101199001011234\n"_s,
                            {{u"00123"_s, u"110101199001011234"_s}},
                            {1}}),
    [](const testing::TestParamInfo<CsvCase>& info) { return std::string(info.param.name); });

TEST(CsvReader, RefusesAQuoteThatIsNeverClosed) {
    CsvReader reader(u"a\n\"open,\nb\n"_s);
    SourceRow row;
    ASSERT_TRUE(reader.nextRow(row));
    try {
        reader.nextRow(row);
        FAIL() << "an open quote was accepted";
    } catch (const ImportError& error) {
        EXPECT_TRUE(error.message().contains(u"第 2 行"_s)) << error.message().toStdString();
    }
}

// Pairs the encoding asked for with the one the reader must report afterwards. In these cases the
// report is always a concrete encoding, even when Automatic was asked for.
struct EncodingCase {
    const char* name;
    QByteArray bytes;
    TextEncoding asked;
    TextEncoding used;
    // The fields of the first record, joined by a bar.
    QString header;
};

class CsvEncodings : public testing::TestWithParam<EncodingCase> {};

TEST_P(CsvEncodings, DetectsOrFollowsTheChoice) {
    QTemporaryDir dir;
    const CsvReader reader =
        CsvReader::fromFile(writeFile(dir, u"a.csv"_s, GetParam().bytes), GetParam().asked);
    EXPECT_EQ(reader.encoding(), GetParam().used);
    // Reading advances the reader, so the const one cannot be read from; the copy reads the same
    // content from its start.
    CsvReader copy = reader;
    EXPECT_EQ(texts(copy).at(0).join(u'|'), GetParam().header);
}

// GB18030 bytes as Python's codec writes them: 员工编号,性别 and a four-byte character.
const QByteArray kGb18030Header = QByteArray::fromHex("d4b1b9a4b1e0bac52cd0d4b1f0");
// Expected to read as 𠀀€: six bytes for two characters, the first of them taking four. That one
// lies outside the basic plane and needs two UTF-16 units in a QString.
const QByteArray kGb18030FourBytes = QByteArray::fromHex("95328236a2e3");

// A byte order mark must be removed, or it would stick to the first header and 员工编号 would no
// longer match exactly. Plain ASCII is valid in both encodings and is reported as UTF-8. The
// GB18030 header is not valid UTF-8, as the test below confirms, and that is what makes detection
// possible. Gb18030FourByteCharacters and Gb18030Chosen also have no line break at the end.
INSTANTIATE_TEST_SUITE_P(
    Files, CsvEncodings,
    testing::Values(EncodingCase{"Utf8WithBom", "\xEF\xBB\xBF" + u"员工编号,性别\n"_s.toUtf8(),
                                 TextEncoding::Automatic, TextEncoding::Utf8, u"员工编号|性别"_s},
                    EncodingCase{"Utf8WithoutBom", u"员工编号,性别\n"_s.toUtf8(), TextEncoding::Automatic,
                                 TextEncoding::Utf8, u"员工编号|性别"_s},
                    EncodingCase{"Gb18030Detected", kGb18030Header + "\n", TextEncoding::Automatic,
                                 TextEncoding::Gb18030, u"员工编号|性别"_s},
                    EncodingCase{"Gb18030FourByteCharacters", kGb18030FourBytes, TextEncoding::Automatic,
                                 TextEncoding::Gb18030, u"𠀀€"_s},
                    EncodingCase{"Gb18030Chosen", kGb18030Header, TextEncoding::Gb18030,
                                 TextEncoding::Gb18030, u"员工编号|性别"_s},
                    EncodingCase{"AsciiIsUtf8", "code,name\n", TextEncoding::Automatic, TextEncoding::Utf8,
                                 u"code|name"_s}),
    [](const testing::TestParamInfo<EncodingCase>& info) { return std::string(info.param.name); });

// An explicit choice is followed strictly: the reader does not fall back to the other encoding but
// refuses the file, and the message names GB18030 so the user knows what to choose instead.
TEST(CsvEncodings, Utf8ChosenForGb18030BytesIsRefusedWithAHint) {
    QTemporaryDir dir;
    try {
        CsvReader::fromFile(writeFile(dir, u"a.csv"_s, kGb18030Header), TextEncoding::Utf8);
        FAIL() << "GB18030 bytes read as UTF-8";
    } catch (const ImportError& error) {
        EXPECT_TRUE(error.message().contains(u"GB18030"_s));
    }
}

TEST(CsvEncodings, AMissingFileIsReported) {
    try {
        CsvReader::fromFile(u"/nonexistent/没有.csv"_s, TextEncoding::Automatic);
        FAIL();
    } catch (const ImportError& error) {
        EXPECT_TRUE(error.message().contains(u"不能打开文件"_s));
    }
}

// Each test gets a temporary directory of its own, removed with its files when the fixture is
// destroyed, so fixed names such as a.xlsx cannot meet between tests.
class Workbook : public testing::Test {
protected:
    QString path(const QString& name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
};

// Numbers arrive as text with isNumber set, and a date is a number like any other until
// dateFromCell reads it with the workbook's date system. A null in the JSON leaves a gap in the
// sheet.
TEST_F(Workbook, ReadsTextNumbersDatesAndGapsAsOpenpyxlWritesThem) {
    const QString file = path(u"a.xlsx"_s);
    test::makeWorkbook(
        file, QJsonArray{
                  QJsonObject{{u"name"_s, u"员工"_s},
                              {u"rows"_s, QJsonArray{QJsonArray{u"员工编号"_s, u"身份证号"_s, u"n"_s, u"d"_s},
                                                     QJsonArray{u"00123"_s, u"110101199001011234"_s, 42,
                                                                QJsonObject{{u"date"_s, u"2023-01-01"_s}}},
                                                     QJsonArray{QJsonValue(), u"x"_s, 1.5, QJsonValue()}}}}});
    XlsxReader reader(file);
    EXPECT_EQ(reader.sheetNames(), QStringList{u"员工"_s});
    EXPECT_EQ(reader.dateSystem(), DateSystem::From1900);
    SourceRow row;
    ASSERT_TRUE(reader.nextRow(row));
    EXPECT_EQ(row.number, 1);
    ASSERT_TRUE(reader.nextRow(row));
    // One cell for each of the four columns, so a cell's index can be used as its column.
    ASSERT_EQ(row.cells.size(), 4u);
    EXPECT_EQ(row.cells[0].text, u"00123"_s);
    // Digits stored as text are not taken for a number, which is what keeps the zeros of 00123.
    EXPECT_FALSE(row.cells[0].isNumber);
    EXPECT_EQ(row.cells[1].text, u"110101199001011234"_s);
    EXPECT_EQ(row.cells[2].text, u"42"_s);
    EXPECT_TRUE(row.cells[2].isNumber);
    EXPECT_EQ(dateFromCell(row.cells[3], reader.dateSystem()), QDate(2023, 1, 1));
    ASSERT_TRUE(reader.nextRow(row));
    EXPECT_EQ(row.number, 3);
    // The gap before the first filled cell is given as an empty cell. If it were dropped, 1.5
    // would move from index 2 to index 1 and fall under the wrong header.
    EXPECT_EQ(row.cells[0].text, QString());
    EXPECT_EQ(row.cells[2].text, u"1.5"_s);
    EXPECT_FALSE(reader.nextRow(row));
}

// The last argument of makeWorkbook, true, makes the workbook count its dates from 1904. The same
// day has another serial there, 43465 where the 1900 system has 44927, so reading it with the
// wrong system would be off by 1,462 days.
TEST_F(Workbook, ReadsTheChosenSheetAndThe1904DateSystem) {
    const QString file = path(u"two.xlsx"_s);
    test::makeWorkbook(
        file,
        QJsonArray{
            QJsonObject{{u"name"_s, u"甲"_s}, {u"rows"_s, QJsonArray{QJsonArray{u"a"_s}}}},
            QJsonObject{{u"name"_s, u"乙"_s},
                        {u"rows"_s, QJsonArray{QJsonArray{u"b"_s},
                                               QJsonArray{QJsonObject{{u"date"_s, u"2023-01-01"_s}}}}}}},
        true);
    XlsxReader reader(file);
    EXPECT_EQ(reader.sheetNames(), (QStringList{u"甲"_s, u"乙"_s}));
    EXPECT_EQ(reader.dateSystem(), DateSystem::From1904);
    // Chosen before any row is read; without this call, reading would begin with the first sheet.
    reader.selectSheet(u"乙"_s);
    SourceRow row;
    ASSERT_TRUE(reader.nextRow(row));
    EXPECT_EQ(row.cells.at(0).text, u"b"_s);
    ASSERT_TRUE(reader.nextRow(row));
    EXPECT_EQ(dateFromCell(row.cells.at(0), reader.dateSystem()), QDate(2023, 1, 1));
    // An unknown sheet name throws and is not quietly replaced by another sheet.
    EXPECT_THROW(reader.selectSheet(u"丙"_s), ImportError);
}

// Covers forms of cells that the openpyxl workbooks above do not show. Whatever the form, the
// cells must come out as plain text in their right columns, with a boolean as TRUE and the spaces
// inside and around a text kept.
TEST_F(Workbook, ReadsSharedRichAndPhoneticStringsFormulasAndCellsWithoutReference) {
    const QString file = path(u"hand.xlsx"_s);
    test::makeHandmadeWorkbook(file);
    XlsxReader reader(file);
    EXPECT_EQ(reader.sheetNames(), (QStringList{u"第一页"_s, u"第二页"_s}));
    EXPECT_EQ(texts(reader),
              (std::vector<QStringList>{{u"员工编号"_s, u""_s, u"营业部"_s},
                                        {u" 张 三 "_s, u"2"_s, u"TRUE"_s, u"ab"_s, u""_s, u"王"_s}}));
    // Switching sheets after the first has been read to its end starts over: the row numbers below
    // begin at 1 again.
    reader.selectSheet(u"第二页"_s);
    std::vector<int> numbers;
    EXPECT_EQ(texts(reader, &numbers), (std::vector<QStringList>{{u""_s, u"第二页"_s}}));
    EXPECT_EQ(numbers, std::vector<int>{1});
}

// Both a text file with a workbook's name and a path that does not exist must fail in the
// constructor, before any row is asked for. The message has to contain the path, so the user can
// tell which file is meant.
TEST_F(Workbook, RefusesFilesThatAreNoWorkbook) {
    const QString text = path(u"text.xlsx"_s);
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("员工编号,性别\n");
    // Closed here so that the bytes are on disk before the reader opens the same path.
    file.close();
    for (const QString& bad : {text, path(u"missing.xlsx"_s)}) {
        try {
            XlsxReader reader(bad);
            FAIL() << bad.toStdString();
        } catch (const ImportError& error) {
            EXPECT_TRUE(error.message().contains(bad)) << error.message().toStdString();
        }
    }
}

// A workbook is a ZIP archive, and the directory of its entries is at the end, so half of the
// bytes lack it. Such a file must raise an error and not pass as a shorter list of employees.
TEST_F(Workbook, RefusesATruncatedWorkbook) {
    const QString whole = path(u"whole.xlsx"_s);
    test::makeEmployeesWorkbook(whole, 2000);
    QFile file(whole);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const QString cut = path(u"cut.xlsx"_s);
    QFile out(cut);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes.left(bytes.size() / 2));
    out.close();
    // The block both opens and reads the file to its end, so the test accepts the error from
    // either the constructor or nextRow.
    EXPECT_THROW(
        {
            XlsxReader reader(cut);
            SourceRow row;
            while (reader.nextRow(row)) {
            }
        },
        ImportError);
}

struct DateCase {
    const char* name;
    SourceCell cell;
    DateSystem system;
    QDate expected; // invalid: not a date
};

class Dates : public testing::TestWithParam<DateCase> {};

TEST_P(Dates, AreReadFromSerialsAndWrittenForms) {
    const std::optional<QDate> date = dateFromCell(GetParam().cell, GetParam().system);
    // An empty result is turned into an invalid QDate, so the cases can write QDate() for a cell
    // that is not a date.
    EXPECT_EQ(date.value_or(QDate()), GetParam().expected);
}

// The 1900 system counts a 29 February 1900 that never existed. Serial 59 is 28 February, 60 is
// the false day and gives no date, and 61 is 1 March; so up to 59 the day is 31 December 1899 plus
// the serial, and from 61 on it is 30 December 1899 plus the serial, which makes 44927 1 January
// 2023. A time is dropped, be it the .75 of a serial or a written 8:30, but a time alone is no
// date. Written dates must start with the year, so 05/01/2023 is not guessed at.
INSTANTIATE_TEST_SUITE_P(
    Cells, Dates,
    testing::Values(
        DateCase{"Serial", {u"44927"_s, true}, DateSystem::From1900, QDate(2023, 1, 1)},
        DateCase{"SerialWithTime", {u"44927.75"_s, true}, DateSystem::From1900, QDate(2023, 1, 1)},
        DateCase{"SerialAsText", {u"44927"_s, false}, DateSystem::From1900, QDate(2023, 1, 1)},
        DateCase{"FirstDay", {u"1"_s, true}, DateSystem::From1900, QDate(1900, 1, 1)},
        DateCase{"BeforeTheFalseLeapDay", {u"59"_s, true}, DateSystem::From1900, QDate(1900, 2, 28)},
        DateCase{"TheFalseLeapDay", {u"60"_s, true}, DateSystem::From1900, QDate()},
        DateCase{"AfterTheFalseLeapDay", {u"61"_s, true}, DateSystem::From1900, QDate(1900, 3, 1)},
        DateCase{"Zero", {u"0"_s, true}, DateSystem::From1900, QDate()},
        DateCase{"System1904", {u"43465"_s, true}, DateSystem::From1904, QDate(2023, 1, 1)},
        DateCase{"Dashes", {u"2023-01-05"_s}, DateSystem::From1900, QDate(2023, 1, 5)},
        DateCase{"Slashes", {u"2023/1/5"_s}, DateSystem::From1900, QDate(2023, 1, 5)},
        DateCase{"Chinese", {u"2023年1月5日"_s}, DateSystem::From1900, QDate(2023, 1, 5)},
        DateCase{"Spaces", {u" 2023-1-5 "_s}, DateSystem::From1900, QDate(2023, 1, 5)},
        DateCase{"AsExported", {u"2023-01-05 00:00:00"_s}, DateSystem::From1900, QDate(2023, 1, 5)},
        DateCase{"WithTime", {u"2023/1/5 8:30"_s}, DateSystem::From1900, QDate(2023, 1, 5)},
        DateCase{"TimeAlone", {u"08:30:00"_s}, DateSystem::From1900, QDate()},
        DateCase{"NoSuchDay", {u"2023-02-30"_s}, DateSystem::From1900, QDate()},
        DateCase{"Words", {u"去年"_s}, DateSystem::From1900, QDate()},
        DateCase{"DayFirst", {u"05/01/2023"_s}, DateSystem::From1900, QDate()},
        DateCase{"Negative", {u"-5"_s, true}, DateSystem::From1900, QDate()}),
    [](const testing::TestParamInfo<DateCase>& info) { return std::string(info.param.name); });

struct TextCase {
    const char* name;
    SourceCell cell;
    QString expected;
    // Set when a numeric cell no longer holds all the digits it was typed with, so its text cannot
    // be trusted to be the original.
    bool lostDigits;
};

class Texts : public testing::TestWithParam<TextCase> {};

TEST_P(Texts, KeepLeadingZerosAndEveryDigit) {
    bool lost = false;
    // Must run before the next check, as it is this call that reports through lost.
    EXPECT_EQ(textFromCell(GetParam().cell, &lost), GetParam().expected);
    EXPECT_EQ(lost, GetParam().lostDigits);
}

// An exponent is written out, so 1.23E+5 becomes 123000. Fifteen digits are still exact in a
// numeric cell, but an 18-digit identity number stored as one is left with fifteen,
// 1.10101199001011E+17, and its last three are gone. The result is then empty and lost is set,
// because 110101199001011000 would look like a valid number and be wrong.
INSTANTIATE_TEST_SUITE_P(
    Cells, Texts,
    testing::Values(TextCase{"TextDigits", {u"00123"_s}, u"00123"_s, false},
                    TextCase{"Identity18", {u"110101199001011234"_s}, u"110101199001011234"_s, false},
                    TextCase{"Integer", {u"123"_s, true}, u"123"_s, false},
                    TextCase{"Exponent", {u"1.23E+5"_s, true}, u"123000"_s, false},
                    TextCase{"Fraction", {u"1.5"_s, true}, u"1.5"_s, false},
                    TextCase{"Fifteen", {u"123456789012345"_s, true}, u"123456789012345"_s, false},
                    TextCase{"IdentityAsNumber", {u"1.10101199001011E+17"_s, true}, QString(), true}),
    [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

} // namespace
