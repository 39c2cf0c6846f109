/*
 * Runs the program's own reads as functions that the benches can time. Each opens its data anew,
 * goes through the result and folds it into a Checksum. The first three use the program's shared
 * database, which must be open; departmentView opens a connection of its own within the call.
 */
#include "OurPaths.h"

#include "CellVisits.h"
#include "analysis/queries/AnalysisViews.h"
#include "data/Connection.h"
#include "data/Source.h"
#include "data/TextColumn.h"
#include "kit/database/Database.h"

namespace quorrin::bench {

Checksum starLevelQuery() {
    return visitEveryCell(*app::OpenRecordset(
        data::Source::table(QStringLiteral("员工评价"))
            .where(data::Condition::equal(QStringLiteral("星级"), QString::fromUtf8(QueriedStarLevel)))));
}

// The upper bound is the last millisecond of the last day, so that day counts in full.
Checksum joinDateRangeQuery() {
    return visitEveryCell(*app::OpenRecordset(
        data::Source::table(QStringLiteral("员工档案"))
            .where(data::Condition::between(
                QStringLiteral("进入公司时间"), data::Value::fromDateTime(FirstJoiningDay, QTime(0, 0)),
                data::Value::fromDateTime(LastJoiningDay, QTime(23, 59, 59, 999))))));
}

Checksum codeListOfEvaluations() {
    const data::TextColumn codes =
        data::readTextColumn(*app::DbConn(), QStringLiteral("员工评价"), QStringLiteral("员工编号"));
    // Adds the number of codes to the byte length of the last: three codes ending in a four-byte
    // one give 7. The test for an empty list keeps size() - 1 from wrapping.
    return codes.size() + (codes.empty() ? 0 : codes.utf8(codes.size() - 1).size());
}

Checksum departmentView(const QString& connectionString, const std::string& department) {
    data::Connection connection(connectionString);
    connection.open();
    const analysis::DepartmentView view = analysis::computeDepartmentView(
        connection, QString::fromStdString(department), AnalysedYear, analysis::PeriodStep::Month);
    Checksum sum = 0;
    for (const analysis::StarLevelCount& count : view.distribution)
        sum += Checksum(count.count);
    return sum + view.averages.size() + view.moves.size();
}

} // namespace quorrin::bench
