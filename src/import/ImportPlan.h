#pragma once

// The dry run: what importing a file would do, row by row, before anything is written.

#include "data/Value.h"
#include "import/ColumnMatch.h"
#include "import/ImportTable.h"
#include "import/readers/SourceRow.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace quorrin::data {
class Connection;
}

namespace quorrin::import {

enum class RowOutcome { Add, SkipExisting, UpdateExisting, Refused };
// "新增", "已存在（跳过）", "已存在（更新）", "错误"
QString outcomeText(RowOutcome outcome);

enum class ExistingRows { Skip, Update };
enum class MissingDepartments { Refuse, Create };

struct PlanOptions {
    ExistingRows existingRows = ExistingRows::Skip;
    MissingDepartments missingDepartments = MissingDepartments::Refuse;
};

struct PlannedRow {
    int sourceRow = 0; // the row's number in the file
    RowOutcome outcome = RowOutcome::Add;
    QString reason; // why it is refused, in Chinese; several reasons joined by "；"
    QString note;   // what the clerk should know of an accepted row (a department to be created, ...)
    std::vector<data::Value> values; // rows not refused: one per table column, as they would be written
    QStringList cells;               // refused rows: the file's texts, to be saved for correction

    bool isWritten() const { return outcome == RowOutcome::Add || outcome == RowOutcome::UpdateExisting; }
};

struct ImportPlan {
    const ImportTable* table = nullptr;
    QStringList headers;
    ColumnMatch columns;
    std::vector<PlannedRow> rows;
    QStringList departmentsToCreate; // in the order the file names them

    long count(RowOutcome outcome) const;
    long writtenCount() const { return count(RowOutcome::Add) + count(RowOutcome::UpdateExisting); }
};

// Codes are compared as the database compares them: ignoring the letter case of A to Z.
QString foldedKey(const QString& text);

// What the file's rows are checked against: the keys the table holds, the departments, and (for
// evaluations) the employees' names and departments, each read in one statement.
struct DatabaseContents {
    struct Employee {
        QString code;
        QString name;
        QString department;
    };
    QSet<QString> keys;                 // folded
    QSet<QString> departments;          // folded
    QHash<QString, Employee> employees; // by folded code

    static DatabaseContents read(data::Connection& connection, const ImportTable& table);
};

// Told how many rows have been read so far; answers false to stop reading.
using PlanProgress = std::function<bool(long rowsRead)>;

// Reads every row of `source`: the first row is the header; blank rows are passed over. Throws
// ImportError when the file has no header or lacks a required column, before any row is read.
ImportPlan planImport(RowSource& source, const ImportTable& table, const DatabaseContents& contents,
                      const PlanOptions& options);
// The same, telling `progress` every few thousand rows; nothing when it stopped the reading.
std::optional<ImportPlan> planImport(RowSource& source, const ImportTable& table,
                                     const DatabaseContents& contents, const PlanOptions& options,
                                     const PlanProgress& progress);

} // namespace quorrin::import
