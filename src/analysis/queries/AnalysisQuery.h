#pragma once

#include "data/Value.h"

#include <QString>
#include <vector>

namespace quorrin::data {
class Connection;
}

namespace quorrin::analysis {

using QueryRow = std::vector<data::Value>;

// Runs one statement on `connection` with the values bound as parameters ?1, ?2, ... and returns every
// row it gives. Throws DbError.
std::vector<QueryRow> queryRows(data::Connection& connection, const QString& sql,
                                const std::vector<data::Value>& parameters = {});

// The first day of a year as the dates of the file compare: "yyyy-01-01" sorts before every date and
// time of that year, in either of the forms that readers accept.
QString firstDayOfYear(int year);

} // namespace quorrin::analysis
