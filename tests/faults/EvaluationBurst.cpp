/*
 * Builds a new evaluation row whose varying columns follow from one save number, then stores it
 * with a single update.
 */
#include "EvaluationBurst.h"

#include "WriterProtocol.h"
#include "data/Recordset.h"
#include "data/Value.h"

#include <QDate>

namespace quorrin::faults {

void addEvaluation(data::Recordset& evaluations, long number) {
    evaluations.addNew();
    evaluations.setValue(0, protocol::burstCode(number));
    evaluations.setValue(1, QStringLiteral("员工%1").arg(number));
    evaluations.setValue(2, QStringLiteral("营业部"));
    // The remainder keeps the date within 2024: number 364 gives 30 December, and 365 is back at 1
    // January.
    evaluations.setValue(3, data::Value::fromDateTime(QDate(2024, 1, 1).addDays(number % 365)));
    for (int rating = 4; rating <= 7; ++rating)
        evaluations.setValue(rating, QStringLiteral("良好"));
    evaluations.setValue(8, QStringLiteral("第 %1 次保存。").arg(number).repeated(8));
    evaluations.setValue(9, QStringLiteral("三级"));
    evaluations.setValue(10, int(number % 17));
    evaluations.update();
}

} // namespace quorrin::faults
