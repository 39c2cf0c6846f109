#pragma once

#include "data/Value.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace quorrin::data {

enum class CommandType { Unspecified = -1, Text = 1, Table = 2 };

// A condition on one named column; values are always bound as parameters.
struct Condition {
    enum class Op { Equal, Between };
    QString column;
    Op op = Op::Equal;
    Value value;
    Value upper; // for Between: both ends included

    static Condition equal(const QString& column, const Value& value) {
        return {column, Op::Equal, value, {}};
    }
    static Condition between(const QString& column, const Value& lower, const Value& upper) {
        return {column, Op::Between, lower, upper};
    }
};

// What a recordset opens: a table (optionally some of its columns, and conditions joined by AND),
// or a free SELECT statement written by the program, which is read-only.
class Source {
public:
    static Source table(const QString& table) { return Source(table); }
    static Source statement(const QString& sql);
    // A table name or a SELECT statement, trimmed; decided by the command type, as the program's
    // windows pass them.
    static Source fromText(const QString& text, CommandType commandType = CommandType::Unspecified);

    Source& columns(const QStringList& names) {
        columns_ = names;
        return *this;
    }
    Source& where(const Condition& condition) {
        conditions_.push_back(condition);
        return *this;
    }

    bool hasBaseTable() const { return !table_.isEmpty(); }
    const QString& baseTable() const { return table_; }
    const QStringList& columnNames() const { return columns_; }
    const std::vector<Condition>& conditions() const { return conditions_; }
    const QString& statementText() const { return statement_; }

    // For a table source: the quoted column list ("*" for all), the WHERE clause with ?N
    // placeholders (empty when unconditional), and the values to bind in order.
    QString selectList() const;
    QString whereClause() const;
    std::vector<Value> parameters() const;

private:
    Source() = default;
    explicit Source(const QString& table) : table_(table) {}

    QString table_;
    QString statement_;
    QStringList columns_;
    std::vector<Condition> conditions_;
};

} // namespace quorrin::data
