#pragma once

#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>

namespace quorrin::data {
class Recordset;
}

namespace quorrin::reports {

// One row of 员工评价 as a form prints it.
struct EvaluationRow {
    QString code;
    QString name;
    QString department;
    QDateTime date;
    std::array<QString, 4> ratings; // 顾客评语, 出勤, 工作业绩, 业务技能: the stored captions
    QString remarks;
    QString starLevel;
    std::int64_t score = 0;
};

// The current row of a recordset on 员工评价, read by ordinal.
EvaluationRow evaluationRowOf(const data::Recordset& evaluations);

} // namespace quorrin::reports
