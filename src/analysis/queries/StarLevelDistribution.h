#pragma once

#include <QString>
#include <cstdint>
#include <vector>

namespace quorrin::analysis {

class DepartmentExtract;

enum class PeriodStep { Month, Quarter };

// The evaluations of one star level in one month (1 to 12) or quarter (1 to 4) of the year.
struct StarLevelCount {
    int period = 0;
    QString starLevel;
    std::int64_t count = 0;
    bool operator==(const StarLevelCount&) const = default;
};

// The stacked bars of the department view: one query, by period and star level.
std::vector<StarLevelCount> starLevelDistribution(const DepartmentExtract& extract, PeriodStep step);

} // namespace quorrin::analysis
