#pragma once

#include "analysis/queries/AnalysisViews.h"

#include <QStringList>
#include <vector>

class QTableWidget;

namespace quorrin::analysis {

// A result as rows of texts: what a table of the window and of the printed report shows.
struct TextTable {
    QStringList header;
    std::vector<QStringList> rows;
    std::vector<double> shares; // column widths on paper, summing to 1
};

TextTable evaluationTable(const std::vector<reports::EvaluationRow>& evaluations);
TextTable captionTable(const std::vector<CaptionCount>& frequencies);
TextTable distributionTable(const std::vector<StarLevelCount>& distribution, PeriodStep step);
TextTable averageTable(const std::vector<EmployeeAverage>& averages);
TextTable moveTable(const std::vector<LevelMove>& moves);

// Fills a read-only table widget with the table.
void showTable(QTableWidget& widget, const TextTable& table);

} // namespace quorrin::analysis
