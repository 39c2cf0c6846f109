/*
 * Paints one evaluation row as a form, its pieces placed from top to bottom by a PageWriter. For
 * each rating group the scale comes from ScoringModel and the stored caption from the row, and
 * scaleLine joins the two into one line of marked options. Printing hands the painting to
 * deliverReport, which may call it for the PDF and again for a printer.
 */
#include "reports/EvaluationForm.h"

#include "reports/PageWriter.h"
#include "reports/ReportOutput.h"
#include "scoring/ScoringModel.h"

#include <QPagedPaintDevice>

using namespace Qt::StringLiterals;

namespace quorrin::reports {

namespace {

QString text(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// Every caption the user can choose in the group, and a hidden one only where the row carries it.
QString scaleLine(int group, const QString& stored) {
    using evaluations::ScoringModel;
    const QString chosen = stored.trimmed();
    QStringList marks;
    bool matched = false;
    // Group 1, for example, covers options 4 to 7: 4 and 5 have empty captions and are skipped, so
    // a stored 在岗 gives "□ 不在岗（0分）    ■ 在岗（4分）".
    for (int option = group * evaluations::kOptionsPerGroup;
         option < (group + 1) * evaluations::kOptionsPerGroup; ++option) {
        const QString caption = text(ScoringModel::caption(option));
        const bool isChosen = !caption.isEmpty() && caption == chosen;
        if (caption.isEmpty() || (!ScoringModel::isVisible(option) && !isChosen))
            continue;
        matched = matched || isChosen;
        marks << (isChosen ? u"■ "_s : u"□ "_s) + caption +
                     u"（%1分）"_s.arg(text(ScoringModel::tag(option)));
    }
    // A blank stored text adds nothing here, so the line then shows only unmarked options.
    if (!matched && !chosen.isEmpty())
        marks << u"■ "_s + chosen; // a stored text outside the scale is still shown as it is
    return marks.join(u"    "_s);
}

} // namespace

void paintEvaluationForm(QPagedPaintDevice& device, const EvaluationRow& row) {
    PageWriter page(device);
    if (!page.isActive())
        return;
    page.title(u"员工评价表"_s);
    page.skip(4);
    const std::vector<double> halves{0.5, 0.5};
    page.columns({u"员工编号：%1"_s.arg(row.code), u"员工姓名：%1"_s.arg(row.name)}, halves);
    page.columns(
        {u"所在部门：%1"_s.arg(row.department),
         u"评价日期：%1"_s.arg(row.date.isValid() ? row.date.date().toString(u"yyyy-MM-dd"_s) : QString())},
        halves);
    page.skip(3);
    // One index serves both the model and row.ratings, so the row must hold its captions in the
    // model's group order.
    for (int group = 0; group < evaluations::kGroupCount; ++group) {
        page.heading(text(evaluations::ScoringModel::ratingName(group)));
        page.paragraph(scaleLine(group, row.ratings[std::size_t(group)]), 11);
    }
    page.skip(3);
    page.columns({u"得分：%1"_s.arg(row.score), u"星级：%1"_s.arg(row.starLevel)}, halves, true);
    page.heading(u"其它备注"_s);
    page.paragraph(row.remarks.isEmpty() ? u"（无）"_s : row.remarks);
    // skip() starts no page, but columns() does when its line no longer fits, so long remarks can
    // push the signature lines onto the next page.
    page.skip(25);
    page.columns({u"员工签名：________________"_s, u"日期：____________"_s}, {0.6, 0.4});
    page.skip(12);
    page.columns({u"主管签名：________________"_s, u"日期：____________"_s}, {0.6, 0.4});
}

void printEvaluationForm(const EvaluationRow& row, QWidget* parent) {
    deliverReport(
        u"员工评价表 %1"_s.arg(row.code),
        [&row](QPagedPaintDevice& device) { paintEvaluationForm(device, row); }, parent);
}

} // namespace quorrin::reports
