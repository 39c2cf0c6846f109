#pragma once

// A small department history for the analysis tests: employees of 营业部 and 信贷部 with evaluations
// over 2023 and 2024 (and a few outside), every date form the file allows at the year's edges.

#include "TestDatabase.h"

#include <QString>

namespace quorrin::test {

// Fills `db`; the same rows every run.
void fillAnalysisData(const TestDatabase& db);

// Plain SQL for one row of 员工评价.
QString evaluationInsert(const QString& code, const QString& name, const QString& department,
                         const QString& date, int score, const QString& ratings = {});

} // namespace quorrin::test
