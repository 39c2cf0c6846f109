#pragma once

#include <cstdint>

struct sqlite3;

namespace quorrin::tools {

struct SyntheticSize {
    // Codes "E" and at least four digits must fit the ten characters of 员工编号, and the e-mail
    // addresses made from them the twenty of 电子邮箱.
    static constexpr long MaxEmployees = 9'999'999;

    long employees = 0;
    long evaluations = 0;
    std::uint64_t seed = 1;
};

// Both fill an open database of the documented format, whose tables hold no employees yet, in one
// transaction: the departments and job titles, employees that belong to them, and evaluations of
// those employees whose four ratings are option captions with the score and star level that the
// scoring model gives them. A refusal by the file raises DbError and leaves the tables as they were.

// A small demonstration set, the same every time: 30 employees and 100 evaluations.
void addSampleData(sqlite3* db);

// The same shapes at any size, the same for the same seed: about a quarter of the evaluations at
// each star level, and dates of joining spread over twenty years. Throws std::invalid_argument for
// a negative size, more employees than MaxEmployees, or evaluations without employees.
void addSyntheticData(sqlite3* db, const SyntheticSize& size);

} // namespace quorrin::tools
