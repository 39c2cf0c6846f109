#pragma once

// Opening a file to import by its kind: a workbook (.xlsx) or a CSV file (any other name).

#include "import/readers/SourceRow.h"
#include "import/readers/TextEncoding.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace quorrin::import {

struct FileOptions {
    QString sheet;                                   // empty: the first sheet
    TextEncoding encoding = TextEncoding::Automatic; // CSV only
};

bool isWorkbook(const QString& path);

// The sheets of a workbook; empty for a CSV file. Throws ImportError.
QStringList sheetNames(const QString& path);

// Throws ImportError when the file cannot be opened or read.
std::unique_ptr<RowSource> openRowSource(const QString& path, const FileOptions& options);

} // namespace quorrin::import
