/*
 * Walks the XML parts of a workbook as token streams and yields the rows of one sheet. The
 * constructor opens the zip, readWorkbook finds the sheets' entry names, the date system and the
 * shared texts, and openSheet starts on the first sheet; nextRow then pulls tokens until one row
 * is complete. Entry feeds unzipped pieces to the XML reader whenever it runs dry and turns
 * damaged or cut-off content into an ImportError. The shared texts have to be loaded before rows
 * are read, since a cell may hold only an index into them.
 */
#include "import/readers/XlsxReader.h"

#include "import/readers/ImportError.h"

#include <QHash>
#include <QXmlStreamReader>
#include <zip.h>

namespace quorrin::import {

using namespace Qt::StringLiterals;

namespace {

QString damaged(const QString& path, const QString& what) {
    return u"工作簿“%1”已损坏或不是 .xlsx 文件（%2），不能导入。"_s.arg(path, what);
}

// "BC12" → 54 (0-based column of the letters); -1 when the reference has no letters or is too wide.
int columnOfReference(QStringView reference) {
    int column = 0;
    int letters = 0;
    for (QChar c : reference) {
        if (c < u'A' || c > u'Z')
            break;
        // Letters are digits of base 26 that run from 1 to 26: B gives 2, then C gives 2 * 26 + 3
        // = 55, returned as 54. The widest reference accepted is XFD, 16384, returned as 16383.
        column = column * 26 + (c.unicode() - u'A' + 1);
        if (++letters > 3 || column > XlsxReader::MaxColumns)
            return -1;
    }
    return letters == 0 ? -1 : column - 1;
}

// Tells nextRow where a cell's text is: SharedText has an index into the shared texts in <v>,
// InlineText has its text in <is>, the others have their value in <v>.
enum class CellType { SharedText, InlineText, Boolean, Text, Number };

// The cell's t attribute: shared or inline text, a boolean, text (a formula's text result, an error,
// an ISO date), or a number (no attribute).
CellType cellType(QStringView type) {
    if (type == u"s")
        return CellType::SharedText;
    if (type == u"inlineStr")
        return CellType::InlineText;
    if (type == u"b")
        return CellType::Boolean;
    if (type == u"str" || type == u"e" || type == u"d")
        return CellType::Text;
    // An explicit "n" and any type not listed above also end here.
    return CellType::Number;
}

// Compares names without their prefix, so "id" finds r:id whatever prefix the file uses. Gives an
// empty string when the attribute is absent.
QString attribute(const QXmlStreamReader& xml, QStringView localName) {
    for (const QXmlStreamAttribute& a : xml.attributes())
        if (a.name() == localName)
            return a.value().toString();
    return {};
}

} // namespace

class XlsxReader::Entry {
public:
    Entry(zip* archive, const QString& name, const QString& path) : path_(path) {
        file_ = zip_fopen(archive, name.toUtf8().constData(), 0);
        // Thrown from the constructor, so the destructor does not run and never closes a null
        // file.
        if (!file_)
            throw ImportError(damaged(path, u"缺少 %1"_s.arg(name)));
    }
    ~Entry() { zip_fclose(file_); }
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

    QXmlStreamReader& xml() { return xml_; }

    // The next token, reading more of the entry whenever the reader runs out.
    QXmlStreamReader::TokenType next() {
        while (true) {
            const QXmlStreamReader::TokenType token = xml_.readNext();
            if (token != QXmlStreamReader::Invalid)
                return token;
            // Running out of data is the one error that can be mended: feed adds a piece and
            // readNext resumes where it stopped. At the end of the entry feed answers false, and
            // the document counts as incomplete.
            if (xml_.error() != QXmlStreamReader::PrematureEndOfDocumentError || !feed())
                throw ImportError(damaged(path_, xml_.error() == QXmlStreamReader::PrematureEndOfDocumentError
                                                     ? u"内容不完整"_s
                                                     : xml_.errorString()));
        }
    }

