#pragma once

#include "BenchDatabase.h"
#include "CellVisits.h"
#include "data/Sqlite.h"

#include <cstddef>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <vector>

namespace quorrin::bench {

// The baselines' own connection to the bench file: sqlite3 as a programmer would open it by hand,
// without our connection's checks and settings.
class BareFile {
public:
    explicit BareFile(const BenchDatabase& database);
    data::Statement prepare(const char* sql) const;

private:
    struct Closer {
        void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
    };
    QString path_;
    std::unique_ptr<sqlite3, Closer> db_;
};

// Binds UTF-8 text to a 1-based parameter with the C API itself.
void bindText(data::Statement& statement, int parameter, std::string_view text);

template <class Visit> void forEachTextCell(sqlite3_stmt* statement, Visit&& visit) {
    const int columns = sqlite3_column_count(statement);
    for (int column = 0; column < columns; ++column) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        visit(text, std::size_t(sqlite3_column_bytes(statement, column)));
    }
}

// Every column of the current row read in its own type (integer, double, text, blob), summed as our
// cells are: size and first byte.
Checksum readTypedRow(sqlite3_stmt* statement);

// Steps the statement to its end, every column of every row read as text.
Checksum readEveryCellAsText(data::Statement& statement);

// "SELECT * FROM 员工档案" on a connection of its own, every cell read as text.
Checksum bareScanOfEmployees(const BenchDatabase& database);

// "SELECT * FROM 员工档案" into storage such as a programmer would write to keep it: the texts of
// all cells end to end in one string, with an offset per cell.
Checksum bareSnapshotOfEmployees(const BenchDatabase& database);

// The employee codes of every evaluation, in the table's order (not the order of their index), in one
// string with an end offset each.
struct CodeList {
    std::string texts;
    std::vector<std::uint32_t> ends;
    std::size_t size() const { return ends.size(); }
};
CodeList bareCodesOfEvaluations(const BenchDatabase& database);

} // namespace quorrin::bench
