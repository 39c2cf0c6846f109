/*
 * Pairs three reads from OurPaths with bare SQL that asks the bench file for the same data. The
 * bare functions open the file, prepare, bind and read within each call, so all of that is timed.
 * Our side goes through the program's shared connection, which must therefore be on the same data.
 */
#include "QueryMeasures.h"

#include "BareSqlite.h"
#include "OurPaths.h"
#include "data/Source.h"
#include "data/TextColumn.h"
#include "kit/database/Database.h"

#include <QDate>

namespace quorrin::bench {

namespace {

// The same bounds in the canonical text of dates in the file.
const char* const FirstJoiningText = "2015-01-01 00:00:00";
// The dates compare as text, and year-first, zero-padded text sorts by time. The bound stops at
// the whole second because this form has no fraction.
const char* const LastJoiningText = "2015-12-31 23:59:59";

Checksum bareStarLevelQuery(const BenchDatabase& database) {
    const BareFile file(database);
    data::Statement select = file.prepare("SELECT * FROM 员工评价 WHERE 星级 = ?1");
    bindText(select, 1, QueriedStarLevel);
    return readEveryCellAsText(select);
}

Checksum bareJoinDateRangeQuery(const BenchDatabase& database) {
    const BareFile file(database);
    data::Statement select = file.prepare("SELECT * FROM 员工档案 WHERE 进入公司时间 BETWEEN ?1 AND ?2");
    bindText(select, 1, FirstJoiningText);
    bindText(select, 2, LastJoiningText);
    return readEveryCellAsText(select);
}

Checksum bareCodeListOfEvaluations(const BenchDatabase& database) {
    const CodeList codes = bareCodesOfEvaluations(database);
    return codes.texts.size() + codes.size();
}

} // namespace

// The baselines keep a reference to database, which must still exist when the registry runs.
void addQueryMeasures(Registry& registry, const BenchDatabase& database) {
    registry.add(TimedComparison{"query_star_level", starLevelQuery,
                                 [&database] { return bareStarLevelQuery(database); }});
    registry.add(TimedComparison{"code_list_evaluations", codeListOfEvaluations,
                                 [&database] { return bareCodeListOfEvaluations(database); }});
    registry.add(TimedComparison{"query_join_date_range", joinDateRangeQuery,
                                 [&database] { return bareJoinDateRangeQuery(database); }});
}

} // namespace quorrin::bench
