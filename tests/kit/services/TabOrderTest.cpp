// Tab follows a window's fields as its layout places them, key by key.
#include "kit/services/TabOrder.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

using namespace Qt::StringLiterals;
using quorrin::app::GridReading;
using quorrin::app::setTabOrderFromLayout;
using quorrin::app::tabOrderOf;

// Checks the order in which Tab visits a window's fields, first as the list tabOrderOf() returns,
// then with real key presses after setTabOrderFromLayout(). Both tests build their window with
// makeWindow(), where widgets are created in another order than the layout shows, so creation
// order cannot pass for the right answer. Widgets are told apart by object name alone, and
// cleanup() drops the window after each run.
Q_DECLARE_METATYPE(quorrin::app::GridReading)

namespace {

// A page of captioned fields in two columns, made in an order of its own: the right column first, a
// field across both columns in the middle, and a group of options at the bottom.
class SamplePage : public QWidget {
public:
    SamplePage() {
        auto* grid = new QGridLayout(this);
        // The column is the caption's; the edit goes one further right, and the span counts the
        // edit's columns only. R1 at column 2 has its edit in column 3, and Across with span 3
        // fills columns 1 to 3.
        const auto field = [&](const char* name, int row, int column, int span = 1) {
            auto* edit = new QLineEdit(this);
            edit->setObjectName(QString::fromLatin1(name));
            auto* label = new QLabel(QString::fromLatin1(name) + u"："_s, this);
            label->setBuddy(edit);
            grid->addWidget(label, row, column);
            grid->addWidget(edit, row, column + 1, 1, span);
        };
        field("R1", 0, 2);
        field("R2", 1, 2);
        field("L1", 0, 0);
        field("L2", 1, 0);
        field("Across", 2, 0, 3);
        field("L3", 3, 0);
        field("R3", 3, 2);
        auto* options = new QGroupBox(this);
        auto* optionsLayout = new QHBoxLayout(options);
        for (const char* name : {"O1", "O2"}) {
            auto* option = new QRadioButton(QString::fromLatin1(name), options);
            option->setObjectName(QString::fromLatin1(name));
            optionsLayout->addWidget(option);
        }
        grid->addWidget(options, 4, 0, 1, 4);
    }
};

// Keeps the order but drops widgets without a name, such as the captions, so a comparison covers
// named widgets only.
QStringList namesOf(const QList<QWidget*>& widgets) {
    QStringList names;
    for (const QWidget* widget : widgets)
        if (!widget->objectName().isEmpty())
            names << widget->objectName();
    return names;
}

} // namespace

class TabOrderTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> window_;

    // A window with two pages of that design and a row of buttons made before the pages.
    void makeWindow() {
        window_ = std::make_unique<QWidget>();
        auto* save = new QPushButton(u"保存(&S)"_s, window_.get());
        save->setObjectName(u"Save"_s);
        auto* back = new QPushButton(u"返回(&R)"_s, window_.get());
        back->setObjectName(u"Back"_s);
        auto* pages = new QTabWidget(window_.get());
        // The tab bar takes the keyboard focus for its QTabWidget, so it carries the name the
        // tests expect.
        pages->tabBar()->setObjectName(u"Pages"_s);
        auto* first = new SamplePage;
        auto* second = new SamplePage;
        // Both pages start with the same names. The prefix turns the second R1 into 2.R1, so
        // named() finds the first page's field; empty names stay empty for namesOf() to skip.
        for (QWidget* field : second->findChildren<QWidget*>())
            field->setObjectName(field->objectName().isEmpty() ? QString() : u"2."_s + field->objectName());
        pages->addTab(first, u"基本信息"_s);
        pages->addTab(second, u"工作信息"_s);
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(save);
        buttons->addWidget(back);
        auto* layout = new QVBoxLayout(window_.get());
        layout->addWidget(pages);
        layout->addLayout(buttons);
    }

    // Gives null for an unknown name, and the callers use the result unchecked.
    QWidget* named(const QString& name) const { return window_->findChild<QWidget*>(name); }

private slots:
    void cleanup() { window_.reset(); }

    void orderFollowsTheLayout_data() {
        QTest::addColumn<GridReading>("reading");
        QTest::addColumn<QStringList>("firstPage");
        // Across closes the block of rows 0 and 1, so L3 comes after R2 even when reading by
        // columns.
        QTest::newRow("by columns") << GridReading::ByColumns
                                    << QStringList{u"L1"_s, u"L2"_s, u"R1"_s, u"R2"_s, u"Across"_s,
                                                   u"L3"_s, u"R3"_s, u"O1"_s, u"O2"_s};
        QTest::newRow("by rows") << GridReading::ByRows
                                 << QStringList{u"L1"_s, u"R1"_s, u"L2"_s, u"R2"_s, u"Across"_s,
                                                u"L3"_s, u"R3"_s, u"O1"_s, u"O2"_s};
    }
    void orderFollowsTheLayout() {
        QFETCH(GridReading, reading);
        QFETCH(QStringList, firstPage);
        makeWindow();
        QStringList secondPage;
        for (const QString& name : firstPage)
            secondPage << u"2."_s + name;
        // The second page is expected too, although its tab is not the current one: 1 + 9 + 9 + 2
        // names.
        const QStringList expected =
            QStringList{u"Pages"_s} + firstPage + secondPage + QStringList{u"Save"_s, u"Back"_s};
        QCOMPARE(namesOf(tabOrderOf(*window_, reading)), expected);
    }

    // Key by key: down the left column, then the right one, across, on to the buttons; the hidden page
    // and a disabled field are passed over.
    void tabWalksThePageThenTheButtons() {
        makeWindow();
        setTabOrderFromLayout(*window_);
        named(u"R2"_s)->setEnabled(false);
        window_->show();
        QApplication::setActiveWindow(window_.get());
        // Without an active window focusWidget() can be null, and the key clicks below need a
        // widget.
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        named(u"L1"_s)->setFocus();

        QStringList walked{QApplication::focusWidget()->objectName()};
        // Nine presses from L1 give ten names, the last showing the wrap from Back to Pages. O2 is
        // missing because exclusive radio buttons form a single Tab stop.
        for (int key = 0; key < 9; ++key) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            walked << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(walked, (QStringList{u"L1"_s, u"L2"_s, u"R1"_s, u"Across"_s, u"L3"_s, u"R3"_s, u"O1"_s,
                                      u"Save"_s, u"Back"_s, u"Pages"_s}));

        // Going backwards must also pass over the hidden second page, and enters the group at O1,
        // the option focused before.
        named(u"Save"_s)->setFocus();
        QTest::keyClick(named(u"Save"_s), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget()->objectName(), u"O1"_s);
    }
};

QTEST_MAIN(TabOrderTest)
#include "TabOrderTest.moc"
