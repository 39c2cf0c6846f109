#pragma once

#include "data/QueryRunner.h"

#include <QString>

namespace quorrin::analysis {

using data::QueryRow;

// The first day of a year as the dates compare: "yyyy-01-01" comes before every date and time of that
// year, in either of the forms that a file's readers accept and as a server reads it.
QString firstDayOfYear(int year);

} // namespace quorrin::analysis
