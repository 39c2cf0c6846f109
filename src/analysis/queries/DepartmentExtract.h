#pragma once

#include <QString>

namespace quorrin::data {
class Connection;
}

namespace quorrin::analysis {

// The evaluations of one department in a year and in the year before, copied by one read of 员工评价
// into a temporary table of the connection (部门期间评价), so that every figure of the department
// view is one query over those rows instead of another read of the big table. The read takes the rows
// from the index 员工评价_所在部门_评价日期 alone, where the database has it; an older file
// without it is read whole. Columns: 员工编号, 员工姓名, 月份 (1 to 12), 本期 (1 in the year, 0 in the year
// before), 星级, 得分. Beside it, the same rows summed up per employee by one grouping, in order of 员工编号
// (部门员工评价, temporary too): 员工编号, 员工姓名 (of the year), 本期得分 and 上期得分 (the mean 得分 of
// the year and of the year before; null without evaluations), 本期次数 (the evaluations in the year). The
// averages and the moves both read it, so that the rows are sorted by employee once. The file itself is not
// changed.
class DepartmentExtract {
public:
    // Throws DbError. The extract of an earlier call on the same connection is replaced.
    DepartmentExtract(data::Connection& connection, const QString& department, int year);
    DepartmentExtract(const DepartmentExtract&) = delete;
    DepartmentExtract& operator=(const DepartmentExtract&) = delete;

    data::Connection& connection() const { return connection_; }
    const QString& department() const { return department_; }
    int year() const { return year_; }

private:
    data::Connection& connection_;
    QString department_;
    int year_;
};

} // namespace quorrin::analysis
