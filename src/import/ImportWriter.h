#pragma once

#include <QStringList>
#include <functional>
#include <optional>

namespace quorrin::data {
class Connection;
}

namespace quorrin::import {

struct ImportPlan;

struct ImportResult {
    long added = 0;
    long updated = 0;
    long skipped = 0;
    long refused = 0;
    QStringList createdDepartments;
};

// Told how many of the rows to write are written; answers false to cancel.
using ImportProgress = std::function<bool(long written, long total)>;

// Writes the accepted rows of `plan` (and the departments it creates) in one transaction: all of them
// or, when a row is refused by the table, the connection fails or the progress handler cancels,
// none. Throws data::DbError; returns nothing when cancelled.
std::optional<ImportResult> writePlan(data::Connection& connection, const ImportPlan& plan,
                                      const ImportProgress& progress = {});

} // namespace quorrin::import
