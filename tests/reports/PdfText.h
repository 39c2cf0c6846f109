#pragma once

// Reads a PDF back with poppler-utils, which share no code with the writer.

#include <QString>
#include <QStringList>

namespace quorrin::test {

// The text of the pages in reading order (pdftotext -layout), pages separated by form feeds.
QString pdfText(const QString& path);
// The number of pages (pdfinfo).
int pdfPageCount(const QString& path);
// One line per font (pdffonts): name, type, encoding, emb, sub, uni, object.
QStringList pdfFonts(const QString& path);

} // namespace quorrin::test
