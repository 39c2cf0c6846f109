/*
 * Renders a database as text and later compares it with a fresh rendering. The constructor keeps
 * the schema and, for each table in data::Schema, the highest rowid and the rows up to it.
 * changesIn rereads that same rowid range, so earlier rows are compared by content while rows
 * above the mark are only counted.
 */
#include "FileContents.h"

#include "data/Schema.h"

#include <QStringList>
#include <stdexcept>

namespace quorrin::faults {

namespace {

QString schemaOf(const test::TestDatabase& db) {
    // An automatic index has NULL sql; without coalesce its line would be NULL and group_concat
    // would skip it.
    return db.scalar(QStringLiteral("SELECT group_concat(type || ' ' || name || ' ' || coalesce(sql, ''), "
                                    "char(10)) FROM (SELECT * FROM sqlite_schema ORDER BY name)"));
}

QString rowsOf(const test::TestDatabase& db, const data::Schema::Table& table, qint64 lastRowid) {
    QStringList values;
    // hex alone gives 31 for both integer 1 and text '1', so typeof goes before it. hex of NULL is
    // an empty string, which keeps one NULL from turning the whole row NULL.
    for (const QString& column : table.columns)
        values << QStringLiteral("typeof(\"%1\") || ':' || hex(\"%1\")").arg(column);
    return db.scalar(QStringLiteral("SELECT group_concat(%1, char(10)) FROM (SELECT * FROM \"%2\" WHERE "
                                    "rowid <= %3 ORDER BY rowid)")
                         .arg(values.join(QStringLiteral(" || ',' || ")), table.name)
                         .arg(lastRowid));
}

qint64 lastRowidOf(const test::TestDatabase& db, const QString& table) {
    return db.scalar(QStringLiteral("SELECT coalesce(max(rowid), 0) FROM \"%1\"").arg(table)).toLongLong();
}

int rowsAfter(const test::TestDatabase& db, const QString& table, qint64 lastRowid) {
    return db.scalar(QStringLiteral("SELECT count(*) FROM \"%1\" WHERE rowid > %2").arg(table).arg(lastRowid))
        .toInt();
}

} // namespace

FileContents::FileContents(const test::TestDatabase& db) : schema_(schemaOf(db)) {
    for (const data::Schema::Table& table : data::Schema::tables()) {
        const qint64 last = lastRowidOf(db, table.name);
        tables_[table.name] = {last, rowsOf(db, table, last)};
    }
}

QString FileContents::changesIn(const test::TestDatabase& db, const QString& table, int added) const {
    QStringList changes;
    try {
        // Under another schema the table queries below might not run, so this difference is
        // returned alone.
        if (const QString schema = schemaOf(db); schema != schema_)
            return QStringLiteral("the schema changed: %1").arg(schema);
        for (const data::Schema::Table& each : data::Schema::tables()) {
            const Table& before = tables_.at(each.name);
            if (rowsOf(db, each, before.lastRowid) != before.rows)
                changes << QStringLiteral("rows of %1 that were there changed").arg(each.name);
            // The default empty name matches no table, so no new rows are expected.
            const int expected = each.name == table ? added : 0;
            const int found = rowsAfter(db, each.name, before.lastRowid);
            if (found != expected)
                changes << QStringLiteral("%1 new rows in %2, expected %3")
                               .arg(found)
                               .arg(each.name)
                               .arg(expected);
        }
    } catch (const std::runtime_error& error) {
        // The error's text joins the differences found so far.
        changes << QString::fromUtf8(error.what());
    }
    return changes.join(QStringLiteral("; "));
}

} // namespace quorrin::faults
