/*
 * Fills a compact text column from a table on a server or in an SQLite file. Both routes read in
 * rowid order, add one value per row and finish by trimming the buffers. The file route copies
 * stored text straight from SQLite and sends everything else through a one-row encoded block, so
 * that the CellView overload can word it.
 */
#include "data/TextColumn.h"

#include "data/Connection.h"
#include "data/Postgres.h"
#include "data/Sqlite.h"

#include <sqlite3.h>

namespace quorrin::data {

// Encodes the wanted text once and compares bytes, so no QString is built per value; the scan is
// linear.
long TextColumn::find(const QString& text) const {
    const QByteArray wanted = text.toUtf8();
    const std::string_view bytes(wanted.constData(), std::size_t(wanted.size()));
    for (std::size_t index = 0; index < size(); ++index)
        if (utf8(index) == bytes)
            return long(index);
    return -1;
}

void TextColumn::append(std::string_view utf8) {
    // Offsets are 32 bits wide. Testing before either buffer changes leaves the column intact when
    // a value is refused.
    if (bytes_.size() + utf8.size() > UINT32_MAX)
        throw DbError(ErrorNumber::Unspecified, QStringLiteral("列表的内容太多，无法全部读入。"));
    bytes_.append(utf8);
    // The end is the size after appending: "ab", "" and "c" give 2, 2 and 3, so an empty value
    // repeats the previous end.
    ends_.push_back(std::uint32_t(bytes_.size()));
}

void TextColumn::append(const CellView& cell) {
    if (cell.type == ValueType::Text) {
        append(cell.text());
        return;
    }
    const QByteArray text = cell.toValue().toText().toUtf8();
    append(std::string_view(text.constData(), std::size_t(text.size())));
}

void TextColumn::finish() {
    bytes_.shrink_to_fit();
    ends_.shrink_to_fit();
}

namespace {
// On a server the column comes in one result, in the order the rows were added (the server's tables
// number them in their rowid column); a null reads as an empty text, as it does from a file.
TextColumn readServerTextColumn(const PgConnection& server, const QString& table, const QString& column) {
    const PgResult result = server.read(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                                            .arg(quoteIdentifier(column), quoteIdentifier(table)));
    TextColumn values;
    for (int row = 0; row < result.rowCount(); ++row)
        values.append(result.bytes(row, 0));
    values.finish();
    return values;
}
} // namespace

TextColumn readTextColumn(Connection& connection, const QString& table, const QString& column) {
    if (connection.isServer())
        return readServerTextColumn(connection.server(), table, column);
    Statement select(connection.handle(),
                     QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                         .arg(quoteIdentifier(column), quoteIdentifier(table)),
                     connection.filePath());
    const std::vector<char> dates{char(select.columnIsDate(0))};
    TextColumn values;
    RowEncoder row;
    while (select.step()) {
        if (!dates[0] && sqlite3_column_type(select.handle(), 0) == SQLITE_TEXT) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select.handle(), 0));
            // The length is asked after the text, so it counts the UTF-8 bytes. SQLite's pointer
            // lasts only until the next step, hence the copy.
            values.append(std::string_view(text, std::size_t(sqlite3_column_bytes(select.handle(), 0))));
            continue;
        }
        row.clear();
        row.addStatementRow(select.handle(), 0, 1, dates);
        std::vector<char> block(row.blockSize());
        row.writeTo(block.data());
        values.append(RowEncoder::cell(block.data(), 1, 0));
    }
    values.finish();
    return values;
}

} // namespace quorrin::data
