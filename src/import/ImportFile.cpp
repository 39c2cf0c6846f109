/*
 * Picks the reader by the file name's ending alone, not by its content, so a workbook under
 * another name is read as CSV.
 */
#include "import/ImportFile.h"

#include "import/readers/CsvReader.h"
#include "import/readers/XlsxReader.h"

namespace quorrin::import {

bool isWorkbook(const QString& path) {
    return path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive);
}

QStringList sheetNames(const QString& path) {
    return isWorkbook(path) ? XlsxReader(path).sheetNames() : QStringList();
}

std::unique_ptr<RowSource> openRowSource(const QString& path, const FileOptions& options) {
    if (!isWorkbook(path))
        return std::make_unique<CsvReader>(CsvReader::fromFile(path, options.encoding));
    // Without a sheet name no selection is made and the reader's own starting sheet stays.
    auto reader = std::make_unique<XlsxReader>(path);
    if (!options.sheet.isEmpty())
        reader->selectSheet(options.sheet);
    return reader;
}

} // namespace quorrin::import
