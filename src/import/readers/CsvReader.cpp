/*
 * Splits a CSV text, held whole in memory, into rows by moving one position forward through it.
 * fromFile reads and decodes the file first; each nextRow call then takes fields up to the next
 * line end or the end of the text and hands a field that opens with a quote to quotedField. The
 * line count moves along with the position, so a row's number stays right even after quoted fields
 * that span lines.
 */
#include "import/readers/CsvReader.h"

#include "import/readers/ImportError.h"

#include <QFile>

namespace quorrin::import {

using namespace Qt::StringLiterals;

CsvReader::CsvReader(QString text) : text_(std::move(text)) {}

CsvReader CsvReader::fromFile(const QString& path, TextEncoding encoding) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ImportError(u"不能打开文件“%1”：%2"_s.arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    // readAll returns whatever it got when reading breaks off, so the error state has to be asked
    // afterwards.
    if (file.error() != QFileDevice::NoError)
        throw ImportError(u"不能读取文件“%1”：%2"_s.arg(path, file.errorString()));
    const TextEncoding used = encoding == TextEncoding::Automatic ? detectEncoding(bytes) : encoding;
    CsvReader reader(decodeText(bytes, used));
    reader.encoding_ = used;
    return reader;
}

bool CsvReader::atLineEnd() const {
    const QChar c = text_.at(position_);
    return c == u'\n' || c == u'\r';
}

void CsvReader::skipLineEnd() {
    // Steps over the CR of a CRLF first, so the pair counts as one line.
    if (text_.at(position_) == u'\r' && position_ + 1 < text_.size() && text_.at(position_ + 1) == u'\n')
        ++position_;
    ++position_;
    ++line_;
}

QString CsvReader::quotedField() {
    const int startLine = line_;
    QString field;
    ++position_; // the opening quote
    while (position_ < text_.size()) {
        const QChar c = text_.at(position_);
        if (c == u'"') {
            if (position_ + 1 < text_.size() && text_.at(position_ + 1) == u'"') {
                field += u'"';
                position_ += 2;
                continue;
            }
            ++position_;
            // Text after the closing quote belongs to the field, as spreadsheet programs read it.
            while (position_ < text_.size() && text_.at(position_) != u',' && !atLineEnd())
                field += text_.at(position_++);
            return field;
        }
        // Of a CRLF only the LF counts; a lone CR or LF counts by itself.
        if (c == u'\n' || (c == u'\r' && !(position_ + 1 < text_.size() && text_.at(position_ + 1) == u'\n')))
            ++line_;
        field += c;
        ++position_;
    }
    throw ImportError(u"第 %1 行的引号没有闭合，文件可能不完整。"_s.arg(startLine));
}

bool CsvReader::nextRow(SourceRow& row) {
    row.cells.clear();
    // A line end after the last record leaves the position here, so no empty row follows it.
    if (position_ >= text_.size())
        return false;
    row.number = line_;
    while (true) {
        SourceCell cell;
        // A comma that ends the text still opens a last field: "a," gives "a" and an empty cell.
        if (position_ < text_.size() && text_.at(position_) == u'"') {
            cell.text = quotedField();
        } else {
            const qsizetype start = position_;
            while (position_ < text_.size() && text_.at(position_) != u',' && !atLineEnd())
                ++position_;
            cell.text = text_.sliced(start, position_ - start);
        }
        row.cells.push_back(std::move(cell));
        if (position_ >= text_.size())
            return true;
        if (atLineEnd()) {
            skipLineEnd();
            return true;
        }
        ++position_; // the comma
    }
}

} // namespace quorrin::import
