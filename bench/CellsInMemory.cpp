/*
 * Keeps a table's cells in memory and writes them out as a workbook with libxlsxwriter, so that
 * reading the database and writing the workbook are separate steps. cellsOfFileTable adds the
 * column names and then the cells row by row; write depends on that order, as it finds a row's
 * first cell at row * columns. The texts lie in one string, and cells refer to them by offset.
 */
#include "CellsInMemory.h"

#include "BareSqlite.h"

#include <QFile>
#include <stdexcept>
#include <xlsxwriter.h>

namespace quorrin::bench {

void CellsInMemory::addText(const char* text, std::size_t size) {
    // Empty text is stored as an empty cell, just as NULL is.
    if (!size) {
        addEmpty();
        return;
    }
    // An offset stays valid when the string grows and moves, which a pointer would not. In an
    // empty store "ab" gets offset 0 and "c" gets 3, after the closing zero that the C string
    // calls need.
    const std::size_t offset = texts_.size();
    texts_.append(text, size).push_back('\0');
    cells_.push_back({Kind::Text, 0, offset});
}

std::size_t CellsInMemory::addText(const char* text) {
    const std::size_t offset = texts_.size();
    texts_.append(text).push_back('\0');
    return offset;
}

void CellsInMemory::write(const QString& path, const QByteArray& tempFolder) const {
    lxw_workbook_options options{};
    // In this mode libxlsxwriter keeps only the current row in memory, so the cells must be
    // written in rising row order, as the loops below do.
    options.constant_memory = LXW_TRUE;
    // The option holds only the pointer, so tempFolder must live until workbook_close.
    options.tmpdir = const_cast<char*>(tempFolder.constData());
    lxw_workbook* workbook = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    if (!workbook)
        throw std::runtime_error("libxlsxwriter cannot begin a workbook");
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
    const std::size_t columns = names_.size();
    for (std::size_t column = 0; column < columns; ++column)
        worksheet_write_string(sheet, 0, lxw_col_t(column), text(names_[column]), nullptr);
    // No columns means no rows, which also avoids a division by zero.
    const std::size_t rows = columns ? cells_.size() / columns : 0;
    for (std::size_t row = 0; row < rows; ++row) {
        const Cell* cell = &cells_[row * columns];
        // Row 0 holds the names, so data row 0 goes to sheet row 1. Empty cells are passed over
        // and stay blank.
        for (std::size_t column = 0; column < columns; ++column, ++cell) {
            if (cell->kind == Kind::Text)
                worksheet_write_string(sheet, lxw_row_t(row + 1), lxw_col_t(column), text(cell->text),
                                       nullptr);
            else if (cell->kind == Kind::Number)
                worksheet_write_number(sheet, lxw_row_t(row + 1), lxw_col_t(column), cell->number, nullptr);
        }
    }
    // Closing assembles the file and frees the workbook, even when it fails.
    if (workbook_close(workbook) != LXW_NO_ERROR)
        throw std::runtime_error("libxlsxwriter cannot write " + path.toStdString());
}

CellsInMemory cellsOfFileTable(const BenchDatabase& database, const char* table) {
    const BareFile file(database);
    data::Statement select = file.prepare((std::string("SELECT * FROM ") + table).c_str());
    sqlite3_stmt* statement = select.handle();
    CellsInMemory cells;
    // Columns are known before the first step, so an empty table still gets its names.
    const int columns = sqlite3_column_count(statement);
    for (int column = 0; column < columns; ++column)
        cells.addName(sqlite3_column_name(statement, column));
    while (select.step()) {
        for (int column = 0; column < columns; ++column) {
            switch (sqlite3_column_type(statement, column)) {
            case SQLITE_NULL:
                cells.addEmpty();
                break;
            case SQLITE_INTEGER:
            case SQLITE_FLOAT:
                // Integers are read as doubles too, the only number type a worksheet cell takes
                // here; beyond 2^53 they may be rounded.
                cells.addNumber(sqlite3_column_double(statement, column));
                break;
            default:
                cells.addText(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                              std::size_t(sqlite3_column_bytes(statement, column)));
            }
        }
    }
    return cells;
}

} // namespace quorrin::bench
