/*
 * Copies the current row into a plain struct by column position, so the recordset must deliver its
 * columns in this order: 0 to 3 code, name, department and date, 4 to 7 the ratings, 8 remarks, 9
 * star level, 10 score.
 */
#include "reports/EvaluationRow.h"

#include "data/Recordset.h"
#include "scoring/ScoringModel.h"

namespace quorrin::reports {

EvaluationRow evaluationRowOf(const data::Recordset& evaluations) {
    EvaluationRow row;
    row.code = evaluations.value(0).toText();
    row.name = evaluations.value(1).toText();
    row.department = evaluations.value(2).toText();
    row.date = evaluations.value(3).toDateTime();
    for (int group = 0; group < evaluations::kGroupCount; ++group)
        row.ratings[group] =
            evaluations.value(evaluations::ScoringModel::holderColumnOrdinal(group)).toText();
    row.remarks = evaluations.value(8).toText();
    row.starLevel = evaluations.value(9).toText();
    row.score = evaluations.value(10).toInteger();
    return row;
}

} // namespace quorrin::reports
