#pragma once

#include "reports/EvaluationRow.h"

class QPagedPaintDevice;
class QWidget;

namespace quorrin::reports {

// The one-page A4 evaluation form of a row: the employee, the date, the four aspects with every caption
// of their scale and the chosen one marked (■ chosen, □ not), the score and star level, the remarks, and
// lines for the signatures of the employee and the manager.
void paintEvaluationForm(QPagedPaintDevice& device, const EvaluationRow& row);

// 打印评价表: writes the form as PDF, shows it and offers it to a printer (see ReportOutput).
void printEvaluationForm(const EvaluationRow& row, QWidget* parent);

} // namespace quorrin::reports
