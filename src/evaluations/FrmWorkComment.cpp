#include "evaluations/FrmWorkComment.h"

#include "data/DbError.h"
#include "data/Source.h"
#include "data/Value.h"
#include "evaluations/RatingFrames.h"
#include "kit/database/Database.h"
#include "kit/services/DateBox.h"
#include "kit/services/MessageBox.h"
#include "kit/windowkit/DataGuard.h"
#include "kit/windowkit/ListCombo.h"
#include "kit/windowkit/QueryWindowParts.h"
#include "kit/windowkit/RecordButtonRow.h"
#include "kit/windowkit/RecordCommands.h"
#include "kit/windowkit/TypedTextCombo.h"
#include "reports/EvaluationForm.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <array>
#include <string>

using namespace Qt::StringLiterals;

namespace quorrin::evaluations {

namespace {

// Ordinals of 员工评价; the ratings are at ScoringModel::holderColumnOrdinal.
namespace Column {
constexpr int Code = 0;
constexpr int Name = 1;
constexpr int Department = 2;
constexpr int Date = 3;
constexpr int Remarks = 8;
constexpr int StarLevel = 9;
constexpr int Score = 10;
} // namespace Column

// Ordinals of 员工档案 that the employee lookup reads.
namespace EmployeeColumn {
constexpr int Name = 1;
constexpr int Department = 16;
} // namespace EmployeeColumn

constexpr QSize ClientSizeTwips(7215, 5460);
constexpr double TopTwips = 200.0;
constexpr int Margin = 6; // pixels around the controls

// Moves to the row with this bookmark; false when the recordset does not hold it.
bool standsOn(data::Recordset& recordset, std::int64_t bookmark) {
    try {
        recordset.setBookmark(bookmark);
        return true;
    } catch (const data::DbError& error) {
        if (error.number() != data::ErrorNumber::InvalidBookmark)
            throw;
        return false;
    }
}

QLabel* makeLabel(QWidget* parent, int index, const QString& caption, QWidget* buddy) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(u"LblLable(%1)"_s.arg(index));
    label->setBuddy(buddy);
    return label;
}

QDateTime todayWithoutTime() {
    return QDateTime(QDate::currentDate(), QTime(0, 0), Qt::UTC);
}

} // namespace

FrmWorkComment::FrmWorkComment()
    : ChildWindow(u"员工评价"_s, ClientSizeTwips, app::Border::Fixed, app::ControlBox::Hidden) {
    setObjectName(u"FrmWorkComment"_s);
    buildControls();
    setTabOrderOfControls();

    connect(CmbCode, &QComboBox::editTextChanged, this, &FrmWorkComment::lookUpEmployee);
    connect(buttons_->addButton(), &QPushButton::clicked, this, &FrmWorkComment::addRecord);
    connect(buttons_->editButton(), &QPushButton::clicked, this, &FrmWorkComment::editRecord);
    connect(buttons_->deleteButton(), &QPushButton::clicked, this, &FrmWorkComment::deleteRecord);
    connect(buttons_->moveButton(), &QPushButton::clicked, this, &FrmWorkComment::moveRecord);
    connect(buttons_->saveButton(), &QPushButton::clicked, this, &FrmWorkComment::saveRecord);
    connect(buttons_->returnButton(), &QPushButton::clicked, this, &FrmWorkComment::unloadWindow);
    connect(CmdPrintForm, &QPushButton::clicked, this, &FrmWorkComment::printForm);
    // Enter that no control takes saves while adding or editing, the only time 保存 is shown; Enter on
    // a suggestion of the code picks it and goes no further.
    app::setDefaultButton(*this, *buttons_->saveButton());

    DisableFields();
}

FrmWorkComment::~FrmWorkComment() {
    // The recordsets go before the child widgets; no lookup may run while those are deleted.
    CmbCode->disconnect(this);
}

