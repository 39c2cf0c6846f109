#include "evaluations/FrmQueryComment.h"

#include "data/Source.h"
#include "data/TextColumn.h"
#include "kit/database/Database.h"
#include "kit/windowkit/DataGrid.h"
#include "kit/windowkit/DataGuard.h"
#include "kit/windowkit/TextListModel.h"
#include "kit/windowkit/TypedTextCombo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

namespace quorrin::evaluations {

namespace {

const QString& evaluations() {
    static const QString table = QStringLiteral("员工评价");
    return table;
}
const QString& codeColumn() {
    static const QString column = QStringLiteral("员工编号");
    return column;
}
constexpr int NameOrdinal = 1;

data::Source evaluationsOf(const QString& code) {
    return data::Source::table(evaluations()).where(data::Condition::equal(codeColumn(), code));
}

// Closes the recordset if it is open and opens it again on DbConn, so that each use sees the table
// as it is now, and a recordset that a backup closed works again.
void reopen(data::Recordset& recordset, const data::Source& source, data::LockType lockType) {
    if (recordset.state() == data::ObjectState::Open)
        recordset.close();
    app::openOnDbConn(recordset, source, lockType);
}

} // namespace

FrmQueryComment::FrmQueryComment()
    : ChildWindow(QStringLiteral("查询工作评价"), {7200, 5625}, app::Border::Fixed, app::ControlBox::Shown),
      grid_(new app::DataGrid(QStringLiteral("员工评价查询结果"), this)), allRowsReader_(this),
      result_(*grid_) {
    setObjectName(QStringLiteral("FrmQueryComment"));
    unloadOnEscape();
    auto* conditions = new QFrame(this);
    conditions->setObjectName(QStringLiteral("PicFrame(1)"));
    conditions->setFrameShape(QFrame::StyledPanel);
    conditions->setAccessibleName(QStringLiteral("查询条件"));
    app::placeAt(*conditions, {120, 120, 6975, 735});

    byCode_ = app::checkBoxAt("ChkCode", QStringLiteral("按员工编号："), {120, 188, 1575, 255}, *conditions);
    code_ = new QComboBox(conditions);
    code_->setObjectName(QStringLiteral("CmbCode"));
    app::makeTypedTextCombo(*code_); // the code searched for is the one typed
    app::placeAt(*code_, {1560, 150, 1695, 330});
    app::nameFieldBy(*code_, *byCode_);

    QCheckBox* byName =
        app::checkBoxAt("ChkName", QStringLiteral("员工姓名："), {3720, 188, 1215, 255}, *conditions);
    name_ = new QLineEdit(conditions);
    name_->setObjectName(QStringLiteral("TxtName"));
    name_->setEnabled(false); // shows the looked-up name only
    app::placeAt(*name_, {5040, 150, 1695, 330});
    app::nameFieldBy(*name_, *byName);

    app::labelAt("LblLable(3)", QStringLiteral("当前查询记录共："), {120, 1050}, *this);
    QLabel* count = app::labelAt("LblCount", QString(), {1800, 1050}, *this);
    QLabel* unit = app::labelAt("LblLable(2)", QStringLiteral("条"), {2160, 1050}, *this);
    result_.countIn(*count, *unit);

    QPushButton* print =
        app::commandButtonAt("cmdExcel", QStringLiteral("打印(&P)"), {3120, 960, 1335, 375}, *this);
    QPushButton* query =
        app::commandButtonAt("CmdQuery", QStringLiteral("查询(&Q)"), {4560, 960, 1215, 375}, *this);
    QPushButton* close =
        app::commandButtonAt("CmdClose", QStringLiteral("关闭(&C)"), {5880, 960, 1215, 375}, *this);
    app::setDefaultButton(*this, *query);

    grid_->setObjectName(QStringLiteral("VSDataComment"));
    app::placeAt(*grid_, {120, 1560, 6975, 3735});
    app::placeLastInTabOrder(*grid_);

    connect(&allRowsReader_, &app::KeysetReader::ready, this, &FrmQueryComment::showAllRows);
    connect(&allRowsReader_, &app::KeysetReader::failed, this,
            [](const data::DbError& error) { app::reportDataError(error); });
    connect(code_, &QComboBox::editTextChanged, this, &FrmQueryComment::CmbCode_Change);
    connect(query, &QPushButton::clicked, this, &FrmQueryComment::CmdQuery_Click);
    connect(print, &QPushButton::clicked, this, [this] { result_.print(); });
    connect(close, &QPushButton::clicked, this, &FrmQueryComment::unloadWindow);
}

void FrmQueryComment::formLoad() {
    const QSize main = mainWindowSizeTwips();
    placeInMainWindow({main.width() / 5.0, 0});
    // Each opening starts as the first: nothing ticked, no code, no name, no result.
    for (QCheckBox* box : findChildren<QCheckBox*>())
        box->setChecked(false);
    name_->clear();
    result_.clear();
    app::guardData([this] { fillCodeList(); });
}

void FrmQueryComment::formUnload() {
    allRowsReader_.discard(); // what it reads would show in a window that is gone
}

// One entry per evaluation, in the table's order: a code occurs as often as it was evaluated. The code
// box stays empty, and no lookup runs for it. The list is read in one statement, and only when a commit
// (of this program or another) has changed the file since the last reading.
void FrmQueryComment::fillCodeList() {
    const QSignalBlocker quiet(code_);
    code_->setEditText(QString());
    std::optional<app::FileChangeWatch::Version> version;
    try {
        version = codeListWatch_.version(); // before the reading: a commit during it shows next time
    } catch (const data::DbError&) {
        // Unknown: the list is read; a failing reading reports itself.
    }
    if (!version || version != codeListVersion_) {
        codeListVersion_.reset();
        try {
            app::setComboList(*code_, data::readTextColumn(*app::DbConn(), evaluations(), codeColumn()));
        } catch (const data::DbError&) {
            app::setComboList(*code_, {}); // nothing offered that the file may no longer hold
            throw;
        }
        codeListVersion_ = version;
    }
    code_->setCurrentIndex(-1);
    code_->setEditText(QString());
}

void FrmQueryComment::CmbCode_Change(const QString& code) {
    name_->clear(); // no evaluation has the code: no name
    // The lookup runs at every key typed: a message each time would stop the typing. On a data error
    // the name stays empty, and the query, which the user asks for, reports the error.
    app::guardData(
        [&] {
            reopen(nameLookupRs_, evaluationsOf(code), data::LockType::Optimistic);
            if (!nameLookupRs_.eof())
                name_->setText(nameLookupRs_.value(NameOrdinal).toText());
        },
        app::ignoreDbError);
}

void FrmQueryComment::CmdQuery_Click() {
    if (!byCode_->isChecked()) {
        allRowsReader_.start(data::Source::table(evaluations()));
        return;
    }
    allRowsReader_.discard(); // the last query asked for is the one shown
    app::guardData([this] {
        reopen(byCodeRs_, evaluationsOf(code_->currentText().trimmed()), data::LockType::Optimistic);
        showResult(byCodeRs_);
    });
}

void FrmQueryComment::showAllRows(const data::Source& source, std::vector<std::int64_t>& keys) {
    app::guardData([&] {
        if (allRowsRs_.state() == data::ObjectState::Open)
            allRowsRs_.close();
        allRowsRs_.openKeyset(source, app::DbConn(), std::move(keys), data::LockType::Optimistic);
        showResult(allRowsRs_);
    });
}

void FrmQueryComment::showResult(data::Recordset& result) {
    result_.show(result);
    code_->setCurrentIndex(-1);
    code_->setEditText(QString());
    name_->clear();
}

} // namespace quorrin::evaluations
