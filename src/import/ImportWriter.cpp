#include "import/ImportWriter.h"

#include "data/Connection.h"
#include "data/DbError.h"
#include "data/Sqlite.h"
#include "import/ImportPlan.h"

#include <cstdio>
#include <sqlite3.h>

namespace quorrin::import {

using namespace Qt::StringLiterals;

namespace {

constexpr long kRowsPerProgress = 512;

// Binds without the copies of the general binding: a text as the UTF-16 that the plan's value holds
// (a shared copy of it points at the same characters, which outlive the statement's step), a date as
// its stored text made in place. A hundred thousand rows of 27 values each go through here.
void bindValue(data::Statement& statement, int index, const data::Value& value, sqlite3* db,
               const QString& file) {
    sqlite3_stmt* handle = statement.handle();
    if (value.type() == data::ValueType::Text) {
        const QString text = value.toText();
        data::check(db,
                    sqlite3_bind_text16(handle, index, text.constData(),
                                        int(text.size() * qsizetype(sizeof(char16_t))), SQLITE_STATIC),
                    file);
    } else if (value.type() == data::ValueType::DateTime) {
        const QDateTime dateTime = value.toDateTime();
        const QDate date = dateTime.date();
        const QTime time = dateTime.time();
        char text[32];
        const int length = std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", date.year(),
                                         date.month(), date.day(), time.hour(), time.minute(), time.second());
        data::check(db, sqlite3_bind_text(handle, index, text, length, SQLITE_TRANSIENT), file);
    } else {
        statement.bind(index, value);
    }
}

QString insertSql(const ImportTable& table) {
    QStringList names;
    QStringList places;
    for (const ImportColumn& column : table.columns) {
        names << data::quoteIdentifier(column.name);
        places << u"?"_s;
    }
    return u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(data::quoteIdentifier(table.name), names.join(u", "_s),
                                                    places.join(u", "_s));
}

// Only the columns the file carries change; the key names the row and is compared as the table does.
QString updateSql(const ImportPlan& plan, std::vector<int>& boundColumns) {
    const ImportTable& table = *plan.table;
    QStringList assignments;
    for (std::size_t column = 0; column < table.columns.size(); ++column)
        if (int(column) != table.keyColumn && plan.columns.isMatched(int(column))) {
            boundColumns.push_back(int(column));
            assignments << data::quoteIdentifier(table.columns[column].name) + u" = ?"_s;
        }
    boundColumns.push_back(table.keyColumn);
    return u"UPDATE %1 SET %2 WHERE %3 = ?"_s.arg(
        data::quoteIdentifier(table.name), assignments.join(u", "_s),
        data::quoteIdentifier(table.columns[std::size_t(table.keyColumn)].name));
}

} // namespace

std::optional<ImportResult> writePlan(data::Connection& connection, const ImportPlan& plan,
                                      const ImportProgress& progress) {
    sqlite3* db = connection.handle();
    const QString& file = connection.filePath();
    const ImportTable& table = *plan.table;
    ImportResult result;
    result.skipped = plan.count(RowOutcome::SkipExisting);
    result.refused = plan.count(RowOutcome::Refused);
    const long total = plan.writtenCount();

    data::Transaction transaction(db, file);
    if (!plan.departmentsToCreate.isEmpty()) {
        data::Statement department(db, u"INSERT INTO 部门管理 (部门名称) VALUES (?)"_s, file);
        for (const QString& name : plan.departmentsToCreate) {
            department.bind(1, name);
            department.run();
            department.reset();
        }
    }
    data::Statement insert(db, insertSql(table), file);
    std::optional<data::Statement> update;
    std::vector<int> updateColumns;
    long written = 0;
    for (const PlannedRow& row : plan.rows) {
        if (row.outcome == RowOutcome::Add) {
            for (std::size_t column = 0; column < row.values.size(); ++column)
                bindValue(insert, int(column) + 1, row.values[column], db, file);
            insert.run();
            insert.reset();
            ++result.added;
        } else if (row.outcome == RowOutcome::UpdateExisting) {
            if (!update)
                update.emplace(db, updateSql(plan, updateColumns), file);
            for (std::size_t place = 0; place < updateColumns.size(); ++place)
                bindValue(*update, int(place) + 1, row.values[std::size_t(updateColumns[place])], db, file);
            update->run();
            if (sqlite3_changes(db) == 0)
                throw data::DbError(
                    data::ErrorNumber::ChangedElsewhere,
                    u"第 %1 行要更新的记录在预览之后已被删除，没有导入任何行。请重新预览。"_s.arg(
                        row.sourceRow));
            update->reset();
            ++result.updated;
        } else {
            continue;
        }
        ++written;
        if (progress && (written % kRowsPerProgress == 0 || written == total) && !progress(written, total))
            return std::nullopt;
    }
    transaction.commit();
    result.createdDepartments = plan.departmentsToCreate;
    return result;
}

} // namespace quorrin::import
