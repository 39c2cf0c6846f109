// Values in disabled fields keep the normal text colour; disabled buttons still look disabled.
#include "kit/services/ChildWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace quorrin::app;

namespace {

// One window with a field of each kind under test and one button. The members are public so that a
// test can reach the widgets after showIn has run.
class BrowsingWindow : public ChildWindow {
public:
    // The size is in twips: at 96 DPI, 15 to a pixel, it comes to 400 by 267 pixels.
    BrowsingWindow() : ChildWindow(u"浏览"_s, QSize(6000, 4000), Border::Fixed, ControlBox::Shown) {
        auto* layout = new QVBoxLayout(this);
        auto* combo = new QComboBox(this);
        combo->setEditable(true);
        // The line edit must stay first: the tooltip test takes constFirst() and casts it to
        // QLineEdit.
        fields = {new QLineEdit(u"北京市海淀区"_s, this), combo, new QDateEdit(QDate(1990, 5, 1), this),
                  new QPlainTextEdit(u"备注"_s, this)};
        button = new QPushButton(u"保存(&S)"_s, this);
        for (QWidget* field : fields)
            layout->addWidget(field);
        layout->addWidget(button);
    }
    QList<QWidget*> fields;
    QPushButton* button;
};

// Reads the colour stored for the given group, whatever state the widget is in now.
QColor textColour(const QWidget& widget, QPalette::ColorGroup group) {
    return widget.palette().color(group, QPalette::Text);
}

} // namespace

class LegibleValuesTest : public QObject {
    Q_OBJECT

private slots:
    void disabledFieldsKeepTheirTextColour() {
        QMdiArea area;
        area.show();
        auto* window = new BrowsingWindow;
        window->showIn(area);
        for (QWidget* field : window->fields) {
            // Disabling after showIn checks that the colour also holds for a field locked while
            // its window is open.
            field->setEnabled(false);
            QCOMPARE(textColour(*field, QPalette::Disabled), textColour(*field, QPalette::Active));
        }
        window->button->setEnabled(false);
        // The button is the counterpart: a rule that evened out the palette for the whole window
        // would pass the loop above and fail here.
        QVERIFY(window->button->palette().color(QPalette::Disabled, QPalette::ButtonText) !=
                window->button->palette().color(QPalette::Active, QPalette::ButtonText));
    }

    void aCutTextIsShownWholeAsTheTooltip() {
        QMdiArea area;
        area.show();
        auto* window = new BrowsingWindow;
        auto* address = qobject_cast<QLineEdit*>(window->fields.constFirst());
        auto* password = new QLineEdit(window);
        password->setEchoMode(QLineEdit::Password);
        auto* ownTip = new QLineEdit(window);
        ownTip->setToolTip(u"用户名称字符长度不能超过15"_s);
        // At 120 pixels the 28-character address is cut, while the two characters of 北京 fit.
        for (QLineEdit* edit : {address, password, ownTip})
            edit->setFixedWidth(120);
        window->showIn(area);
        const QString longAddress = u"北京市海淀区中关村南大街甲十八号院北京国际大厦A座十五层"_s;
        address->setEnabled(false);
        address->setText(longAddress);
        QCOMPARE(address->toolTip(), longAddress);
        // A text that fits again must take the tooltip away, or the old address would stay behind.
        address->setText(u"北京"_s);
        QCOMPARE(address->toolTip(), QString());
        password->setText(longAddress);
        // A tooltip here would show the password in plain text.
        QCOMPARE(password->toolTip(), QString());
        ownTip->setText(longAddress);
        // A tooltip the window set itself wins over the cut text.
        QCOMPARE(ownTip->toolTip(), u"用户名称字符长度不能超过15"_s);
    }
};

QTEST_MAIN(LegibleValuesTest)
#include "LegibleValuesTest.moc"
