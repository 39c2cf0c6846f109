#pragma once

// What the program does for a measure that reads the same on either engine: the windows' own calls,
// shared by the file bench and the server bench so that both time the same path.

#include "Harness.h"

#include <QDate>
#include <QString>
#include <string>

namespace quorrin::bench {

// One of the four levels, each carried by about a quarter of the evaluations.
inline const char* const QueriedStarLevel = "三级";
// One year of the twenty over which the employees joined, as whole days.
inline const QDate FirstJoiningDay(2015, 1, 1);
inline const QDate LastJoiningDay(2015, 12, 31);
// The year 评价分析 shows in the department view.
inline constexpr int AnalysedYear = 2024;

// As FrmQueryPB asks for one level, on the program's shared connection.
Checksum starLevelQuery();
// As FrmQueryRecord asks for a range of days of joining.
Checksum joinDateRangeQuery();
// The list of 查询工作评价's code box: the code of every evaluation, in the table's order, as the
// window reads it.
Checksum codeListOfEvaluations();
// 评价分析's department view of the year, on a connection of its own.
Checksum departmentView(const QString& connectionString, const std::string& department);

} // namespace quorrin::bench
