#include "analysis/queries/AnalysisQuery.h"

#include "data/Connection.h"
#include "data/Sqlite.h"

#include <sqlite3.h>

namespace quorrin::analysis {

namespace {

data::Value columnValue(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return data::Value(static_cast<std::int64_t>(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT:
        return data::Value(sqlite3_column_double(statement, column));
    case SQLITE_NULL:
        return {};
    default: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        return data::Value(QString::fromUtf8(text, sqlite3_column_bytes(statement, column)));
    }
    }
}

} // namespace

std::vector<QueryRow> queryRows(data::Connection& connection, const QString& sql,
                                const std::vector<data::Value>& parameters) {
    data::Statement statement(connection.handle(), sql, connection.filePath());
    for (std::size_t i = 0; i < parameters.size(); ++i)
        statement.bind(int(i) + 1, parameters[i]);
    std::vector<QueryRow> rows;
    const int columns = statement.columnCount();
    while (statement.step()) {
        QueryRow row;
        row.reserve(std::size_t(columns));
        for (int column = 0; column < columns; ++column)
            row.push_back(columnValue(statement.handle(), column));
        rows.push_back(std::move(row));
    }
    return rows;
}

QString firstDayOfYear(int year) {
    return QStringLiteral("%1-01-01").arg(year, 4, 10, QLatin1Char('0'));
}

} // namespace quorrin::analysis
