#pragma once

#include <QString>

namespace quorrin::data {
class Connection;
}

namespace quorrin::analysis {

// The evaluations of one department in a year and in the year before, copied by one scan of 员工评价
// into a temporary table of the connection (temp.部门期间评价), so that every figure of the department
// view is one query over a few thousand rows instead of another scan of the whole table, which has no
// index for departments or dates. Columns: 员工编号, 员工姓名, 月份 (1 to 12), 本期 (1 in the year, 0 in
// the year before), 星级, 得分. The file itself is not changed.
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
