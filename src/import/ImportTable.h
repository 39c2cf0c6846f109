#pragma once

// The four tables a file can be imported into, with what the import needs to know of each column: its
// kind, the limit of its input field, whether a file must carry it, and whether the window would trim
// it (codes and list values are compared and stored without surrounding spaces; free text is stored as
// it stands, as the record window stores what was typed).

#include <QString>
#include <vector>

namespace quorrin::import {

enum class ColumnKind {
    Text,
    Date,
    Rating,     // an evaluation rating: a caption of its group's scale
    CopiedText, // an evaluation's 员工姓名 and 所在部门: copied from the employee's record
    Score,      // 得分: computed, never taken from the file
    StarLevel,  // 星级: computed, never taken from the file
};

enum class Presence { Optional, Required }; // Required: the file must have the column and a value in it
enum class Spaces { Kept, Trimmed };

struct ImportColumn {
    QString name;
    ColumnKind kind = ColumnKind::Text;
    int maxLength = 0; // characters; 0: no limit
    Presence presence = Presence::Optional;
    Spaces spaces = Spaces::Kept;
    int ratingGroup = -1; // for ColumnKind::Rating: 0 to 3
};

enum class TableKind { Employees, Departments, JobTitles, Evaluations };

struct ImportTable {
    TableKind kind;
    QString name;
    std::vector<ImportColumn> columns; // every column of the table, in ordinal order
    int keyColumn = -1;                // the column that names an existing row; -1: every row is new

    int columnIndex(const QString& name) const; // -1 when the table has no such column
};

const std::vector<ImportTable>& importTables();
// The table of that name, or null.
const ImportTable* findImportTable(const QString& name);

} // namespace quorrin::import
