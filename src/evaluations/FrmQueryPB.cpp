/*
 * Builds a small fixed window that filters the evaluation table by one star level and shows the
 * matching rows in a grid. Opening the window and pressing the query button both run the same
 * handler, which reads the combo's text, opens a recordset and hands it to result_. Printing goes
 * through result_ as well, so it needs no query of its own.
 */
#include "evaluations/FrmQueryPB.h"

#include "data/Source.h"
#include "kit/database/Database.h"
#include "kit/windowkit/DataGrid.h"
#include "kit/windowkit/DataGuard.h"
#include "kit/windowkit/TypedTextCombo.h"
#include "scoring/ScoringModel.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace quorrin::evaluations {

namespace {

QString levelText(std::string_view level) {
    // The length is passed along because a string_view need not end in a null character.
    return QString::fromUtf8(level.data(), qsizetype(level.size()));
}

} // namespace

// result_ is built from *grid_, so grid_ must stay declared before result_ in the class.
FrmQueryPB::FrmQueryPB()
    : ChildWindow(QStringLiteral("员工星级查询"), {6735, 5430}, app::Border::Fixed, app::ControlBox::Shown),
      level_(new QComboBox(this)), grid_(new app::DataGrid(QStringLiteral("星级查询结果"), this)),
      result_(*grid_) {
    setObjectName(QStringLiteral("FrmQueryPB"));
    unloadOnEscape();
    app::labelAt("Label1", QStringLiteral("星级信息:"), {0, 0}, *this)->setBuddy(level_);

    level_->setObjectName(QStringLiteral("comPb"));
    app::makeTypedTextCombo(*level_); // a typed level is searched as typed
    for (std::string_view level : kStarLevels)
        level_->addItem(levelText(level));
    app::placeAt(*level_, {1320, 0, 1455, 300});

    QPushButton* query =
        app::commandButtonAt("CmdQuery", QStringLiteral("查询(&Q)"), {3000, 0, 1215, 375}, *this);
    QPushButton* back =
        app::commandButtonAt("CmdRetrun", QStringLiteral("返回(&R)"), {4320, 0, 1215, 375}, *this);
    // Ends at 5640 + 975 = 6615, inside the window's width of 6735.
    QPushButton* print =
        app::commandButtonAt("cmdExcel", QStringLiteral("打印(&P)"), {5640, 0, 975, 375}, *this);
    app::setDefaultButton(*this, *query);

    grid_->setObjectName(QStringLiteral("DG"));
    app::placeAt(*grid_, {120, 600, 6375, 4695});
    app::placeLastInTabOrder(*grid_);

    connect(query, &QPushButton::clicked, this, &FrmQueryPB::CmdQuery_Click);
    connect(back, &QPushButton::clicked, this, &FrmQueryPB::unloadWindow);
    connect(print, &QPushButton::clicked, this, [this] { result_.print(); });
}

void FrmQueryPB::formLoad() {
    // Each opening starts as the first: the lowest level and its evaluations, or nothing when they cannot
    // be read.
    level_->setCurrentIndex(0);
    level_->setEditText(levelText(kStarLevels[0]));
    // Emptied before the query: if opening the recordset throws, show() is never reached and rows
    // of an earlier opening would remain.
    result_.clear();
    CmdQuery_Click();
    const QSize main = mainWindowSizeTwips();
    placeInMainWindow({main.width() / 4.0, main.height() / 20.0});
}

void FrmQueryPB::CmdQuery_Click() {
    app::guardData([this] {
        // Outer spaces are dropped, so " 一级 " finds the same rows as "一级"; blank text is still
        // queried, as an empty level.
        const QString level = level_->currentText().trimmed();
        result_.show(app::OpenRecordset(data::Source::table(QStringLiteral("员工评价"))
                                            .where(data::Condition::equal(QStringLiteral("星级"), level))));
    });
}

} // namespace quorrin::evaluations
