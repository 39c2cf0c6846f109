#include "QueryMeasures.h"

#include "BareSqlite.h"
#include "CellVisits.h"
#include "data/Source.h"
#include "data/TextColumn.h"
#include "kit/database/Database.h"

#include <QDate>

namespace quorrin::bench {

namespace {

// One of the four levels, each carried by about a quarter of the evaluations.
const char* const StarLevel = "三级";

// One year of the twenty over which the employees joined, as whole days.
const QDate FirstJoiningDay(2015, 1, 1);
const QDate LastJoiningDay(2015, 12, 31);
// The same bounds in the canonical text of dates in the file.
const char* const FirstJoiningText = "2015-01-01 00:00:00";
const char* const LastJoiningText = "2015-12-31 23:59:59";

// As FrmQueryPB asks for one level.
Checksum starLevelQuery() {
    return visitEveryCell(*app::OpenRecordset(
        data::Source::table(QStringLiteral("员工评价"))
            .where(data::Condition::equal(QStringLiteral("星级"), QString::fromUtf8(StarLevel)))));
}

Checksum bareStarLevelQuery(const BenchDatabase& database) {
    const BareFile file(database);
    data::Statement select = file.prepare("SELECT * FROM 员工评价 WHERE 星级 = ?1");
    bindText(select, 1, StarLevel);
    return readEveryCellAsText(select);
}

// As FrmQueryRecord asks for a range of days of joining.
Checksum joinDateRangeQuery() {
    return visitEveryCell(*app::OpenRecordset(
        data::Source::table(QStringLiteral("员工档案"))
            .where(data::Condition::between(
                QStringLiteral("进入公司时间"), data::Value::fromDateTime(FirstJoiningDay, QTime(0, 0)),
                data::Value::fromDateTime(LastJoiningDay, QTime(23, 59, 59, 999))))));
}

Checksum bareJoinDateRangeQuery(const BenchDatabase& database) {
    const BareFile file(database);
    data::Statement select = file.prepare("SELECT * FROM 员工档案 WHERE 进入公司时间 BETWEEN ?1 AND ?2");
    bindText(select, 1, FirstJoiningText);
    bindText(select, 2, LastJoiningText);
    return readEveryCellAsText(select);
}

// The list of 查询工作评价's code box: the code of every evaluation, in the table's order, as the
// window reads it.
Checksum codeListOfEvaluations() {
    const data::TextColumn codes =
        data::readTextColumn(*app::DbConn(), QStringLiteral("员工评价"), QStringLiteral("员工编号"));
    return codes.size() + (codes.empty() ? 0 : codes.utf8(codes.size() - 1).size());
}

Checksum bareCodeListOfEvaluations(const BenchDatabase& database) {
    const CodeList codes = bareCodesOfEvaluations(database);
    return codes.texts.size() + codes.size();
}

} // namespace

void addQueryMeasures(Registry& registry, const BenchDatabase& database) {
    registry.add(TimedComparison{"query_star_level", starLevelQuery,
                                 [&database] { return bareStarLevelQuery(database); }});
    registry.add(TimedComparison{"code_list_evaluations", codeListOfEvaluations,
                                 [&database] { return bareCodeListOfEvaluations(database); }});
    registry.add(TimedComparison{"query_join_date_range", joinDateRangeQuery,
                                 [&database] { return bareJoinDateRangeQuery(database); }});
}

} // namespace quorrin::bench
