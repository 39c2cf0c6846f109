/*
 * Carries out a plan in one batch: new departments first, then the added and updated rows in file
 * order, and a single commit at the end. Skipped and refused rows are only counted. A stop asked
 * for by progress, or a row that can no longer be updated, leaves the function before the commit.
 */
#include "import/ImportWriter.h"

#include "data/DbError.h"
#include "data/QueryRunner.h"
#include "data/Sqlite.h"
#include "import/ImportPlan.h"

namespace quorrin::import {

using namespace Qt::StringLiterals;

namespace {

constexpr long kRowsPerProgress = 512;

// Placeholders are numbered from 1 in column order, so row.values can be bound as it stands; a
// one-column table gives VALUES (?1).
QString insertSql(const ImportTable& table) {
    QStringList names;
    QStringList places;
    for (const ImportColumn& column : table.columns) {
        names << data::quoteIdentifier(column.name);
        places << u"?%1"_s.arg(places.size() + 1);
    }
    return u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(data::quoteIdentifier(table.name), names.join(u", "_s),
                                                    places.join(u", "_s));
}

// Only the columns the file carries change; the key names the row and is compared as the table does.
QString updateSql(const ImportPlan& plan, std::vector<int>& boundColumns) {
    // boundColumns records which table column feeds each placeholder, the key last. With key 0 and
    // matched columns 1 and 4 it becomes {1, 4, 0}, and the statement sets ?1 and ?2 where the key
    // equals ?3.
    const ImportTable& table = *plan.table;
    QStringList assignments;
    for (std::size_t column = 0; column < table.columns.size(); ++column)
        if (int(column) != table.keyColumn && plan.columns.isMatched(int(column))) {
            boundColumns.push_back(int(column));
            assignments << data::quoteIdentifier(table.columns[column].name) + u" = ?"_s +
                               QString::number(boundColumns.size());
        }
    boundColumns.push_back(table.keyColumn);
    return u"UPDATE %1 SET %2 WHERE %3 = ?%4"_s.arg(
        data::quoteIdentifier(table.name), assignments.join(u", "_s),
        data::quoteIdentifier(table.columns[std::size_t(table.keyColumn)].name),
        QString::number(boundColumns.size()));
}

} // namespace

std::optional<ImportResult> writePlan(data::Connection& connection, const ImportPlan& plan,
                                      const ImportProgress& progress) {
    const ImportTable& table = *plan.table;
    ImportResult result;
    result.skipped = plan.count(RowOutcome::SkipExisting);
    result.refused = plan.count(RowOutcome::Refused);
    const long total = plan.writtenCount();

    data::WriteBatch batch(connection);
    if (!plan.departmentsToCreate.isEmpty()) {
        const int department = batch.prepare(u"INSERT INTO 部门管理 (部门名称) VALUES (?1)"_s);
        for (const QString& name : plan.departmentsToCreate) {
            const data::Value value(name);
            batch.add(department, {&value, 1});
        }
    }
    const int insert = batch.prepare(insertSql(table));
    std::optional<int> update;
    std::vector<int> updateColumns;
    std::vector<data::Value> updateValues;
    long written = 0;
    for (const PlannedRow& row : plan.rows) {
        if (row.outcome == RowOutcome::Add) {
            batch.add(insert, row.values);
            ++result.added;
        } else if (row.outcome == RowOutcome::UpdateExisting) {
            // Prepared at the first update only: a plan without updates needs no such statement,
            // and for a one-column table the SET list would be empty.
            if (!update)
                update = batch.prepare(updateSql(plan, updateColumns));
            updateValues.clear();
            for (const int column : updateColumns)
                updateValues.push_back(row.values[std::size_t(column)]);
            // No changed row means that the key found while planning is gone, so the import ends
            // here instead of silently losing the row.
            if (batch.run(*update, updateValues) == 0)
                throw data::DbError(
                    data::ErrorNumber::ChangedElsewhere,
                    u"第 %1 行要更新的记录在预览之后已被删除，没有导入任何行。请重新预览。"_s.arg(
                        row.sourceRow));
            ++result.updated;
        } else {
            continue;
        }
        ++written;
        // With 600 rows to write, progress is called at 512 and at 600. A false answer at the last
        // row still prevents the commit.
        if (progress && (written % kRowsPerProgress == 0 || written == total) && !progress(written, total))
            return std::nullopt;
    }
    batch.commit();
    result.createdDepartments = plan.departmentsToCreate;
    return result;
}

} // namespace quorrin::import
