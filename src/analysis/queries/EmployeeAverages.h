#pragma once

#include <QString>
#include <cstdint>
#include <vector>

namespace quorrin::analysis {

class DepartmentExtract;

// One employee's evaluations in the year: how many, and the mean 得分.
struct EmployeeAverage {
    QString code;
    QString name;
    double averageScore = 0;
    std::int64_t evaluations = 0;
    bool operator==(const EmployeeAverage&) const = default;
};

// The average score per employee of the department view: one query, by code.
std::vector<EmployeeAverage> employeeAverages(const DepartmentExtract& extract);

} // namespace quorrin::analysis
