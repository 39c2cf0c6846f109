// Qt's own texts and the dates in Chinese, whatever the system's locale (the test runs under C).
#include "kit/services/ChineseTexts.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

class ChineseTextsTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the tests. If the installation fails, Qt Test skips the rest, which would
    // have nothing to check.
    void initTestCase() { QVERIFY(quorrin::app::installChineseTexts()); }

    void aTextBoxContextMenuIsInChinese() {
        QLineEdit edit(u"营业部"_s);
        // The caller owns the menu that Qt creates here.
        std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        QStringList captions;
        for (const QAction* action : menu->actions())
            if (!action->isSeparator())
                captions << action->text();
        // Without this an empty menu would pass the loop below unnoticed.
        QVERIFY2(captions.size() >= 5, qPrintable(captions.join(u", "_s)));
        // One Chinese character is enough, since a caption may also hold a shortcut in Latin
        // letters.
        for (const QString& caption : captions)
            QVERIFY2(caption.contains(QRegularExpression(u"[\\x{4e00}-\\x{9fff}]"_s)), qPrintable(caption));
    }

    void standardButtonsAreInChinese() {
        QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        QCOMPARE(box.button(QDialogButtonBox::Cancel)->text().remove(u'&'), u"取消"_s);
    }

    void datesAndTheCalendarAreInChinese() {
        // A default-constructed QLocale is the application's default, which the installation must
        // have changed. Day 1 is Monday.
        QCOMPARE(QLocale().monthName(3), u"三月"_s);
        QCOMPARE(QLocale().dayName(1, QLocale::ShortFormat), u"周一"_s);
        QCalendarWidget calendar;
        QCOMPARE(calendar.locale().language(), QLocale::Chinese);
    }
};

QTEST_MAIN(ChineseTextsTest)
#include "ChineseTextsTest.moc"
