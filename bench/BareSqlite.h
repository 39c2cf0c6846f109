#pragma once

#include "BenchDatabase.h"
#include "CellVisits.h"

#include "data/Sqlite.h"
#include <cstddef>
#include <memory>
#include <sqlite3.h>
#include <string_view>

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

// Steps the statement to its end, every column of every row read as text.
Checksum readEveryCellAsText(data::Statement& statement);

// "SELECT * FROM 员工档案" on a connection of its own, every cell read as text.
Checksum bareScanOfEmployees(const BenchDatabase& database);

} // namespace quorrin::bench