void FrmWorkComment::buildControls() {
    PicFrame = new QWidget(this);
    PicFrame->setObjectName(u"PicFrame"_s);
    PicFrame->setAccessibleName(u"评价记录"_s);

    CmbCode = new QComboBox(PicFrame);
    CmbCode->setObjectName(u"CmbCode"_s);
    app::makeTypedTextCombo(*CmbCode); // the evaluation is filed under the code as typed

    TxtName = new QLineEdit(PicFrame);
    TxtName->setObjectName(u"TxtName"_s);
    TxtName->setEnabled(false);
    TxtBranch = new QLineEdit(PicFrame);
    TxtBranch->setObjectName(u"TxtBranch"_s);
    TxtBranch->setEnabled(false);

    DTPDate = new app::DateBox(PicFrame);
    DTPDate->setObjectName(u"DTPDate"_s);
    // Stored dates are wall-clock values kept in UTC; the picker must not shift them to local time. It
    // keeps a stored time of day while the user changes the date.
    DTPDate->setTimeSpec(Qt::UTC);
    DTPDate->setDateTime(todayWithoutTime());

    ratings_ = std::make_unique<RatingFrames>(PicFrame);

    TxtBeiZhu = new app::MultiLineTextBox(PicFrame);
    TxtBeiZhu->setObjectName(u"TxtBeiZhu"_s);
    TxtBeiZhu->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TxtBeiZhu->setTabChangesFocus(true);

    auto* grid = new QGridLayout(PicFrame);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(makeLabel(PicFrame, 0, u"员工编号："_s, CmbCode), 0, 0);
    grid->addWidget(CmbCode, 0, 1);
    grid->addWidget(makeLabel(PicFrame, 1, u"员工姓名："_s, TxtName), 0, 2);
    grid->addWidget(TxtName, 0, 3);
    grid->addWidget(makeLabel(PicFrame, 2, u"所在部门："_s, TxtBranch), 1, 0);
    grid->addWidget(TxtBranch, 1, 1);
    grid->addWidget(makeLabel(PicFrame, 3, u"评价日期："_s, DTPDate), 1, 2);
    grid->addWidget(DTPDate, 1, 3);
    for (int group = 0; group < kGroupCount; ++group) {
        const int row = 2 + group / 2;
        const int column = 2 * (group % 2);
        QGroupBox* frame = ratings_->frame(group);
        const std::string_view rating = ScoringModel::ratingName(group);
        const QString caption = QString::fromUtf8(rating.data(), qsizetype(rating.size())) + u"："_s;
        grid->addWidget(makeLabel(PicFrame, 4 + group, caption, frame), row, column);
        grid->addWidget(ratings_->holder(group), row, column + 1);
        grid->addWidget(frame, row, column + 1);
    }
    grid->addWidget(makeLabel(PicFrame, 8, u"其它备注："_s, TxtBeiZhu), 4, 0, Qt::AlignTop);
    grid->addWidget(TxtBeiZhu, 4, 1, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(4, 1);

    buttons_ = new app::RecordButtonRow(this);
    CmdPrintForm = new QPushButton(u"打印评价表(&P)"_s, this);
    CmdPrintForm->setObjectName(u"CmdPrintForm"_s);
    CmdPrintForm->setAutoDefault(false);

    auto* commands = new QHBoxLayout;
    commands->addWidget(buttons_, 1);
    commands->addWidget(CmdPrintForm);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Margin, Margin, Margin, Margin);
    layout->addWidget(PicFrame, 1);
    layout->addLayout(commands);
}

