// 打印评价表 in the evaluation window: the stored row that the form shows, read back with poppler.

#include "AppFixture.h"
#include "ChildControl.h"
#include "PdfText.h"
#include "RecordedDocuments.h"
#include "evaluations/FrmWorkComment.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using quorrin::evaluations::FrmWorkComment;
using quorrin::test::AppFixture;
using quorrin::test::child;

// Drives FrmWorkComment through its buttons and checks what CmdPrintForm hands over to be opened:
// a one-page PDF when a stored row is shown, or just a message when there is none. Each run gets
// its own AppFixture, made in init() and dropped in cleanup(), so rows and messages do not carry
// over. RecordedDocuments is set up before the print click, and the PDF's text is then compared
// with the row's values.
class WorkCommentPrintTest : public QObject {
    Q_OBJECT

private slots:
    void init() { app_ = std::make_unique<AppFixture>(); }
    void cleanup() { app_.reset(); }

    void printsTheRowShown() {
        app_->db.exec(u"INSERT INTO 员工评价 VALUES ('E0001', '张三', '营业部', '2024-03-05 00:00:00', "
                      u"'非常满意', '在岗', "
                      u"'优', '掌握', '首行', '四级', 16);"
                      u"INSERT INTO 员工评价 VALUES ('E0002', '李四', '信贷部', '2024-04-06 00:00:00', "
                      u"'满意', '不在岗', "
                      u"'良', '不熟练', '第二行', '二级', 7);"_s);
        // A local window is destroyed when the test function returns, before cleanup() drops the
        // fixture and its MDI area.
        FrmWorkComment window;
        window.showIn(app_->mdiArea());
        QTest::mouseClick(child<QPushButton>(&window, "CmdMove"), Qt::LeftButton); // to the second row
        quorrin::test::RecordedDocuments documents;

        QTest::mouseClick(child<QPushButton>(&window, "CmdPrintForm"), Qt::LeftButton);

        QCOMPARE(documents.opened().size(), 1);
        QCOMPARE(quorrin::test::pdfPageCount(documents.opened().front()), 1);
        // Runs of spaces and tabs shrink to one space, so that column padding in the PDF cannot
        // break the searches below. Line breaks stay.
        const QString text = quorrin::test::pdfText(documents.opened().front())
                                 .replace(QRegularExpression(u"[ \\t]+"_s), u" "_s);
        // The values are the second row's, so printing the first row would fail. ■ marks the
        // chosen options, whose points 3 + 0 + 3 + 1 make the stored score of 7.
        for (const QString& expected :
             {u"员工编号：E0002"_s, u"员工姓名：李四"_s, u"所在部门：信贷部"_s, u"评价日期：2024-04-06"_s,
              u"■ 满意（3分）"_s, u"■ 不在岗（0分）"_s, u"■ 良（3分）"_s, u"■ 不熟练（1分）"_s, u"得分：7"_s,
              u"星级：二级"_s, u"第二行"_s})
            QVERIFY2(text.contains(expected), qPrintable(expected + u"\n"_s + text));
        QVERIFY(app_->messages.shown().empty());
        QFile::remove(documents.opened().front());
    }

    void nothingToPrint_data() {
        QTest::addColumn<bool>("adding");
        QTest::newRow("an empty table") << false;
        // 员工评价 is empty in this case too; the difference is that the form is in its adding state.
        QTest::newRow("a new row not yet saved") << true;
    }
    void nothingToPrint() {
        QFETCH(bool, adding);
        app_->db.exec(u"INSERT INTO 员工档案 (员工编号, 员工姓名, 性别, 婚姻状况, 所在部门, 职称) VALUES "
                      u"('E0001', '张三', '男', '未婚', '营业部', '柜员');"_s);
        FrmWorkComment window;
        window.showIn(app_->mdiArea());
        if (adding)
            QTest::mouseClick(child<QPushButton>(&window, "CmdAdd"), Qt::LeftButton);
        quorrin::test::RecordedDocuments documents;

        QTest::mouseClick(child<QPushButton>(&window, "CmdPrintForm"), Qt::LeftButton);

        QVERIFY(documents.opened().isEmpty());
        QCOMPARE(app_->messages.last().text, u"没有可打印的评价。"_s);
    }

private:
    std::unique_ptr<AppFixture> app_;
};

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    WorkCommentPrintTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "WorkCommentPrintTest.moc"