    // At a start element: the text of its own characters and of its descendants except phonetic runs
    // (<rPh>), up to its end element.
    QString elementText() {
        // Starts with the element's own start tag already read, hence depth 1, and returns with
        // its end tag consumed. nextRow also calls this just to step over an element it does not
        // need.
        QString text;
        int depth = 1;
        int skipping = 0; // depth inside an <rPh>, 0 when not inside one
        while (depth > 0) {
            switch (next()) {
            case QXmlStreamReader::StartElement:
                ++depth;
                // Inside <rPh> each nested start tag adds one and each end tag takes one off:
                // <rPh><t> gives 2, </t></rPh> brings it back to 0, and text counts again.
                if (skipping || xml_.name() == u"rPh")
                    ++skipping;
                break;
            case QXmlStreamReader::EndElement:
                --depth;
                if (skipping)
                    --skipping;
                break;
            case QXmlStreamReader::Characters:
                if (skipping)
                    break;
                if (text.isEmpty())
                    text = xml_.text().toString(); // most values come in one piece: no growing
                else
                    text += xml_.text();
                break;
            case QXmlStreamReader::EndDocument:
                throw ImportError(damaged(path_, u"内容不完整"_s));
            default:
                break;
            }
        }
        return text;
    }

private:
    bool feed() {
        char buffer[64 * 1024];
        const zip_int64_t read = zip_fread(file_, buffer, sizeof buffer);
        if (read < 0)
            throw ImportError(damaged(path_, QString::fromUtf8(zip_file_strerror(file_))));
        if (read == 0)
            return false;
        xml_.addData(QByteArray(buffer, qsizetype(read)));
        return true;
    }

    QString path_;
    zip_file* file_ = nullptr;
    QXmlStreamReader xml_;
};

void XlsxReader::ZipCloser::operator()(zip* archive) const noexcept {
    // The archive is only read, so it is discarded without writing anything back.
    zip_discard(archive);
}

XlsxReader::XlsxReader(const QString& path) : path_(path) {
    int error = 0;
    archive_.reset(zip_open(path.toUtf8().constData(), ZIP_RDONLY, &error));
    if (!archive_) {
        zip_error_t zipError;
        zip_error_init_with_code(&zipError, error);
        // The text belongs to zipError, so it is copied before zip_error_fini frees it.
        const QString reason = QString::fromUtf8(zip_error_strerror(&zipError));
        zip_error_fini(&zipError);
        // A file that cannot be reached or read is told apart from one that opens but is not a
        // sound zip.
        if (error == ZIP_ER_NOENT || error == ZIP_ER_OPEN || error == ZIP_ER_READ)
            throw ImportError(u"不能打开文件“%1”：%2"_s.arg(path, reason));
        throw ImportError(damaged(path, reason));
    }
    // Comes before openSheet, which looks up the entry names collected here; a workbook without
    // sheets throws, so index 0 exists.
    readWorkbook();
    openSheet(0);
}

// Defined where Entry is complete, as deleting sheet_ requires. sheet_ is declared after archive_
// and is therefore closed before the archive goes.
XlsxReader::~XlsxReader() = default;

void XlsxReader::readWorkbook() {
    QHash<QString, QString> targets; // relationship id → entry name
    QString sharedStrings;
    {
        Entry rels(archive_.get(), u"xl/_rels/workbook.xml.rels"_s, path_);
        while (rels.next() != QXmlStreamReader::EndDocument) {
            if (!rels.xml().isStartElement() || rels.xml().name() != u"Relationship")
                continue;
            QString target = attribute(rels.xml(), u"Target");
            // Targets are relative to xl/ unless they start with a slash: "worksheets/sheet1.xml"
            // and "/xl/worksheets/sheet1.xml" both give "xl/worksheets/sheet1.xml".
            target = target.startsWith(u'/') ? target.mid(1) : u"xl/"_s + target;
            targets.insert(attribute(rels.xml(), u"Id"), target);
            // Only the ending of the type is compared, so the namespace before it may differ.
            if (attribute(rels.xml(), u"Type").endsWith(u"/sharedStrings"))
                sharedStrings = target;
        }
    }
    Entry workbook(archive_.get(), u"xl/workbook.xml"_s, path_);
    while (workbook.next() != QXmlStreamReader::EndDocument) {
        QXmlStreamReader& xml = workbook.xml();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"workbookPr") {
            const QString date1904 = attribute(xml, u"date1904");
            if (date1904 == u"1" || date1904 == u"true")
                dateSystem_ = DateSystem::From1904;
        } else if (xml.name() == u"sheet") {
            const QString target = targets.value(attribute(xml, u"id"));
            if (target.isEmpty())
                throw ImportError(damaged(path_, u"工作表“%1”没有内容"_s.arg(attribute(xml, u"name"))));
            sheetNames_ << attribute(xml, u"name");
            // Kept in step with sheetNames_: selectSheet finds the index in one list and openSheet
            // uses it in the other.
            sheetEntries_ << target;
        }
    }
    if (sheetNames_.isEmpty())
        throw ImportError(damaged(path_, u"没有工作表"_s));
    if (!sharedStrings.isEmpty())
        readSharedStrings(sharedStrings);
}