void FrmWorkComment::setTabOrderOfControls() {
    QList<QWidget*> order{CmbCode, TxtName, TxtBranch, DTPDate};
    for (int group = 0; group < kGroupCount; ++group)
        order << ratings_->holder(group);
    order << TxtBeiZhu << buttons_->addButton() << buttons_->editButton() << buttons_->deleteButton()
          << buttons_->moveButton() << buttons_->returnButton() << buttons_->saveButton();
    for (int index = 0; index < kOptionCount; ++index)
        order << ratings_->option(index);
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

// ---- Loading -------------------------------------------------------------------------------------

void FrmWorkComment::formLoad() {
    placeInMainWindow(QPointF(mainWindowSizeTwips().width() / 5.0, TopTwips));
    enterBrowsing();
    ratings_->model().reset(); // the choices of an earlier opening are not carried into this one
    app::guardData(
        [this] {
            openCommentRs();
            showFirstOrBlank();
        },
        [this](const data::DbError& error) {
            ClearRecord();
            app::reportDataError(error);
        });
}

void FrmWorkComment::showChosenRecord(std::int64_t bookmark) {
    app::guardData([&] {
        const bool editing = state_ != EntryState::Browsing;
        if (!editing) {
            ensureCommentRsOpen();
            // The cursor holds the rows there were when it opened, as it first read them: a row added
            // since is there after a reopen, and one deleted since is gone from it then.
            if (!standsOn(CommentRs, bookmark) || !CommentRs.resyncCurrent())
                openCommentRs();
        }
        app::RecordCommands::showChosenRecord(CommentRs, bookmark, editing, [this] { ShowRecord(); });
    });
}

void FrmWorkComment::openCommentRs() {
    CommentRs.close();
    app::openOnDbConn(CommentRs, data::Source::table(u"员工评价"_s), data::LockType::Optimistic);
}

// A backup closes CommentRs; whatever needs it next opens it again.
void FrmWorkComment::ensureCommentRsOpen() {
    if (CommentRs.state() == data::ObjectState::Closed)
        openCommentRs();
}

void FrmWorkComment::showFirstOrBlank() {
    if (CommentRs.recordCount() <= 0) {
        ClearRecord();
        return;
    }
    CommentRs.moveFirst();
    ShowRecord();
}

// Whether CommentRs stands on the row the form shows. After a backup closed it, it is opened again and
// put back on that row, when the row is still there.
bool FrmWorkComment::standOnShownRow() {
    ensureCommentRsOpen();
    if (!shownRow_)
        return false;
    if (CommentRs.currentIndex() >= 0 && CommentRs.bookmark() == *shownRow_)
        return true;
    try {
        CommentRs.setBookmark(*shownRow_);
    } catch (const data::DbError& error) {
        if (error.number() != data::ErrorNumber::InvalidBookmark)
            throw;
        return false;
    }
    return true;
}

// The browsing commands act on the row the form shows, or on an empty table with a blank form. When
// neither holds any more, the form shows the first row (or turns blank) instead, and the command stops
// there, so that nothing is changed that the user has not seen.
bool FrmWorkComment::browseOnShownRow() {
    if (standOnShownRow() || (!shownRow_ && CommentRs.recordCount() == 0))
        return true;
    showFirstOrBlank();
    return false;
}

// ---- The record routines -------------------------------------------------------------------------

// The window's own setting of the code does not run the employee lookup: the name and department
// shown with a stored row are the row's own, and a blank code has no employee.
void FrmWorkComment::setCodeText(const QString& code) {
    const QSignalBlocker ownChange(CmbCode);
    CmbCode->setEditText(code);
}

void FrmWorkComment::ShowRecord() {
    shownRow_ = CommentRs.bookmark();
    setCodeText(CommentRs.value(Column::Code).toText());
    TxtName->setText(CommentRs.value(Column::Name).toText());
    TxtBranch->setText(CommentRs.value(Column::Department).toText());
    DTPDate->setDateTime(CommentRs.value(Column::Date).toDateTime());
    std::array<std::string, kGroupCount> storedRatings;
    for (int group = 0; group < kGroupCount; ++group)
        storedRatings[group] =
            CommentRs.value(ScoringModel::holderColumnOrdinal(group)).toText().toStdString();
    ratings_->model().showStoredRatings(storedRatings);
    TxtBeiZhu->setText(CommentRs.value(Column::Remarks).toText());
}

void FrmWorkComment::ClearRecord() {
    setCodeText(QString());
    TxtName->clear();
    TxtBranch->clear();
    DTPDate->setDateTime(todayWithoutTime());
    ratings_->model().clearHolders(); // the option selections stay for the next evaluation
    TxtBeiZhu->clear();
    shownRow_.reset();
}

void FrmWorkComment::WriteRecord() {
    const StoredRatings ratings = ratings_->model().ratingsToStore();
    CommentRs.setValue(Column::Code, CmbCode->currentText());
    CommentRs.setValue(Column::Name, TxtName->text());
    CommentRs.setValue(Column::Department, TxtBranch->text());
    CommentRs.setValue(Column::Date, data::Value::fromDateTime(DTPDate->dateTime()));
    for (int group = 0; group < kGroupCount; ++group)
        CommentRs.setValue(ScoringModel::holderColumnOrdinal(group),
                           QString::fromStdString(ratings.ratings[group]));
    CommentRs.setValue(Column::Remarks, TxtBeiZhu->text());
    CommentRs.setValue(Column::StarLevel, QString::fromStdString(ratings.starLevel));
    CommentRs.setValue(Column::Score, ratings.score);
}

QList<QWidget*> FrmWorkComment::editableFields() const {
    QList<QWidget*> fields{CmbCode, DTPDate};
    for (int group = 0; group < kGroupCount; ++group)
        fields << ratings_->holder(group);
    fields << TxtBeiZhu;
    return fields;
}

void FrmWorkComment::EnableFields() {
    for (QWidget* field : editableFields())
        field->setEnabled(true);
}

void FrmWorkComment::DisableFields() {
    for (QWidget* field : editableFields())
        field->setEnabled(false);
}

void FrmWorkComment::SetEditButtons() {
    buttons_->setEditButtons();
}
void FrmWorkComment::SetBrowseButtons() {
    buttons_->setBrowseButtons();
}

void FrmWorkComment::enterBrowsing() {
    state_ = EntryState::Browsing;
    SetBrowseButtons();
    DisableFields();
}

// ---- The employee ------------------------------------------------------------------------------

// Runs on every change of the code by the user. An unknown or empty code has no employee: the name and
// department are emptied.
void FrmWorkComment::lookUpEmployee(const QString& code) {
    QString name;
    QString department;
    app::guardData([&] {
        EmpLookupRs.close();
        app::openOnDbConn(
            EmpLookupRs,
            data::Source::table(u"员工档案"_s).where(data::Condition::equal(u"员工编号"_s, code)),
            data::LockType::Optimistic);
        if (EmpLookupRs.recordCount() > 0) {
            name = EmpLookupRs.value(EmployeeColumn::Name).toText();
            department = EmpLookupRs.value(EmployeeColumn::Department).toText();
        }
    });
    TxtName->setText(name);
    TxtBranch->setText(department);
}

// The codes to choose from: 员工编号 of every row of EmpListRs, which is opened once and then kept (a
// backup closes it, and the next 添加 opens it again). If it cannot be read, the list stays as it was
// and a code can still be typed.
void FrmWorkComment::attachEmployeeList() {
    app::guardData([this] {
        if (EmpListRs.state() == data::ObjectState::Closed)
            app::openOnDbConn(EmpListRs, data::Source::table(u"员工档案"_s), data::LockType::Pessimistic);
        const QSignalBlocker ownChange(CmbCode); // the new evaluation's code stays blank
        app::attachList(*CmbCode, EmpListRs, u"员工编号"_s);
    });
}

// ---- The commands --------------------------------------------------------------------------------

void FrmWorkComment::addRecord() {
    const bool begun = app::guardData([this] {
        ensureCommentRsOpen();
        CommentRs.addNew();
    });
    if (!begun)
        return;
    state_ = EntryState::Adding;
    ClearRecord();
    EnableFields();
    SetEditButtons();
    attachEmployeeList();
    CmbCode->setFocus(); // the 添加 button is hidden now; what is typed next is the code
}

void FrmWorkComment::editRecord() {
    bool onShownRow = false;
    if (!app::guardData([&] { onShownRow = browseOnShownRow(); }) || !onShownRow)
        return;
    state_ = EntryState::Editing;
    SetEditButtons();
    EnableFields();
    CmbCode->setFocus();
}

void FrmWorkComment::deleteRecord() {
    app::guardData([this] {
        if (!browseOnShownRow())
            return;
        const bool deleted = app::RecordCommands::deleteWithQuestion(
            CommentRs, [this] { ShowRecord(); }, [this] { ClearRecord(); });
        // When the only row went, the move that follows finds nothing to show; the form must not keep it.
        if (deleted && CommentRs.recordCount() == 0)
            ClearRecord();
    });
}

void FrmWorkComment::moveRecord() {
    app::guardData([this] {
        if (browseOnShownRow())
            app::RecordCommands::moveNextWrapping(CommentRs, [this] { ShowRecord(); });
    });
}

void FrmWorkComment::saveRecord() {
    if (CmbCode->currentText().trimmed().isEmpty()) {
        app::showMessage(u"员工编号不能为空"_s, u"验证失败"_s, app::MessageIcon::None);
        CmbCode->setFocus();
        return;
    }
    Stored stored = Stored::Yes;
    if (!app::guardData([&] { stored = storeRow(); },
                        [this](const data::DbError& error) { reportRefusedSave(error); }))
        return;
    if (stored == Stored::NoRowToEdit) {
        app::showMessage(u"要修改的记录不存在，修改未保存。"_s, u"保存记录"_s, app::MessageIcon::None);
        enterBrowsing();
        app::guardData([this] { showFirstOrBlank(); });
        return;
    }
    moveAfterSave();
    app::RecordCommands::reportSaved();
    enterBrowsing();
}

// The window stays as it is, with what was typed and the change still pending in CommentRs, so that
// the next 保存 stores it; unless, for a row changed elsewhere, the user takes the row as it now is.
void FrmWorkComment::reportRefusedSave(const data::DbError& error) {
    if (!error.isChangedElsewhere())
        app::reportDataError(error);
    else if (app::RecordCommands::offerFreshRow(
                 CommentRs, error, [this] { ShowRecord(); }, [this] { ClearRecord(); }) ==
             app::RecordCommands::AfterConflict::ShowFresh)
        enterBrowsing();
}

FrmWorkComment::Stored FrmWorkComment::storeRow() {
    if (state_ == EntryState::Adding) {
        ensureCommentRsOpen();
        // A backup closes CommentRs and drops the new row begun on it; the row is begun again and
        // filled from the form.
        if (CommentRs.editMode() != data::EditMode::Adding)
            CommentRs.addNew();
    } else if (!standOnShownRow()) {
        return Stored::NoRowToEdit;
    }
    WriteRecord();
    CommentRs.update();
    return Stored::Yes;
}

// The row is stored by now: a failure to show the next one is reported, and the form keeps showing the
// row just stored.
void FrmWorkComment::moveAfterSave() {
    app::guardData([this] {
        shownRow_ = CommentRs.bookmark();
        app::RecordCommands::moveNextWrapping(CommentRs, [this] { ShowRecord(); });
    });
}

// 打印评价表: the stored row that the form shows, as stored; a new row not yet saved has none.
void FrmWorkComment::printForm() {
    try {
        if (!standOnShownRow()) {
            app::showMessage(u"没有可打印的评价。"_s, app::applicationTitle(), app::MessageIcon::Information);
            return;
        }
        reports::printEvaluationForm(reports::evaluationRowOf(CommentRs), this);
    } catch (const data::DbError& error) {
        app::reportDataError(error);
    }
}

} // namespace quorrin::evaluations
