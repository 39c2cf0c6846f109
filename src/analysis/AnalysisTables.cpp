/*
 * Turns query results into tables of ready-made text, so that the window and the printed report
 * show the same figures in the same format. A builder sets the headings and paper widths, then
 * adds its rows in the order in which the result holds them. A finished table goes either into a
 * widget through showTable or into a report section.
 */
#include "analysis/AnalysisTables.h"

#include "analysis/AnalysisCharts.h"
#include "scoring/ScoringModel.h"

#include <QHeaderView>
#include <QTableWidget>

using namespace Qt::StringLiterals;

namespace quorrin::analysis {

namespace {

QString aspectName(int group) {
    // The view carries its own length and need not end in a zero byte, so the size goes along to
    // fromUtf8.
    const std::string_view name = evaluations::ScoringModel::ratingName(group);
    return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

} // namespace

TextTable evaluationTable(const std::vector<reports::EvaluationRow>& evaluations) {
    TextTable table{
        {u"评价日期"_s, u"顾客评语"_s, u"出勤"_s, u"工作业绩"_s, u"业务技能"_s, u"得分"_s, u"星级"_s},
        {},
        {0.18, 0.16, 0.12, 0.14, 0.16, 0.1, 0.14}};
    for (const reports::EvaluationRow& row : evaluations)
        table.rows.push_back({row.date.date().toString(u"yyyy-MM-dd"_s), row.ratings[0], row.ratings[1],
                              row.ratings[2], row.ratings[3], QString::number(row.score), row.starLevel});
    return table;
}

TextTable captionTable(const std::vector<CaptionCount>& frequencies) {
    TextTable table{{u"方面"_s, u"评语"_s, u"次数"_s}, {}, {0.3, 0.4, 0.3}};
    for (const CaptionCount& count : frequencyTable(frequencies))
        table.rows.push_back({aspectName(count.group), count.caption, QString::number(count.count)});
    return table;
}

TextTable distributionTable(const std::vector<StarLevelCount>& distribution, PeriodStep step) {
    // Six widths for 期间, the four levels and 合计: 0.2 + 4 × 0.14 + 0.24 = 1.
    TextTable table{{u"期间"_s}, {}, {0.2, 0.14, 0.14, 0.14, 0.14, 0.24}};
    for (const std::string_view level : evaluations::kStarLevels)
        table.header << QString::fromUtf8(level.data(), qsizetype(level.size()));
    table.header << u"合计"_s;
    const int periods = step == PeriodStep::Month ? 12 : 4;
    for (int period = 1; period <= periods; ++period) {
        QStringList row{periodCaption(period, step)};
        std::int64_t total = 0;
        // The level number doubles as the column: header[0] is 期间, header[1] to header[4] are the
        // star levels, and counts are matched by that heading's text. Counts of 3 and 2 for the
        // same period and level add up to 5; a period without counts still gets its row of zeros.
        for (int level = 1; level <= 4; ++level) {
            std::int64_t count = 0;
            for (const StarLevelCount& c : distribution)
                if (c.period == period && c.starLevel == table.header[level])
                    count += c.count;
            total += count;
            row << QString::number(count);
        }
        row << QString::number(total);
        table.rows.push_back(row);
    }
    return table;
}

TextTable averageTable(const std::vector<EmployeeAverage>& averages) {
    TextTable table{
        {u"员工编号"_s, u"员工姓名"_s, u"评价次数"_s, u"平均得分"_s}, {}, {0.25, 0.25, 0.25, 0.25}};
    for (const EmployeeAverage& average : averages)
        table.rows.push_back({average.code, average.name, QString::number(average.evaluations),
                              QString::number(average.averageScore, 'f', 2)});
    return table;
}

TextTable moveTable(const std::vector<LevelMove>& moves) {
    TextTable table{{u"员工编号"_s, u"员工姓名"_s, u"上年星级"_s, u"本年星级"_s, u"变化"_s},
                    {},
                    {0.2, 0.2, 0.2, 0.2, 0.2}};
    // Whatever is not a move up is written as 降级, so the list must hold real changes of level
    // only.
    for (const LevelMove& move : moves)
        table.rows.push_back({move.code, move.name, starLevelText(move.previousLevel),
                              starLevelText(move.currentLevel), move.isUp() ? u"升级"_s : u"降级"_s});
    return table;
}

void showTable(QTableWidget& widget, const TextTable& table) {
    // clear() drops items, headings and selection but keeps the dimensions. The column count has
    // to be set before the labels, which only reach existing columns. The widget owns the items it
    // is given.
    widget.clear();
    widget.setColumnCount(int(table.header.size()));
    widget.setHorizontalHeaderLabels(table.header);
    widget.setRowCount(int(table.rows.size()));
    for (int row = 0; row < int(table.rows.size()); ++row)
        for (int column = 0; column < int(table.rows[std::size_t(row)].size()); ++column)
            widget.setItem(row, column, new QTableWidgetItem(table.rows[std::size_t(row)][column]));
    widget.resizeColumnsToContents();
}

} // namespace quorrin::analysis
