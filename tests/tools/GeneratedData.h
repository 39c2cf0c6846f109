#pragma once

#include "TestDatabase.h"

namespace quorrin::test {

// Checks of generated rows, shared by the tests of the initialiser and of the generator. Each
// reports its findings as test failures.

// The file opens through the recordset layer and holds the five tables with their columns in order.
void expectDatabaseFormat(const TestDatabase& db);

// Required fields filled with offered values, departments and titles from their lists, dates in the
// one text form and in the order of a career, 排班 an offered shift or null.
void expectPlausibleEmployees(const TestDatabase& db);

// Every evaluation names an employee and copies its name and department; its four ratings are
// option captions, and its score and star level are what the scoring model gives them.
void expectEvaluationsFollowTheRatingRules(const TestDatabase& db);

} // namespace quorrin::test