void XlsxReader::readSharedStrings(const QString& entryName) {
    Entry strings(archive_.get(), entryName, path_);
    // Each <si> adds one text, even an empty one, because cells refer to them by position.
    while (strings.next() != QXmlStreamReader::EndDocument)
        if (strings.xml().isStartElement() && strings.xml().name() == u"si")
            sharedStrings_.push_back(strings.elementText());
}

void XlsxReader::selectSheet(const QString& name) {
    const int index = int(sheetNames_.indexOf(name));
    if (index < 0)
        throw ImportError(u"工作簿“%1”中没有名为“%2”的工作表。"_s.arg(path_, name));
    openSheet(index);
}

void XlsxReader::openSheet(int index) {
    // A new Entry begins at the top of the sheet, so choosing the current sheet again restarts it.
    // The row count has to restart with it.
    sheet_ = std::make_unique<Entry>(archive_.get(), sheetEntries_.at(index), path_);
    lastRowNumber_ = 0;
}

bool XlsxReader::nextRow(SourceRow& row) {
    row.cells.clear();
    QXmlStreamReader& xml = sheet_->xml();
    while (true) {
        const QXmlStreamReader::TokenType token = sheet_->next();
        if (token == QXmlStreamReader::EndDocument ||
            (token == QXmlStreamReader::EndElement && xml.name() == u"sheetData"))
            return false;
        if (token == QXmlStreamReader::StartElement && xml.name() == u"row")
            break;
    }
    bool numbered = false;
    const int number = attribute(xml, u"r").toInt(&numbered);
    // A row number that is missing, unreadable or not above the last one is replaced by the next
    // in sequence: after row 5, r="3" becomes 6.
    row.number = numbered && number > lastRowNumber_ ? number : lastRowNumber_ + 1;
    lastRowNumber_ = row.number;

    int nextColumn = 0;
    while (true) {
        const QXmlStreamReader::TokenType token = sheet_->next();
        if (token == QXmlStreamReader::EndElement && xml.name() == u"row")
            return true;
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() != u"c") {
            sheet_->elementText(); // nothing else in a row carries values
            continue;
        }
        // Views into the cell's attributes, read before the next token: a million cells make no copies.
        const QXmlStreamAttributes attributes = xml.attributes();
        const QStringView reference = attributes.value(QLatin1StringView("r"));
        // A cell without a reference follows the one before it.
        const int column = reference.isEmpty() ? nextColumn : columnOfReference(reference);
        if (column < 0 || column >= MaxColumns)
            throw ImportError(
                damaged(path_, u"第 %1 行的单元格位置“%2”无效"_s.arg(row.number).arg(reference.toString())));
        const CellType type = cellType(attributes.value(QLatin1StringView("t")));
        QString value;
        QString inlineText;
        // elementText consumes each child together with its end tag, so the first end tag seen
        // here is that of <c>.
        int depth = 1;
        while (depth > 0) {
            const QXmlStreamReader::TokenType inner = sheet_->next();
            if (inner == QXmlStreamReader::EndElement) {
                --depth;
            } else if (inner == QXmlStreamReader::StartElement) {
                if (xml.name() == u"v")
                    value = sheet_->elementText();
                else if (xml.name() == u"is")
                    inlineText = sheet_->elementText();
                else
                    sheet_->elementText(); // a formula: its cached value is in <v>
            }
        }
        SourceCell cell;
        switch (type) {
        case CellType::SharedText: {
            bool ok = false;
            const qsizetype index = value.toLongLong(&ok);
            // An empty <v> fails here as well, because it is no number.
            if (!ok || index < 0 || index >= qsizetype(sharedStrings_.size()))
                throw ImportError(damaged(path_, u"第 %1 行引用了不存在的共享文本"_s.arg(row.number)));
            cell.text = sharedStrings_[std::size_t(index)];
            break;
        }
        case CellType::InlineText:
            cell.text = inlineText;
            break;
        case CellType::Boolean:
            cell.text = value == u"1" ? u"TRUE"_s : u"FALSE"_s;
            break;
        case CellType::Text:
            cell.text = value;
            break;
        case CellType::Number:
            cell.text = value;
            // A cell with no value, such as one that is only formatted, is not a number.
            cell.isNumber = !value.isEmpty();
            break;
        }
        // The file may leave out empty cells: with only A and D present, B and C are filled in as
        // empty cells, so indexes match columns.
        if (std::size_t(column) >= row.cells.size())
            row.cells.resize(std::size_t(column) + 1);
        row.cells[std::size_t(column)] = std::move(cell);
        nextColumn = column + 1;
    }
}

} // namespace quorrin::import
