#pragma once

#include "import/readers/SourceRow.h"
#include "import/readers/TextEncoding.h"

#include <QString>

namespace quorrin::import {

// The records of a CSV file as RFC 4180 writes them: fields separated by commas, a field in double
// quotes may hold commas, line breaks and doubled quotes; records end with CRLF, LF or CR. Every field
// is text. A row's number is the line on which its record begins.
class CsvReader final : public RowSource {
public:
    explicit CsvReader(QString text);
    // Reads and decodes the whole file. Throws ImportError.
    static CsvReader fromFile(const QString& path, TextEncoding encoding);

    bool nextRow(SourceRow& row) override;
    // The encoding the file was read in (the detected one when Automatic was asked).
    TextEncoding encoding() const { return encoding_; }

private:
    bool atLineEnd() const;
    void skipLineEnd();
    QString quotedField();

    QString text_;
    qsizetype position_ = 0;
    int line_ = 1;
    TextEncoding encoding_ = TextEncoding::Utf8;
};

} // namespace quorrin::import
