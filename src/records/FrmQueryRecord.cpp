/*
 * Builds a query window whose tick boxes choose the conditions and whose grid takes the outcome.
 * The constructor makes the controls once; formLoad puts them back to their starting state at each
 * load. A click on the query button has matchingEmployees turn the ticks and inputs into a source,
 * which is opened and handed to result_. Printing goes through the same result_, so it works on
 * what the last query left there.
 */
#include "records/FrmQueryRecord.h"

#include "data/Value.h"
#include "kit/database/Database.h"
#include "kit/services/DateBox.h"
#include "kit/windowkit/DataGrid.h"
#include "kit/windowkit/DataGuard.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <utility>

namespace quorrin::records {

namespace {

// Counted before trimming, so spaces typed around a code or name use up part of the ten
// characters.
constexpr int TextLimit = 10;
// Both pickers start here, so ticking the date condition without touching them asks for the single
// day 5 December 2004.
const QDate InitialDate(2004, 12, 5);

QLineEdit* textBoxAt(const char* objectName, const QRectF& twips, const QAbstractButton& caption,
                     QWidget& parent) {
    auto* box = new QLineEdit(&parent);
    box->setObjectName(QString::fromUtf8(objectName));
    box->setMaxLength(TextLimit);
    app::placeAt(*box, twips);
    app::nameFieldBy(*box, caption);
    return box;
}

// Sets no accessible name, unlike textBoxAt: the caller does it, since one picker is named by its
// tick box and the other by a label.
QDateEdit* datePickerAt(const char* objectName, const QRectF& twips, QWidget& parent) {
    auto* picker = new app::DateBox(&parent);
    picker->setObjectName(QString::fromUtf8(objectName));
    app::placeAt(*picker, twips);
    return picker;
}

} // namespace

// result_ is built on *grid_, so grid_ must stay declared before it in the class: members are
// initialised in declaration order.
FrmQueryRecord::FrmQueryRecord()
    : ChildWindow(QStringLiteral("查询员工信息"), {6255, 4920}, app::Border::Fixed, app::ControlBox::Shown),
      grid_(new app::DataGrid(QStringLiteral("员工信息查询结果"), this)), result_(*grid_) {
    setObjectName(QStringLiteral("FrmQueryRecord"));
    unloadOnEscape();
    // Each tick box is made before its text box, which takes its name from it.
    byCode_ = app::checkBoxAt("ChkCode", QStringLiteral("按编号查询："), {120, 165, 1380, 255}, *this);
    code_ = textBoxAt("TxtCode", {1500, 120, 1455, 300}, *byCode_, *this);
    byName_ = app::checkBoxAt("ChkName", QStringLiteral("按姓名查询："), {3195, 165, 1380, 255}, *this);
    name_ = textBoxAt("TxtName", {4575, 120, 1455, 300}, *byName_, *this);

    byDate_ = app::checkBoxAt("ChKDate", QStringLiteral("进公司日期："), {120, 645, 1380, 255}, *this);
    fromDate_ = datePickerAt("DTPFromDate", {1500, 600, 1815, 300}, *this);
    app::nameFieldBy(*fromDate_, *byDate_);
    toDate_ = datePickerAt("DTPToDate", {3720, 600, 1815, 300}, *this);
    app::labelAt("LblTO", QStringLiteral("到"), {3450, 645}, *this)->setBuddy(toDate_);

    app::labelAt("LblLable(0)", QStringLiteral("当前查询记录共："), {120, 1170}, *this);
    QLabel* count = app::labelAt("LblCount", QString(), {1620, 1170}, *this);
    QLabel* unit = app::labelAt("LblLable(1)", QStringLiteral("条"), {2280, 1170}, *this);
    result_.countIn(*count, *unit);

    QPushButton* print =
        app::commandButtonAt("cmdExcel", QStringLiteral("打印(&P)"), {2880, 1080, 975, 375}, *this);
    QPushButton* query =
        app::commandButtonAt("CmdQuery", QStringLiteral("查询(&Q)"), {3960, 1080, 1035, 375}, *this);
    QPushButton* back =
        app::commandButtonAt("CmdRetrun", QStringLiteral("返回(&R)"), {5100, 1080, 1035, 375}, *this);
    app::setDefaultButton(*this, *query);

    grid_->setObjectName(QStringLiteral("VSDataRecord"));
    app::placeAt(*grid_, {120, 1575, 6015, 3225});
    // The grid was created in the initialiser list, ahead of the other controls, and Qt's default
    // Tab order follows creation.
    app::placeLastInTabOrder(*grid_);

    connect(query, &QPushButton::clicked, this, &FrmQueryRecord::CmdQuery_Click);
    connect(print, &QPushButton::clicked, this, [this] { result_.print(); });
    connect(back, &QPushButton::clicked, this, &FrmQueryRecord::unloadWindow);
}

void FrmQueryRecord::formLoad() {
    const QSize main = mainWindowSizeTwips();
    // In twips: a main window of 12000 by 9000 puts this one at 3000, 450.
    placeInMainWindow({main.width() / 4.0, main.height() / 20.0});
    // Each opening starts as the first: nothing ticked, no text, the pickers on their first date and no
    // result.
    for (QCheckBox* box : {byCode_, byName_, byDate_})
        box->setChecked(false);
    code_->clear();
    name_->clear();
    fromDate_->setDate(InitialDate);
    toDate_->setDate(InitialDate);
    result_.clear();
}

void FrmQueryRecord::CmdQuery_Click() {
    app::guardData([this] {
        const bool conditionTicked = byCode_->isChecked() || byName_->isChecked() || byDate_->isChecked();
        result_.show(app::OpenRecordset(matchingEmployees()));
        // Only after matchingEmployees has read the boxes. Any tick, even the date alone, empties
        // both; the ticks and dates stay. If opening throws, the typed text is kept.
        if (conditionTicked) {
            code_->clear();
            name_->clear();
        }
    });
}

// A ticked code or name with a blank box still adds its condition, comparing with an empty string;
// with no tick the source is the whole table.
data::Source FrmQueryRecord::matchingEmployees() const {
    data::Source source = data::Source::table(QStringLiteral("员工档案"));
    if (byCode_->isChecked())
        source.where(data::Condition::equal(QStringLiteral("员工编号"), code_->text().trimmed()));
    if (byName_->isChecked())
        source.where(data::Condition::equal(QStringLiteral("员工姓名"), name_->text().trimmed()));
    if (byDate_->isChecked()) {
        QDate first = fromDate_->date();
        QDate last = toDate_->date();
        // Swaps the local copies only, so the pickers keep what was chosen. From 9 to 5 December
        // becomes 5 December 00:00 to 9 December 23:59:59.999.
        if (first > last) // the user means the days between them either way
            std::swap(first, last);
        // Whole days: a date stored with a time of day belongs to its day.
        source.where(data::Condition::between(QStringLiteral("进入公司时间"),
                                              data::Value::fromDateTime(first, QTime(0, 0)),
                                              data::Value::fromDateTime(last, QTime(23, 59, 59, 999))));
    }
    return source;
}

} // namespace quorrin::records
