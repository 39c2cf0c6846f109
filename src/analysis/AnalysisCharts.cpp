/*
 * Turns evaluation rows and summary figures into Qt charts: scores over time on shaded level
 * bands, star levels stacked by period, and average scores as bars. Each make function returns a
 * new chart without a parent, which the caller has to take over; the chart owns the series and
 * axes added to it. chartFigure wraps such a function so that the chart can be drawn through any
 * painter, building a fresh one for each drawing. The bands, names and colours are indexed by the
 * same level, 0 to 3.
 */
#include "analysis/AnalysisCharts.h"

#include "scoring/ScoringModel.h"

#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QDateTimeAxis>
#include <QGraphicsScene>
#include <QLineSeries>
#include <QStackedBarSeries>
#include <QValueAxis>
#include <array>
#include <memory>

using namespace Qt::StringLiterals;

namespace quorrin::analysis {

namespace {

// The score range of one level, in the units of the score axis; each high equals the next low, so
// the shading has no gaps.
struct Band {
    double low;
    double high;
    QColor colour;
};
// 一级 0–5, 二级 6–9, 三级 10–13, 四级 14–16, each shaded up to the next level's first score.
const std::array<Band, 4> kBands{{{0, 6, QColor(0xf4, 0xd0, 0xd0)},
                                  {6, 10, QColor(0xf6, 0xe7, 0xc1)},
                                  {10, 14, QColor(0xd5, 0xe8, 0xd4)},
                                  {14, 16, QColor(0xcd, 0xdc, 0xf2)}}};
const std::array<QColor, 4> kLevelColours{QColor(0xc0, 0x50, 0x4d), QColor(0xe0, 0xa0, 0x30),
                                          QColor(0x60, 0xa0, 0x50), QColor(0x40, 0x70, 0xc0)};

// at() throws for a level outside the table. The length is passed on because a string_view need
// not end in a null character.
QString levelName(int level) {
    const std::string_view text = evaluations::kStarLevels.at(std::size_t(level));
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Animation is off because chartFigure renders a chart as soon as it is made; an animated one
// would be caught before it reached its final shape.
QChart* newChart(const QString& title) {
    auto* chart = new QChart;
    chart->setTitle(title);
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setAlignment(Qt::AlignBottom);
    return chart;
}

} // namespace

// Period 3 gives "3月" by month and "第3季度" by quarter.
QString periodCaption(int period, PeriodStep step) {
    return step == PeriodStep::Month ? u"%1月"_s.arg(period) : u"第%1季度"_s.arg(period);
}

// The rows may come in any order for the date range, but the line joins them in the order given.
QChart* makeScoreHistoryChart(const std::vector<reports::EvaluationRow>& evaluations) {
    QChart* chart = newChart(u"得分"_s);
    qint64 first = 0;
    qint64 last = 0;
    auto* line = new QLineSeries;
    line->setName(u"得分"_s);
    line->setPointsVisible(true);
    for (const reports::EvaluationRow& row : evaluations) {
        const qint64 when = row.date.toMSecsSinceEpoch();
        // The count is still 0 for the first row, which therefore sets both ends; the point is
        // appended only after the two tests.
        if (line->count() == 0 || when < first)
            first = when;
        if (line->count() == 0 || when > last)
            last = when;
        line->append(double(when), double(row.score));
    }
    // Without evaluations the axis is centred on the present, and only the bands are seen.
    if (line->count() == 0) {
        first = QDateTime::currentDateTimeUtc().toMSecsSinceEpoch();
        last = first;
    }
    // Half a day is added on each side when the span is under a day: one evaluation gets a range
    // of 24 hours with its point in the middle, two that are 6 hours apart get 30 hours.
    if (last - first < 86'400'000) { // one day at least, so that a single evaluation has a place
        first -= 43'200'000;
        last += 43'200'000;
    }
    auto* dates = new QDateTimeAxis;
    dates->setFormat(u"yyyy-MM"_s);
    dates->setTickCount(4);
    dates->setTitleText(u"评价日期"_s);
    dates->setRange(QDateTime::fromMSecsSinceEpoch(first, Qt::UTC),
                    QDateTime::fromMSecsSinceEpoch(last, Qt::UTC));
    auto* scores = new QValueAxis;
    scores->setRange(0, 16);
    // Nine ticks over 0 to 16 fall on every second score, so the whole-number labels are exact.
    scores->setTickCount(9);
    scores->setLabelFormat(u"%d"_s);
    // The axes join the chart before any series is attached to them; attachAxis needs both to be
    // in the same chart.
    chart->addAxis(dates, Qt::AlignBottom);
    chart->addAxis(scores, Qt::AlignLeft);
    for (int level = 0; level < int(kBands.size()); ++level) {
        const Band& band = kBands[std::size_t(level)];
        // The area series does not own its edges; the chart does.
        auto* upper = new QLineSeries(chart);
        auto* lower = new QLineSeries(chart);
        // Level edges from the first to the last date, taken after the range was widened, so the
        // shading fills the whole plot.
        upper->append({QPointF(double(first), band.high), QPointF(double(last), band.high)});
        lower->append({QPointF(double(first), band.low), QPointF(double(last), band.low)});
        auto* area = new QAreaSeries(upper, lower);
        area->setName(levelName(level));
        area->setColor(band.colour);
        area->setBorderColor(band.colour);
        chart->addSeries(area);
        area->attachAxis(dates);
        area->attachAxis(scores);
    }
    chart->addSeries(line); // after the bands, so that it is drawn on top of them
    line->attachAxis(dates);
    line->attachAxis(scores);
    return chart;
}

// Stacks the four levels in each period, with 12 periods for months and 4 for quarters.
QChart* makeStarLevelChart(const std::vector<StarLevelCount>& distribution, PeriodStep step) {
    QChart* chart = newChart(u"星级分布"_s);
    const int periods = step == PeriodStep::Month ? 12 : 4;
    auto* series = new QStackedBarSeries;
    qint64 highest = 0;
    std::vector<qint64> totals(std::size_t(periods) + 1, 0);
    for (int level = 0; level < 4; ++level) {
        auto* set = new QBarSet(levelName(level));
        set->setColor(kLevelColours[std::size_t(level)]);
        // Starts at zero for every period, so one missing from the distribution still takes its
        // place and the later bars keep theirs.
        std::vector<double> counts(std::size_t(periods), 0);
        for (const StarLevelCount& count : distribution)
            if (count.starLevel == levelName(level) && count.period >= 1 && count.period <= periods)
                counts[std::size_t(count.period - 1)] = double(count.count);
        for (int period = 0; period < periods; ++period) {
            *set << counts[std::size_t(period)];
            // Adds up the levels as they are stacked: counts of 3, 5, 0 and 2 in one month bring
            // its total to 10, and highest ends as the tallest stack, not the largest single
            // count.
            totals[std::size_t(period)] += qint64(counts[std::size_t(period)]);
            highest = std::max(highest, totals[std::size_t(period)]);
        }
        series->append(set);
    }
    chart->addSeries(series);
    auto* axis = new QBarCategoryAxis;
    for (int period = 1; period <= periods; ++period)
        axis->append(periodCaption(period, step));
    auto* counts = new QValueAxis;
    // At least 1, because with no evaluations the axis would otherwise run from 0 to 0.
    counts->setRange(0, double(std::max<qint64>(highest, 1)));
    counts->setLabelFormat(u"%d"_s);
    counts->setTitleText(u"评价次数"_s);
    chart->addAxis(axis, Qt::AlignBottom);
    chart->addAxis(counts, Qt::AlignLeft);
    series->attachAxis(axis);
    series->attachAxis(counts);
    return chart;
}

QChart* makeAverageScoreChart(const std::vector<EmployeeAverage>& averages) {
    QChart* chart = newChart(u"平均得分"_s);
    // There is a single set, and the title already names it.
    chart->legend()->hide();
    auto* set = new QBarSet(u"平均得分"_s);
    auto* axis = new QBarCategoryAxis;
    for (const EmployeeAverage& average : averages) {
        *set << average.averageScore;
        axis->append(average.name.isEmpty() ? average.code : average.name);
    }
    auto* series = new QBarSeries;
    series->append(set);
    chart->addSeries(series);
    auto* scores = new QValueAxis;
    // The same fixed scale as the score history, so bar heights can be compared between charts and
    // do not depend on the data.
    scores->setRange(0, 16);
    scores->setLabelFormat(u"%d"_s);
    chart->addAxis(axis, Qt::AlignBottom);
    chart->addAxis(scores, Qt::AlignLeft);
    series->attachAxis(axis);
    series->attachAxis(scores);
    return chart;
}

// Returns a drawing function that keeps its own copy of make and calls it at each drawing, so
// whatever make refers to has to live as long as that function does.
std::function<void(QPainter&, const QRectF&)> chartFigure(std::function<QChart*()> make) {
    return [make = std::move(make)](QPainter& painter, const QRectF& target) {
        const QRectF design(0, 0, 900, 450);
        QGraphicsScene scene;
        QChart* chart = make();
        scene.addItem(chart); // the scene owns the chart from here on
        // No view lays the chart out here, so its size is set by hand before rendering.
        chart->setGeometry(design);
        scene.setSceneRect(design);
        painter.setRenderHint(QPainter::Antialiasing);
        // Scales the 900 by 450 design into the target and keeps its proportions: a target of 600
        // by 600 gets a chart of 600 by 300. The chart is destroyed with the scene on return.
        scene.render(&painter, target, design);
    };
}

} // namespace quorrin::analysis
