/*
 * Paints evaluation forms and analysis reports into PDF files, then reads them back as text, page
 * counts and font lists to check what a reader would see. The layout tests call writePdf with a
 * painting callback and keep their files in a temporary folder shared by the test object. The two
 * delivery tests go through deliverReport instead, with the document launcher and the message box
 * replaced for the length of the test, and remove the delivered file themselves.
 */
#include "PdfText.h"
#include "RecordedDocuments.h"
#include "ScriptedMessageBox.h"
#include "kit/export/PrivateTempFolder.h"
#include "reports/AnalysisReport.h"
#include "reports/EvaluationForm.h"
#include "reports/ReportOutput.h"

#include <QApplication>
#include <QFileInfo>
#include <QPagedPaintDevice>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using quorrin::reports::EvaluationRow;

// Lets Qt Test carry the struct in a data column; addColumn and QFETCH need the type to be
// registered before they are used with it. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(EvaluationRow)

namespace {

// Score and star level are passed in and not worked out from the ratings, so a caller has to keep
// them consistent: 满意, 在岗, 良 and 掌握 give 3 + 4 + 3 + 4 = 14.
EvaluationRow sampleRow(std::array<QString, 4> ratings, std::int64_t score, const QString& starLevel) {
    EvaluationRow row;
    row.code = u"E0042"_s;
    row.name = u"李小红"_s;
    row.department = u"营业部"_s;
    row.date = QDateTime(QDate(2024, 3, 15), QTime(0, 0), Qt::UTC);
    row.ratings = std::move(ratings);
    row.remarks = u"服务态度好，业务熟练。"_s;
    row.score = score;
    row.starLevel = starLevel;
    return row;
}

// pdftotext -layout keeps the characters of a line together but may widen the gaps between columns.
QString squeezed(QString text) {
    // Touches only spaces and tabs. Line breaks and form feeds stay, and the analysis test relies
    // on the form feeds to split the text into pages.
    return text.replace(QRegularExpression(u"[ \\t]+"_s), u" "_s);
}

} // namespace

// The slots share one temporary folder, so each layout test uses a file name of its own.
class ReportsTest : public QObject {
    Q_OBJECT

private slots:
    // "shown" lists texts the form must contain and "absent" texts it must not. A filled square
    // marks the chosen option and an open one the rest, so the square is part of each expected
    // string.
    void evaluationForm_data() {
        QTest::addColumn<EvaluationRow>("row");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("absent");
        // With 掌握 stored, the caption 不熟练 may not appear at all, not even with an open square.
        QTest::newRow("every aspect chosen")
            << sampleRow({u"满意"_s, u"在岗"_s, u"良"_s, u"掌握"_s}, 14, u"四级"_s)
            << QStringList{u"■ 满意（3分）"_s,   u"□ 非常满意（4分）"_s, u"□ 基本满意（2分）"_s,
                           u"□ 不满意（1分）"_s, u"■ 在岗（4分）"_s,     u"□ 不在岗（0分）"_s,
                           u"■ 良（3分）"_s,     u"□ 优（4分）"_s,       u"■ 掌握（4分）"_s,
                           u"□ 熟练（3分）"_s,   u"□ 一般掌握（2分）"_s, u"得分：14"_s,
                           u"星级：四级"_s}
            << QStringList{u"不熟练"_s};
        // Once it is the stored rating, 不熟练 is printed and marked after all. The absent entry
        // makes sure that 掌握 is not marked along with it.
        QTest::newRow("the hidden caption stored")
            << sampleRow({u"不满意"_s, u"不在岗"_s, u"一般"_s, u"不熟练"_s}, 3, u"一级"_s)
            << QStringList{u"■ 不熟练（1分）"_s, u"□ 掌握（4分）"_s, u"■ 不在岗（0分）"_s, u"星级：一级"_s}
            << QStringList{u"■ 掌握"_s};
        // The spaces around the caption are ignored for the match. An open square beside 优 would
        // mean that the stored text had not been recognised as that option.
        QTest::newRow("a caption stored with spaces")
            << sampleRow({u"非常满意"_s, u"在岗"_s, u"  优 "_s, u"熟练"_s}, 15, u"四级"_s)
            << QStringList{u"■ 优（4分）"_s, u"■ 非常满意（4分）"_s} << QStringList{u"□ 优"_s};
        // An unknown rating is printed with a filled square of its own, while the options of the
        // scale stay open, so the stored text is not lost on paper.
        QTest::newRow("a text outside the scale")
            << sampleRow({u"很好"_s, u"在岗"_s, u"优"_s, u"掌握"_s}, 12, u"三级"_s)
            << QStringList{u"■ 很好"_s, u"□ 非常满意（4分）"_s} << QStringList{u"■ 非常满意"_s};
        // The empty braces give four empty ratings. No filled square may appear anywhere on the
        // form, and the score is printed as 0 and not left out.
        QTest::newRow("nothing chosen")
            << sampleRow({}, 0, u"一级"_s)
            << QStringList{u"□ 非常满意（4分）"_s, u"□ 在岗（4分）"_s, u"得分：0"_s} << QStringList{u"■"_s};
    }

