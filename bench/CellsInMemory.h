#pragma once

#include "BenchDatabase.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <string>
#include <vector>

namespace quorrin::bench {

// A table as a program holds it that has every cell ready to write: numbers, and texts in UTF-8 with
// their terminating NUL; the dates as the text the database gives them in.
class CellsInMemory {
public:
    void addName(const char* name) { names_.push_back(addText(name)); }
    void addEmpty() { cells_.push_back({Kind::Empty, 0, 0}); }
    void addNumber(double number) { cells_.push_back({Kind::Number, number, 0}); }
    void addText(const char* text, std::size_t size);

    // Writes the header and every row into a constant-memory workbook at path.
    void write(const QString& path, const QByteArray& tempFolder) const;

private:
    enum class Kind : char { Empty, Number, Text };
    struct Cell {
        Kind kind;
        double number;
        std::size_t text; // offset into texts_
    };

    std::size_t addText(const char* text);
    const char* text(std::size_t offset) const { return texts_.data() + offset; }

    std::vector<std::size_t> names_;
    std::vector<Cell> cells_;
    std::string texts_;
};

// "SELECT * FROM table" of the bench file, each cell in its own type.
CellsInMemory cellsOfFileTable(const BenchDatabase& database, const char* table);

} // namespace quorrin::bench
