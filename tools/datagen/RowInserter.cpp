/*
 * Inserts rows into one table of the documented format through a single prepared statement. Values
 * are bound from left to right by chained calls, and insert then runs the statement and readies it
 * for the next row. bound_ counts the values given so far, so a row with too many or too few
 * raises std::logic_error instead of being stored.
 */
#include "RowInserter.h"

#include <sqlite3.h>
#include <stdexcept>

namespace quorrin::tools {

namespace {
QString fileOf(sqlite3* db) {
    return QString::fromUtf8(sqlite3_db_filename(db, "main"));
}

const data::Schema::Table& tableNamed(const QString& name) {
    for (const auto& table : data::Schema::tables())
        if (table.name == name)
            return table;
    throw std::invalid_argument("no such table in the database format");
}

// Names the columns in schema order, the order in which callers must give the values; two columns
// end in VALUES (?, ?).
QString insertSql(const data::Schema::Table& table) {
    QStringList columns, parameters;
    for (const QString& column : table.columns) {
        columns << data::quoteIdentifier(column);
        parameters << QStringLiteral("?");
    }
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(data::quoteIdentifier(table.name), columns.join(QLatin1String(", ")),
             parameters.join(QLatin1String(", ")));
}
} // namespace

RowInserter::RowInserter(sqlite3* db, const QString& table) : RowInserter(db, tableNamed(table)) {}

RowInserter::RowInserter(sqlite3* db, const data::Schema::Table& table)
    : db_(db), file_(fileOf(db)), statement_(db, insertSql(table), file_),
      columns_(int(table.columns.size())) {}

// SQLite numbers parameters from 1, so the count is raised before it is returned.
int RowInserter::nextParameter() {
    if (bound_ == columns_)
        throw std::logic_error("more values than columns");
    return ++bound_;
}

void RowInserter::check(int rc) {
    data::check(db_, rc, file_);
}

// SQLITE_STATIC makes SQLite keep the pointer without copying, so the caller's text must stay
// alive and unchanged until insert has returned.
RowInserter& RowInserter::text(std::string_view value) {
    // An empty view may hold no pointer at all, which SQLite would store as null.
    const char* data = value.empty() ? "" : value.data();
    check(sqlite3_bind_text64(statement_.handle(), nextParameter(), data, value.size(), SQLITE_STATIC,
                              SQLITE_UTF8));
    return *this;
}

RowInserter& RowInserter::null() {
    check(sqlite3_bind_null(statement_.handle(), nextParameter()));
    return *this;
}

RowInserter& RowInserter::integer(std::int64_t value) {
    check(sqlite3_bind_int64(statement_.handle(), nextParameter(), value));
    return *this;
}

void RowInserter::insert() {
    if (bound_ != columns_)
        throw std::logic_error("fewer values than columns");
    bound_ = 0;
    statement_.step();
    // Also clears the bindings, so that no view outlives its row inside the statement.
    statement_.reset();
}

} // namespace quorrin::tools
