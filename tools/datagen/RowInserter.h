#pragma once

#include "data/Schema.h"
#include "data/Sqlite.h"

#include <QString>
#include <cstdint>
#include <string_view>

struct sqlite3;

namespace quorrin::tools {

// One prepared INSERT of every column of a table, in ordinal order. Values are bound in column
// order and never copied: each view must stay valid until insert() returns.
class RowInserter {
public:
    RowInserter(sqlite3* db, const QString& table);

    RowInserter& text(std::string_view value);
    RowInserter& null();
    RowInserter& integer(std::int64_t value);
    void insert(); // throws DbError when the table refuses the row

private:
    RowInserter(sqlite3* db, const data::Schema::Table& table);
    int nextParameter();
    void check(int rc);

    sqlite3* db_;
    QString file_;
    data::Statement statement_;
    int columns_;
    int bound_ = 0;
};

} // namespace quorrin::tools
