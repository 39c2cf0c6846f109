// The recordset's reads and writes on a server connection; those on a database file are in
// Recordset.cpp.
#include "data/Recordset.h"
#include "data/RowStore.h"
#include "data/ServerRows.h"

#include <algorithm>
#include <numeric>

namespace quorrin::data {

namespace {
std::vector<std::int64_t> readServerKeys(const PgConnection& server, const QString& table,
                                         const QString& where, const std::vector<Value>& parameters) {
    const PgResult keys =
        server.read(QStringLiteral("SELECT rowid FROM %1%2 ORDER BY rowid").arg(table, where), parameters);
    std::vector<std::int64_t> rowids;
    rowids.reserve(std::size_t(keys.rowCount()));
    for (int i = 0; i < keys.rowCount(); ++i)
        rowids.push_back(keys.int64(i, 0));
    return rowids;
}

// The values of the result's field "rowid".
std::vector<std::int64_t> rowidsOf(const PgResult& result) {
    int column = 0;
    while (column < result.columnCount() && result.columnName(column) != QLatin1String("rowid"))
        ++column;
    if (column == result.columnCount())
        throw DbError(ErrorNumber::NoSuchField, QStringLiteral("找不到字段“rowid”。"));
    std::vector<std::int64_t> rowids(std::size_t(result.rowCount()));
    for (int i = 0; i < result.rowCount(); ++i)
        rowids[std::size_t(i)] = result.int64(i, column);
    return rowids;
}

// The indexes of `keys` in ascending order of the keys.
std::vector<int> ascendingOrder(const std::vector<std::int64_t>& keys) {
    std::vector<int> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    if (!std::is_sorted(keys.begin(), keys.end()))
        std::sort(order.begin(), order.end(),
                  [&keys](int a, int b) { return keys[std::size_t(a)] < keys[std::size_t(b)]; });
    return order;
}
} // namespace

std::unique_ptr<RowStore> Recordset::loadFromServer(std::optional<std::vector<std::int64_t>> keys) {
    const PgConnection& server = connection_->server();
    const Source& source = *source_;
    if (!source.hasBaseTable()) {
        // The server itself refuses anything but reading inside a read-only transaction.
        PgTransaction readOnly(server, PgTransaction::Access::ReadOnly);
        PgResult result;
        try {
            result = server.execute(withServerPlaceholders(source.statementText()));
        } catch (const DbError& error) {
            if (error.number() == ErrorNumber::AccessDenied)
                throw DbError(ErrorNumber::BadStatement, QStringLiteral("只能打开查询语句（SELECT）。"));
            throw;
        }
        readOnly.commit();
        const ServerColumns columns(result);
        const QStringList fields = columns.names(result);
        auto table = std::make_unique<CellTable>(columns.count());
        table->beginLoading();
        RowEncoder row;
        for (int i = 0; i < result.rowCount(); ++i) {
            row.clear();
            columns.addRow(row, result, i);
            table->append(i + 1, row);
        }
        table->finishLoading();
        fields_ = fields;
        dateColumns_ = columns.dateColumns();
        return std::make_unique<SnapshotRows>(std::move(table));
    }
    // "*" reads the row identity as well; the field list leaves it out.
    const QString table = quoteIdentifier(source.baseTable());
    const QString where = withServerPlaceholders(source.whereClause());
    const std::vector<Value> parameters = source.parameters();
    const bool keyset = location_ == CursorLocation::Server && cursorType_ != CursorType::Static;
    std::unique_ptr<RowStore> store;
    if (keyset) {
        const PgResult types =
            server.read(QStringLiteral("SELECT %1 FROM %2 LIMIT 0").arg(source.selectList(), table));
        const ServerColumns columns(types);
        const QStringList fields = columns.names(types);
        std::vector<std::int64_t> rowids =
            keys ? std::move(*keys) : readServerKeys(server, table, where, parameters);
        store = std::make_unique<ServerKeysetRows>(
            server, std::move(rowids), ServerTable(server, source.baseTable(), fields).selectList(), table,
            int(fields.size()));
        fields_ = fields;
        dateColumns_ = columns.dateColumns();
    } else {
        // "*" holds the row identity already, so that the server sends it once; without ORDER BY the
        // server reads the table in its own order instead of walking the rowid index, and the rows
        // are put in rowid order here where they are not in it already.
        const QString list = source.selectList();
        const bool everyField = list == QLatin1String("*");
        const PgResult result =
            server.read(QStringLiteral("SELECT %1 FROM %2%3")
                            .arg(everyField ? list : QStringLiteral("rowid, ") + list, table, where),
                        parameters);
        const ServerColumns columns(result);
        const QStringList fields = columns.names(result);
        const std::vector<std::int64_t> rowids = rowidsOf(result);
        auto cells = std::make_unique<CellTable>(columns.count());
        cells->beginLoading();
        RowEncoder row;
        for (const int i : ascendingOrder(rowids)) {
            row.clear();
            columns.addRow(row, result, i);
            cells->append(rowids[std::size_t(i)], row);
        }
        cells->finishLoading();
        fields_ = fields;
        dateColumns_ = columns.dateColumns();
        store = std::make_unique<SnapshotRows>(std::move(cells));
    }
    return store;
}

ServerTable Recordset::serverTable() const {
    return ServerTable(connection_->server(), source_->baseTable(), fields_);
}

std::vector<Value> Recordset::currentValuesAsRead() const {
    std::vector<Value> read;
    for (int i = 0; i < int(fields_.size()); ++i)
        read.push_back(store_->cell(std::size_t(position_), i).toValue());
    return read;
}

namespace {
std::vector<std::pair<int, Value>> pendingValues(const std::vector<std::optional<Value>>& pending) {
    std::vector<std::pair<int, Value>> values;
    for (std::size_t i = 0; i < pending.size(); ++i)
        if (pending[i])
            values.emplace_back(int(i), *pending[i]);
    return values;
}
} // namespace

std::int64_t Recordset::insertOnServer(RowEncoder& row) {
    return serverTable().insert(pendingValues(pending_), row);
}

void Recordset::updateOnServer(std::int64_t rowid, RowEncoder& row) {
    const auto values = pendingValues(pending_);
    if (values.empty()) {
        // Nothing to write: the row as it now is.
        if (!serverTable().read(rowid, row))
            throw changedElsewhere(source_->baseTable(), QStringLiteral("更改没有保存。"));
        return;
    }
    // One statement: the server takes the row's lock, and a row another workstation changed first no
    // longer matches what this one read.
    if (!serverTable().update(rowid, values, currentValuesAsRead(), row))
        throw changedElsewhere(source_->baseTable(), QStringLiteral("更改没有保存。"));
}

void Recordset::deleteOnServer() {
    if (!serverTable().remove(store_->key(std::size_t(position_)), currentValuesAsRead()))
        throw changedElsewhere(source_->baseTable(), QStringLiteral("没有删除。"));
}

bool Recordset::rereadOnServer(RowEncoder& row) {
    return serverTable().read(store_->key(std::size_t(position_)), row);
}

} // namespace quorrin::data
