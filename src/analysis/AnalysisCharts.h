#pragma once

#include "analysis/queries/AnalysisViews.h"

#include <QPainter>
#include <QRectF>
#include <functional>

class QChart;

namespace quorrin::analysis {

// The charts of the analysis window, each made from one query's result. The caller owns the chart.
// 得分 over 评价日期, with the four star-level bands shaded behind the line.
QChart* makeScoreHistoryChart(const std::vector<reports::EvaluationRow>& evaluations);
// Stacked bars of the star levels per month or quarter.
QChart* makeStarLevelChart(const std::vector<StarLevelCount>& distribution, PeriodStep step);
// One bar per employee: the average score.
QChart* makeAverageScoreChart(const std::vector<EmployeeAverage>& averages);

// Paints a chart that `make` builds afresh into a rectangle of a report page, at a fixed size so that
// the page does not depend on how large the window is.
std::function<void(QPainter&, const QRectF&)> chartFigure(std::function<QChart*()> make);

// The caption of a period of the year: "1月" to "12月", "第1季度" to "第4季度".
QString periodCaption(int period, PeriodStep step);

} // namespace quorrin::analysis