    void evaluationForm() {
        QFETCH(EvaluationRow, row);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, absent);
        // The data rows all write to this same path, one after another, so each read must follow
        // its own write.
        const QString path = dir_.filePath(u"form.pdf"_s);
        QVERIFY(quorrin::reports::writePdf(path, u"员工评价表"_s, [&row](QPagedPaintDevice& device) {
            quorrin::reports::paintEvaluationForm(device, row);
        }));

        // The page count is checked separately because a form that spilled onto a second page
        // would still contain the expected texts.
        QCOMPARE(quorrin::test::pdfPageCount(path), 1);
        const QString text = squeezed(quorrin::test::pdfText(path));
        // Headings and personal data that have to appear whatever ratings were chosen.
        const QStringList always{u"员工评价表"_s,
                                 u"员工编号：E0042"_s,
                                 u"员工姓名：李小红"_s,
                                 u"所在部门：营业部"_s,
                                 u"评价日期：2024-03-15"_s,
                                 u"顾客评语"_s,
                                 u"出勤"_s,
                                 u"工作业绩"_s,
                                 u"业务技能"_s,
                                 u"服务态度好，业务熟练。"_s,
                                 u"员工签名"_s,
                                 u"主管签名"_s};
        // On failure the full extracted text is printed after the missing string, which shows
        // whether it is absent or just spaced differently.
        for (const QString& expected : always + shown)
            QVERIFY2(text.contains(expected), qPrintable(expected + u"\n"_s + text));
        for (const QString& unexpected : absent)
            QVERIFY2(!text.contains(unexpected), qPrintable(unexpected + u"\n"_s + text));
    }

    void fontsAreEmbedded() {
        const QString path = dir_.filePath(u"fonts.pdf"_s);
        const EvaluationRow row = sampleRow({u"满意"_s, u"在岗"_s, u"良"_s, u"掌握"_s}, 14, u"四级"_s);
        QVERIFY(quorrin::reports::writePdf(path, u"员工评价表"_s, [&row](QPagedPaintDevice& device) {
            quorrin::reports::paintEvaluationForm(device, row);
        }));
        const QStringList fonts = quorrin::test::pdfFonts(path);
        // Also guards the loop below: with an empty font list the loop would check nothing and the
        // test would pass.
        QVERIFY(fonts.join(u'\n').contains(u"CJK"_s));
        // The pattern expects three yes/no columns in a row. The middle one, sub, may be either,
        // because a font may be embedded whole or as a subset.
        for (const QString& font : fonts) {
            // The columns emb and uni read "yes" for an embedded font with a Unicode map.
            QVERIFY2(font.contains(QRegularExpression(u"\\s+yes\\s+(yes|no)\\s+yes\\s"_s)), qPrintable(font));
        }
    }

    // Builds three sections that each take a different path: a painted figure, a table too long
    // for one page, and a table without rows.
    void analysisReportSpansPagesWithItsHeader() {
        quorrin::reports::AnalysisReportContent content;
        content.title = u"部门评价分析：营业部"_s;
        content.period = u"2024年（按月）"_s;
        content.printed = QDate(2025, 1, 6);
        quorrin::reports::ReportSection averages{
            u"每名员工的平均得分"_s, {}, {u"员工编号"_s, u"平均得分"_s}, {}, {0.5, 0.5}};
        // Pads the number to four digits, giving E0001 to E0120. The value is the remainder by 17,
        // so 1 gives 1 and 120 gives 120 - 119 = 1; both expected lines therefore end in 1.
        for (int i = 1; i <= 120; ++i)
            averages.rows.push_back({u"E%1"_s.arg(i, 4, 10, QLatin1Char('0')), QString::number(i % 17)});
        content.sections.push_back(averages);
        // Has a column heading but no rows, which the report is expected to show as （无）.
        content.sections.push_back({u"星级升降（与上年相比）"_s, {}, {u"员工编号"_s}, {}, {1.0}});
        bool figurePainted = false;
        // Put at the front although it is added last, so the figure comes before the tables.
        content.sections.insert(content.sections.begin(),
                                {u"星级分布"_s,
                                 [&figurePainted](QPainter& painter, const QRectF& place) {
                                     // Records that the callback ran and that it received an area
                                     // with a real size; a call with an empty rectangle leaves the
                                     // flag false.
                                     figurePainted = place.width() > 0 && place.height() > 0;
                                     painter.drawText(place, Qt::AlignCenter, u"图形区域"_s);
                                 },
                                 {},
                                 {},
                                 {}});
        const QString path = dir_.filePath(u"report.pdf"_s);
        QVERIFY(quorrin::reports::writePdf(path, content.title, [&content](QPagedPaintDevice& device) {
            quorrin::reports::paintAnalysisReport(device, content);
        }));

        QVERIFY(figurePainted);
        QVERIFY(quorrin::test::pdfPageCount(path) >= 3);
        const QString text = squeezed(quorrin::test::pdfText(path));
        // The first and the last employee are both looked for, so rows lost at the end of the
        // table would be noticed.
        for (const QString& expected :
             {u"部门评价分析：营业部"_s, u"期间：2024年（按月）"_s, u"打印日期：2025-01-06"_s, u"图形区域"_s,
              u"E0001 1"_s, u"E0120 1"_s, u"星级升降（与上年相比）"_s, u"（无）"_s})
            QVERIFY2(text.contains(expected), qPrintable(expected));
        // Each page of the long table starts with its header again.
        const QStringList pages = text.split(u'\f', Qt::SkipEmptyParts);
        // Starts at the second page, where continued tables can occur. Pages without an employee
        // code are skipped because they hold no row of the long table.
        for (qsizetype page = 1; page < pages.size(); ++page)
            if (pages[page].contains(u"E0"_s))
                QVERIFY2(pages[page].contains(u"员工编号 平均得分"_s), qPrintable(pages[page]));
    }

    void deliveredIntoThePrivateFolderAndOpened() {
        quorrin::test::ScriptedMessageBox messages;
        // Stands in for the real launcher until it goes out of scope, so no viewer starts and the
        // requested path can be compared.
        quorrin::test::RecordedDocuments documents;
        const QString path = quorrin::reports::deliverReport(u"测试"_s, paintOneLine, nullptr);

        QVERIFY(!path.isEmpty());
        QCOMPARE(documents.opened(), QStringList{path});
        // A newly made PrivateTempFolder has to name the same folder the report was delivered
        // into.
        QCOMPARE(QFileInfo(path).absolutePath(),
                 QFileInfo(quorrin::app::PrivateTempFolder().path()).absoluteFilePath());
        QVERIFY(path.endsWith(u".pdf"_s));
        const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                QFileDevice::WriteOther | QFileDevice::ExeOther;
        // Qt also reports the rights of the current user as separate flags; the mask drops those.
        // What is left has to be exactly read and write for the owner, with nothing for group or
        // others and no execute right.
        QCOMPARE(QFileInfo(path).permissions() & (ownerOnly | others | QFileDevice::ExeOwner), ownerOnly);
        QVERIFY(squeezed(quorrin::test::pdfText(path)).contains(u"一行文字"_s));
        QVERIFY(messages.shown().empty());
        // The file lies outside dir_, so it is not removed together with the temporary folder.
        QFile::remove(path);
    }

    // The launcher is told to throw an ExportError with this text. Delivery still has to return
    // the path and keep the file, and a single warning has to name both the path and the reason.
    void aFailureToOpenSaysWhereTheFileIs() {
        quorrin::test::ScriptedMessageBox messages;
        quorrin::test::RecordedDocuments documents(u"找不到桌面的文件打开程序（xdg-open）。"_s);
        const QString path = quorrin::reports::deliverReport(u"测试"_s, paintOneLine, nullptr);

        QVERIFY(QFileInfo::exists(path));
        QCOMPARE(messages.shown().size(), std::size_t(1));
        const quorrin::app::Message shown = messages.last();
        QCOMPARE(shown.text,
                 u"报告已保存为“%1”，但无法打开：找不到桌面的文件打开程序（xdg-open）。"_s.arg(path));
        QCOMPARE(shown.icon, quorrin::app::MessageIcon::Warning);
        QFile::remove(path);
    }

private:
    // The smallest painting callback that can be recognised in the extracted text. The painter is
    // local, so it has finished with the device before the callback returns.
    static void paintOneLine(QPagedPaintDevice& device) {
        QPainter painter(&device);
        painter.setFont(QFont(u"Noto Serif CJK SC"_s, 12));
        painter.drawText(QPointF(100, 100), u"一行文字"_s);
    }

    // Deletes the folder and its PDF files when the test object is destroyed.
    QTemporaryDir dir_;
};

// The application object is created first and outlives the test object, since fonts and message
// boxes need it. qExec returns the number of failures, so the exit code is zero only when nothing
// failed.
int main(int argc, char** argv) {
    QApplication application(argc, argv);
    ReportsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ReportsTest.moc"
