/*
 * Turns analysis content into a paged report: a PageWriter on the given device draws the title and
 * the period line, then each section's heading with its figure and table where present. Printing
 * wraps this painting in a callback for deliverReport, which may run it twice, for the PDF and for
 * a printer.
 */
#include "reports/AnalysisReport.h"

#include "reports/PageWriter.h"
#include "reports/ReportOutput.h"

#include <QPagedPaintDevice>

using namespace Qt::StringLiterals;

namespace quorrin::reports {

namespace {

constexpr double kFigureHeightMm = 85;

} // namespace

void paintAnalysisReport(QPagedPaintDevice& device, const AnalysisReportContent& content) {
    PageWriter page(device);
    if (!page.isActive())
        return;
    page.title(content.title);
    page.columns(
        {u"期间：%1"_s.arg(content.period), u"打印日期：%1"_s.arg(content.printed.toString(u"yyyy-MM-dd"_s))},
        {0.6, 0.4});
    for (const ReportSection& section : content.sections) {
        // Without this the heading could stay at the foot of a page while its 85 mm figure moves
        // on, so 97 mm are reserved for both.
        if (section.figure)
            page.keepTogether(kFigureHeightMm + 12); // a heading stays with its figure
        page.heading(section.heading);
        if (section.figure)
            page.figure(kFigureHeightMm, section.figure);
        if (!section.header.isEmpty()) {
            if (section.rows.empty())
                page.paragraph(u"（无）"_s);
            else
                page.table(section.header, section.rows, section.shares);
        }
    }
}

void printAnalysisReport(const AnalysisReportContent& content, QWidget* parent) {
    deliverReport(
        content.title, [&content](QPagedPaintDevice& device) { paintAnalysisReport(device, content); },
        parent);
}

} // namespace quorrin::reports
