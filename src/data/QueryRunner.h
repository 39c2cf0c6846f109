#pragma once

#include "data/Value.h"

#include <QString>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace quorrin::data {

class Connection;

// Direct statements on the connection's engine, a file or a server, for the parts that are not
// recordsets: the analysis and the import. The SQL is written once for both; values are always bound
// as parameters ?1, ?2 ..., never pasted into the text.

using QueryRow = std::vector<Value>;

// Every row of one statement: integers, reals, texts; dates as their stored text. Throws DbError.
std::vector<QueryRow> rowsOf(Connection& connection, const QString& sql,
                             const std::vector<Value>& parameters = {});

// One row of a statement as it is read, for long results that should not be copied first.
class TextRow {
public:
    virtual ~TextRow() = default;
    // The UTF-8 bytes of a cell, valid until the next row; a null reads as empty.
    virtual std::string_view bytes(int column) const = 0;
    QString text(int column) const;
};
// Calls `take` with every row of a statement without parameters. Throws DbError.
void forEachRow(Connection& connection, const QString& sql, const std::function<void(const TextRow&)>& take);

// Several statements without parameters, such as those that make a temporary table.
void runStatements(Connection& connection, const QString& sql);

// The column type of a code or name that compares without letter case, as the tables' own do.
QString caselessTextType(const Connection& connection);

// The month (1 to 12) of a date column as an integer: read from the file's text, or from the
// server's timestamp.
QString monthOf(const Connection& connection, const QString& dateColumn);

// A read transaction: every statement inside it sees the same committed state. Ended (never
// committed: nothing is written in it) on destruction.
class ReadTransaction {
public:
    explicit ReadTransaction(Connection& connection);
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;
    ~ReadTransaction();

    class Engine;

private:
    std::unique_ptr<Engine> engine_;
};

// Statements prepared once and run row after row inside one write transaction: everything or,
// unless commit() is reached, nothing.
class WriteBatch {
public:
    explicit WriteBatch(Connection& connection); // begins; throws DbError
    WriteBatch(const WriteBatch&) = delete;
    WriteBatch& operator=(const WriteBatch&) = delete;
    ~WriteBatch(); // rolls back unless committed

    // Prepares a statement with placeholders ?1, ?2 ...; returns its number for run().
    int prepare(const QString& sql);
    // Runs a prepared statement with `values` bound in order; returns the rows it changed.
    std::int64_t run(int statement, std::span<const Value> values);
    // The same when the count does not matter: a server may take it together with the next ones, so
    // that its failure is thrown by a later call, at the latest by commit().
    void add(int statement, std::span<const Value> values);
    void commit();

    class Engine;

private:
    std::unique_ptr<Engine> engine_;
};

} // namespace quorrin::data
