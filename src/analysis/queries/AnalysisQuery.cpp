/*
 * Builds a year's first date as text, padded so that 987 gives "0987-01-01".
 */
#include "analysis/queries/AnalysisQuery.h"

namespace quorrin::analysis {

QString firstDayOfYear(int year) {
    return QStringLiteral("%1-01-01").arg(year, 4, 10, QLatin1Char('0'));
}

} // namespace quorrin::analysis
