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

class BrowsingWindow : public ChildWindow {
public:
    BrowsingWindow() : ChildWindow(u"浏览"_s, QSize(6000, 4000), Border::Fixed, ControlBox::Shown) {
        auto* layout = new QVBoxLayout(this);
        auto* combo = new QComboBox(this);
        combo->setEditable(true);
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
            field->setEnabled(false);
            QCOMPARE(textColour(*field, QPalette::Disabled), textColour(*field, QPalette::Active));
        }
        window->button->setEnabled(false);
        QVERIFY(window->button->palette().color(QPalette::Disabled, QPalette::ButtonText) !=
                window->button->palette().color(QPalette::Active, QPalette::ButtonText));
    }
};

QTEST_MAIN(LegibleValuesTest)
#include "LegibleValuesTest.moc"
