#pragma once

#include "import/ImportTable.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace quorrin::import {

// Which column of the file feeds which column of the table. A header matches a column by its text:
// exactly first, then ignoring spaces and the difference between full-width and half-width forms.
struct ColumnMatch {
    std::vector<int> sourceOfColumn; // per table column: the file's column index, or -1
    QStringList unmatchedHeaders;    // shown to the clerk and ignored
    QStringList missingRequired;     // required table columns that no header names

    static ColumnMatch match(const ImportTable& table, const QStringList& headers);
    bool isMatched(int tableColumn) const { return sourceOfColumn[std::size_t(tableColumn)] >= 0; }
};

// The header text as compared the second time: compatibility forms folded (full-width letters, digits
// and the ideographic space become their half-width forms) and every space removed.
QString foldedHeader(const QString& header);

} // namespace quorrin::import
