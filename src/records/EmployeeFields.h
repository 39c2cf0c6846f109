#pragma once

#include "records/RecordField.h"

#include <array>
#include <memory>

class QComboBox;
class QGridLayout;
class QLineEdit;

namespace quorrin::data {
class Recordset;
}

namespace quorrin::records {

// The controls of one row of 员工档案 on the pages 基本信息 and 工作信息: 26 record controls bound to
// the columns by ordinal, and the shift combo comPb bound to 排班 by name. comPb shows, clears and
// writes with the others but is never disabled.
class EmployeeFields {
public:
    static constexpr int RecordColumns = 26; // ordinals 0 to 25

    // Fills the grids, which must already lie on their pages. The controls are made in the order in
    // which the keyboard visits them.
    EmployeeFields(QGridLayout& basicPage, QGridLayout& workPage);
    ~EmployeeFields();
    EmployeeFields(const EmployeeFields&) = delete;
    EmployeeFields& operator=(const EmployeeFields&) = delete;

    // The current row of `recordset`, ordinals 0 to 25 and then 排班.
    void show(const data::Recordset& recordset);
    void clear();
    // Into the current row, without storing it: ordinals 0 to 24, 排班, then 25.
    void write(data::Recordset& recordset) const;
    // The 26 record controls; comPb stays enabled.
    void enableRecordControls();
    void disableRecordControls();

    QLineEdit& code() const { return *code_; } // 员工编号, the first field of 基本信息
    QLineEdit& formerStatus() const { return *formerStatus_; } // 原身份, the first field of 工作信息
    QComboBox& departments() const { return *departments_; }   // 所在部门
    QComboBox& titles() const { return *titles_; }             // 职称

private:
    class Builder;

    std::array<std::unique_ptr<RecordField>, RecordColumns> byOrdinal_;
    std::unique_ptr<RecordField> shift_;
    QLineEdit* code_ = nullptr;
    QLineEdit* formerStatus_ = nullptr;
    QComboBox* departments_ = nullptr;
    QComboBox* titles_ = nullptr;
};

} // namespace quorrin::records
