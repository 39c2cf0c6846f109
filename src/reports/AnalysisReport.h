#pragma once

#include <QDate>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QPagedPaintDevice;
class QWidget;

namespace quorrin::reports {

// One chart or table of the analysis as the report shows it: a heading, optionally a figure painted
// into its rectangle, and optionally a table (column shares sum to 1).
struct ReportSection {
    QString heading;
    std::function<void(QPainter&, const QRectF&)> figure;
    QStringList header;
    std::vector<QStringList> rows;
    std::vector<double> shares;
};

struct AnalysisReportContent {
    QString title;
    QString period; // what the figures cover, as the window shows it
    QDate printed;
    std::vector<ReportSection> sections;
};

// The report on A4: the title, the period and the date printed, then each section in turn.
void paintAnalysisReport(QPagedPaintDevice& device, const AnalysisReportContent& content);

// 打印报告: writes the report as PDF, shows it and offers it to a printer (see ReportOutput).
void printAnalysisReport(const AnalysisReportContent& content, QWidget* parent);

} // namespace quorrin::reports
