/*
 * Turns PostgreSQL results into the store's encoded rows, and reads and writes table rows by
 * rowid. ServerColumns picks the fields of a result and feeds their cells to a RowEncoder; the
 * keyset and the single-row operations both go through it. ServerKeysetRows keeps the rowids and a
 * cache of encoded rows: reading a cell looks at the held current row, then at the cache, and only
 * then fetches a window from the server. ServerTable builds one statement per operation, with
 * values bound as parameters. Once the keyset's statements are released, only held and cached rows
 * can still be read.
 */
#include "data/ServerRows.h"

#include "data/Sqlite.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <libpq-fe.h>
#include <string_view>

namespace quorrin::data {

namespace {
// The server's type oids that the five tables and the program's queries use.
constexpr unsigned int Int8Oid = 20, Int2Oid = 21, Int4Oid = 23, OidOid = 26, Float4Oid = 700,
                       Float8Oid = 701, NumericOid = 1700, DateOid = 1082, TimestampOid = 1114,
                       TimestampTzOid = 1184;

// Has to name the same types that addRow parses as dates, or a field's date flag and its cells
// would disagree. The flag speaks for the column: a single cell that could not be parsed is still
// text.
bool isDateType(unsigned int type) {
    return type == DateOid || type == TimestampOid || type == TimestampTzOid;
}

// Builds PostgreSQL's array literal: 3, 8 and 15 give {3,8,15}, and no rowids give {}. The list is
// bound as one parameter, so the statement's text is the same for any number of rows and can stay
// prepared.
QString rowidList(const std::vector<std::int64_t>& rowids) {
    QString list = QStringLiteral("{");
    for (std::size_t i = 0; i < rowids.size(); ++i) {
        if (i)
            list += QLatin1Char(',');
        list += QString::number(rowids[i]);
    }
    return list + QLatin1Char('}');
}
} // namespace

ServerColumns::ServerColumns(const PgResult& result, int first) {
    // Made for every fetch of a keyset's rows: the names are compared as libpq holds them.
    for (int i = first; i < result.columnCount(); ++i) {
        if (std::strcmp(PQfname(result.get(), i), "rowid") == 0)
            continue;
        // Skipping rowid makes field numbers differ from the result's column numbers: for rowid,
        // a, b, field 0 is result column 1. Both vectors grow together, so one field number serves
        // for the two.
        columns_.push_back(i);
        types_.push_back(result.columnType(i));
    }
}

QStringList ServerColumns::names(const PgResult& result) const {
    QStringList names;
    for (const int column : columns_)
        names << result.columnName(column);
    return names;
}

std::vector<char> ServerColumns::dateColumns() const {
    std::vector<char> dates;
    for (const unsigned int type : types_)
        dates.push_back(isDateType(type));
    return dates;
}

// Adds to whatever the encoder already holds, so a caller that reuses one clears it first. Texts
// may still refer to the result's bytes: the row must be encoded, or given its own data, before
// the result goes.
void ServerColumns::addRow(RowEncoder& row, const PgResult& result, int index) const {
    // Straight from the result's bytes with libpq's own accessors: a grid's snapshot reads every cell
    // of a table this way. Only an empty cell can be null.
    const pg_result* cells = result.get();
    for (int i = 0; i < count(); ++i) {
        const int column = columns_[std::size_t(i)];
        const int size = PQgetlength(cells, index, column);
        if (size == 0 && PQgetisnull(cells, index, column)) {
            row.add(Value());
            continue;
        }
        const char* bytes = PQgetvalue(cells, index, column);
        switch (types_[std::size_t(i)]) {
        case Int8Oid:
        case Int2Oid:
        case Int4Oid:
        case OidOid:
            // libpq ends a text value with a zero byte, so strtoll here and strtod below need no
            // length.
            row.addInteger(std::strtoll(bytes, nullptr, 10));
            break;
        case Float4Oid:
        case Float8Oid:
        case NumericOid:
            row.add(Value(std::strtod(bytes, nullptr)));
            break;
        case DateOid:
        case TimestampOid:
        case TimestampTzOid:
            if (const auto key = DateText::parseKey(std::string_view(bytes, std::size_t(size)))) {
                row.addDateKey(*key);
                break;
            }
            [[fallthrough]]; // a date the file's form cannot hold stays as the server wrote it
        default:
            row.addText(bytes, std::uint32_t(size));
            break;
        }
    }
}

// Rowid comes first in both statements because fetchRows takes the key from column 0 and the
// fields from column 1 on. `columns` must be the number of fields in selectList: cell() decodes
// blocks by it, and a vanished row is filled with that many nulls. The connection is kept as a
// pointer and must last until releaseStatements().
ServerKeysetRows::ServerKeysetRows(const PgConnection& server, std::vector<std::int64_t> rowids,
                                   const QString& selectList, const QString& table, int columns)
    : server_(&server),
      fetchMany_(std::make_unique<PgPrepared>(
          server,
          QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid = ANY($1::bigint[])").arg(selectList, table))),
      fetchOne_(std::make_unique<PgPrepared>(
          server, QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid = $1").arg(selectList, table))),
      columns_(columns), rowids_(std::move(rowids)) {}

std::optional<std::size_t> ServerKeysetRows::find(std::int64_t key) const {
    return rowids_.find(key);
}

// Held and cached rows stay readable afterwards; for others fetchRows throws ObjectClosed.
// holdCurrent() on a new row throws too, even for a cached one, because it reads the row again.
void ServerKeysetRows::releaseStatements() {
    fetchMany_.reset();
    fetchOne_.reset();
    server_ = nullptr;
}

std::vector<char> ServerKeysetRows::encode(const RowEncoder& row) {
    std::vector<char> block(row.blockSize());
    row.writeTo(block.data());
    return block;
}

void ServerKeysetRows::fetchRows(std::size_t row, std::size_t count) const {
    if (!server_)
        throw DbError(ErrorNumber::ObjectClosed, QStringLiteral("数据库连接已关闭。"));
    // Emptied before the missing rows are chosen, so that a row dropped here can be fetched in the
    // same call. A fetch that starts with 1023 cached rows may add 64 and end with 1087; the next
    // one starts from nothing. References that block() returned earlier end with the clear.
    if (cache_.size() >= CacheRows)
        cache_.clear();
    std::vector<std::int64_t> wanted;
    // Cached rows are passed over and do not count: with row 12 cached, a window from row 10 takes
    // 10, 11, 13 and so on, until 64 are gathered or the keyset ends.
    for (std::size_t i = row; i < rowids_.size() && wanted.size() < count; ++i)
        if (!cache_.count(rowids_[i]))
            wanted.push_back(rowids_[i]);
    const PgResult result = wanted.size() == 1 ? fetchOne_->read({Value(wanted.front())})
                                               : fetchMany_->read({Value(rowidList(wanted))});
    const ServerColumns columns(result, 1);
    RowEncoder encoder;
    for (int i = 0; i < result.rowCount(); ++i) {
        encoder.clear();
        columns.addRow(encoder, result, i);
        // Stored under the rowid the server returned, since = ANY promises no order. The result is
        // still alive here, so the encoder needs no ownData().
        cache_[result.int64(i, 0)] = encode(encoder);
    }
    // Deleted through another connection since the cursor opened: its fields read as null.
    for (const std::int64_t rowid : wanted) {
        if (cache_.count(rowid))
            continue;
        encoder.clear();
        for (int i = 0; i < columns_; ++i)
            encoder.add(Value());
        // Caching the nulls lets block() find the row after the fetch, and saves asking the server
        // again for a row that is gone.
        cache_[rowid] = encode(encoder);
    }
}

const std::vector<char>& ServerKeysetRows::block(std::size_t row) const {
    const std::int64_t rowid = rowids_[row];
    // With no current row heldRowid_ is empty and equals no rowid, so the search goes on to the
    // cache.
    if (heldRowid_ == rowid && !held_.empty())
        return held_;
    if (!cache_.count(rowid))
        fetchRows(row, WindowRows);
    // The entry exists by now: a fetch starts at this uncached row, so it is the first one wanted
    // and gets stored, as nulls if need be.
    return cache_.at(rowid);
}

CellView ServerKeysetRows::cell(std::size_t row, int column) const {
    return RowEncoder::cell(block(row).data(), columns_, column);
}

void ServerKeysetRows::holdCurrent(std::size_t row) {
    // Holding the same row again reads nothing: its values stay as they were until another row
    // becomes current or replace() or remove() touches it.
    if (heldRowid_ == rowids_[row])
        return;
    // The row that becomes current is read as it now is, as the file's keyset reads a row when it is
    // reached; a grid's window of neighbours may be older.
    heldRowid_.reset();
    // Let go before the read, so that no row counts as held if fetchRows throws.
    held_.clear();
    // Without this, fetchRows would pass over the row as cached and spend its count of 1 on a
    // later one.
    cache_.erase(rowids_[row]);
    fetchRows(row, 1);
    heldRowid_ = rowids_[row];
    held_ = cache_.at(rowids_[row]);
}

void ServerKeysetRows::append(std::int64_t key, const RowEncoder& row) {
    rowids_.append(key);
    cache_[key] = encode(row);
}

void ServerKeysetRows::replace(std::size_t row, const RowEncoder& encoded) {
    const std::int64_t rowid = rowids_[row];
    cache_[rowid] = encode(encoded);
    // block() answers the current row from held_, so a change made only in the cache would not be
    // seen.
    if (heldRowid_ == rowid)
        held_ = cache_[rowid];
}

void ServerKeysetRows::remove(std::size_t row) {
    // Taken first: once rowids_ drops the entry, this position no longer means the same row.
    const std::int64_t rowid = rowids_[row];
    cache_.erase(rowid);
    if (heldRowid_ == rowid) {
        heldRowid_.reset();
        held_.clear();
    }
    rowids_.remove(row);
}

std::size_t ServerKeysetRows::bytesHeld() const {
    // Counts what the vectors have reserved, not only what they use; the map's own nodes are left
    // out.
    std::size_t bytes = rowids_.bytesHeld() + held_.capacity();
    for (const auto& [rowid, values] : cache_)
        bytes += values.capacity() + sizeof rowid;
    return bytes;
}

ServerTable::ServerTable(const PgConnection& server, const QString& table, const QStringList& fields)
    : server_(server), table_(table), fields_(fields) {}

QString ServerTable::selectList() const {
    QStringList quoted;
    for (const QString& field : fields_)
        quoted << quoteIdentifier(field);
    return quoted.join(QLatin1String(", "));
}

// Appends to `bound` as it writes, so placeholders go on from what the caller has bound. With two
// values there already and 7, Null, "x" read, the fields get $3, IS NULL and $4. read[i] belongs
// to fields_[i]; an empty `read` adds no condition and leaves the rowid to decide alone.
QString ServerTable::unchangedCondition(const std::vector<Value>& read, std::vector<Value>& bound) const {
    QString condition;
    for (std::size_t i = 0; i < read.size(); ++i) {
        const QString column = quoteIdentifier(fields_.at(int(i)));
        const QString placeholder = QStringLiteral("$%1").arg(bound.size() + 1);
        switch (read[i].type()) {
        case ValueType::Null:
            // In SQL "= NULL" is never true, so null needs its own test. Nothing is bound for it,
            // and `continue` skips the push_back so that the next field takes this number.
            condition += QStringLiteral(" AND %1 IS NULL").arg(column);
            continue;
        case ValueType::DateTime:
            condition += QStringLiteral(" AND %1 = %2::timestamp").arg(column, placeholder);
            break;
        case ValueType::Text:
            // Exactly as read: a citext column would take a change of letter case for none.
            condition += QStringLiteral(" AND %1::text = %2::text").arg(column, placeholder);
            break;
        case ValueType::Integer:
        case ValueType::Double:
            condition += QStringLiteral(" AND %1 = %2").arg(column, placeholder);
            break;
        }
        bound.push_back(read[i]);
    }
    return condition;
}

std::int64_t ServerTable::insert(const std::vector<std::pair<int, Value>>& values, RowEncoder& row) const {
    QStringList columns, placeholders;
    std::vector<Value> bound;
    for (const auto& [field, value] : values) {
        columns << quoteIdentifier(fields_.at(field));
        bound.push_back(value);
        placeholders << QStringLiteral("$%1").arg(bound.size());
    }
    const QString table = quoteIdentifier(table_);
    const QString returning = QStringLiteral(" RETURNING rowid, ") + selectList();
    // An empty column list is not valid in PostgreSQL's INSERT, hence the separate form when no
    // field was given.
    const QString sql =
        columns.isEmpty()
            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table) + returning
            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(table, columns.join(QLatin1String(", ")), placeholders.join(QLatin1String(", "))) +
                  returning;
    const PgResult result = server_.execute(sql, bound);
    // Column 0 is the rowid returned below; the fields start at 1.
    ServerColumns(result, 1).addRow(row, result, 0);
    row.ownData(); // the result goes before the row is stored
    return result.int64(0, 0);
}

// Needs at least one value, as SET cannot be empty. The bound order is the new values, the rowid,
// then the values read: with two assignments the rowid is $3 and the conditions start at $4.
bool ServerTable::update(std::int64_t rowid, const std::vector<std::pair<int, Value>>& values,
                         const std::vector<Value>& read, RowEncoder& row) const {
    QStringList assignments;
    std::vector<Value> bound;
    for (const auto& [field, value] : values) {
        bound.push_back(value);
        assignments << QStringLiteral("%1 = $%2").arg(quoteIdentifier(fields_.at(field))).arg(bound.size());
    }
    bound.emplace_back(rowid);
    const QString rowidPlaceholder = QStringLiteral("$%1").arg(bound.size());
    const QString unchanged = unchangedCondition(read, bound);
    const PgResult result =
        server_.execute(QStringLiteral("UPDATE %1 SET %2 WHERE rowid = %3%4 RETURNING %5")
                            .arg(quoteIdentifier(table_), assignments.join(QLatin1String(", ")),
                                 rowidPlaceholder, unchanged, selectList()),
                        bound);
    if (result.rowCount() == 0)
        return false;
    // This RETURNING list has no rowid, so the fields start at column 0, unlike in insert().
    ServerColumns(result).addRow(row, result, 0);
    row.ownData(); // the result goes before the row is stored
    return true;
}

bool ServerTable::remove(std::int64_t rowid, const std::vector<Value>& read) const {
    // The rowid is bound first to match the fixed $1 in the statement; the conditions follow from
    // $2.
    std::vector<Value> bound{Value(rowid)};
    const QString unchanged = unchangedCondition(read, bound);
    const PgResult result = server_.execute(
        QStringLiteral("DELETE FROM %1 WHERE rowid = $1%2").arg(quoteIdentifier(table_), unchanged), bound);
    return result.affectedRows() > 0;
}

bool ServerTable::read(std::int64_t rowid, RowEncoder& row) const {
    const PgResult result = server_.read(
        QStringLiteral("SELECT %1 FROM %2 WHERE rowid = $1").arg(selectList(), quoteIdentifier(table_)),
        {Value(rowid)});
    if (result.rowCount() == 0)
        return false;
    ServerColumns(result).addRow(row, result, 0);
    row.ownData(); // the result goes before the row is stored
    return true;
}

} // namespace quorrin::data
