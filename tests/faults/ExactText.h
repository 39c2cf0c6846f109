#pragma once

// Texts compared byte for byte through the test's own handle: spaces, control characters and NUL
// included, whatever the column's collation.
//
//     db.rows(u"SELECT hex(员工编号) FROM 员工档案 WHERE 员工编号 = %1"_s.arg(textLiteral(code)));

#include "TestDatabase.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace quorrin::faults {

// An SQL literal of any text: its UTF-8 as a blob, read as text.
QString textLiteral(const QString& text);

// The rows of `hexSql`, a query whose every column is hex() of a text, decoded into the texts.
std::vector<QStringList> decodedRows(const test::TestDatabase& db, const QString& hexSql);

// A text as a case compares and prints it: its UTF-8 in hex, with its length and a digest in place of
// the middle when it is long. Two texts have the same fingerprint only when their UTF-8 is the same.
QString fingerprint(const QString& text);
QStringList fingerprints(const QStringList& texts);

} // namespace quorrin::faults
