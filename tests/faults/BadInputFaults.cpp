// Hostile text through the data layer: every row of BadInputs.h, saved into each column that takes
// typed text and that a condition searches, is stored exactly as given, found by an equality condition
// exactly as given, and changes no statement (the other tables and the schema stay as they were).

#include "BadInputs.h"
#include "FaultChecks.h"
#include "FaultLedger.h"
#include "FaultSuite.h"
#include "data/Connection.h"
#include "data/Recordset.h"
#include "data/Source.h"

#include <QTest>
#include <map>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;
using namespace quorrin::data;
using quorrin::test::TestDatabase;

namespace quorrin::faults {

namespace {

struct Target {
    QString table;
    QString column;
    // The other columns a row needs before the table takes it.
    std::vector<std::pair<QString, QString>> required;
    // Whether the table refuses a text of nothing but spaces.
    bool refusesBlank = false;
};

const std::vector<Target>& targets() {
    static const std::vector<Target> all = {
        {u"管理用户"_s, u"用户名称"_s, {{u"用户口令"_s, u"口令"_s}, {u"用户权限"_s, u"Guest"_s}}},
        {u"员工档案"_s,
         u"员工编号"_s,
         {{u"性别"_s, u"男"_s},
          {u"婚姻状况"_s, u"已婚"_s},
          {u"所在部门"_s, u"营业部"_s},
          {u"职称"_s, u"柜员"_s}}},
        {u"员工评价"_s, u"其它备注"_s, {{u"员工编号"_s, u"E1"_s}}},
        {u"部门管理"_s, u"部门名称"_s, {}, true},
    };
    return all;
}

// Rows that a pattern, a trimmed or a truncated comparison would find too.
const QStringList kNeighbours = {u"甲"_s, u"a"_s, u"100"_s};

void addNeighbours(const TestDatabase& db) {
    for (const QString& value : kNeighbours)
        db.exec(u"INSERT INTO 管理用户 VALUES ('%1', 'p', 'Guest');"
                "INSERT INTO 员工档案 (员工编号, 性别, 婚姻状况, 所在部门, 职称) VALUES ('%1', '女', '未婚', "
                "'营业部', '柜员');"
                "INSERT INTO 员工评价 (员工编号, 其它备注) VALUES ('E0', '%1');"
                "INSERT INTO 部门管理 VALUES ('%1'); INSERT INTO 员工职务 VALUES ('%1')"_s.arg(value));
}

using Counts = std::map<QString, int>;

// The row counts of every table, and the number of schema objects.
Counts countsOf(const TestDatabase& db) {
    Counts counts;
    for (const char* table : {"管理用户", "员工档案", "员工评价", "部门管理", "员工职务", "sqlite_schema"})
        counts[QString::fromUtf8(table)] =
            db.scalar(u"SELECT count(*) FROM %1"_s.arg(QString::fromUtf8(table))).toInt();
    return counts;
}

QString shown(const Counts& counts) {
    QStringList parts;
    for (const auto& [table, count] : counts)
        parts << u"%1 %2"_s.arg(table).arg(count);
    return parts.join(u", "_s);
}

class BadInputFaults : public FaultCases {
    Q_OBJECT

private Q_SLOTS:
    void storedAndFoundExactly_data() {
        QTest::addColumn<int>("target");
        QTest::addColumn<QString>("text");
        for (std::size_t target = 0; target < targets().size(); ++target)
            for (const BadInput& input : badInputs())
                QTest::addRow("%s.%s: %s", qPrintable(targets()[target].table),
                              qPrintable(targets()[target].column), input.name)
                    << int(target) << input.text;
    }
    void storedAndFoundExactly() {
        QFETCH(int, target);
        QFETCH(QString, text);
        const Target& into = targets()[std::size_t(target)];
        TestDatabase db;
        addNeighbours(db);
        Counts expectedCounts = countsOf(db);
        ++expectedCounts[into.table];
        SaveLog saves(into.table, into.column);
        auto connection = std::make_shared<Connection>(db.connectionString());
        QVERIFY_STORED(connection->open());

        Recordset rows;
        rows.setCursorLocation(CursorLocation::Client);
        QVERIFY_STORED(rows.open(Source::table(into.table), connection, CursorType::Dynamic));
        rows.addNew();
        for (const auto& [column, value] : into.required)
            rows.setValue(column, value);
        rows.setValue(into.column, text);
        if (into.refusesBlank && QString(text).remove(u' ').isEmpty()) {
            --expectedCounts[into.table];
            try {
                rows.update();
                QFAIL("a blank name was stored");
            } catch (const DbError& refusal) {
                QCOMPARE(refusal.number(), ErrorNumber::ConstraintViolation);
            }
            QCOMPARE(shown(countsOf(db)), shown(expectedCounts));
            return;
        }
        QVERIFY_STORED(rows.update());
        saves.acknowledge(text);
        QCOMPARE(rows.value(into.column).toText(), text);

        Recordset found;
        QVERIFY_STORED(
            found.open(Source::table(into.table).where(Condition::equal(into.column, text)), connection));
        QCOMPARE(found.recordCount(), 1L);
        QCOMPARE(found.value(into.column).toText(), text);

        QVERIFY_SURVIVED(db, saves);
        QCOMPARE(shown(countsOf(db)), shown(expectedCounts));
    }
};

} // namespace

std::unique_ptr<QObject> badInputFaults() {
    return std::make_unique<BadInputFaults>();
}

} // namespace quorrin::faults

#include "BadInputFaults.moc"
