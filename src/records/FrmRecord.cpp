#include "records/FrmRecord.h"

#include "data/DbError.h"
#include "kit/database/Database.h"
#include "kit/export/ExportToExcel.h"
#include "kit/services/MessageBox.h"
#include "kit/services/TabOrder.h"
#include "kit/windowkit/DataGrid.h"
#include "kit/windowkit/DataGuard.h"
#include "kit/windowkit/GridRowCount.h"
#include "kit/windowkit/ListCombo.h"
#include "kit/windowkit/RecordButtonRow.h"
#include "kit/windowkit/RecordCommands.h"
#include "records/EmployeeFields.h"
#include "records/SnapshotReader.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

namespace quorrin::records {

namespace {

constexpr int RefreshIntervalMs = 6000;

QString employeeTable() {
    return QStringLiteral("员工档案");
}

QGridLayout* fieldGrid() {
    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(3);
    return grid;
}

} // namespace

FrmRecord::FrmRecord()
    : ChildWindow(QStringLiteral("员工档案"), QSize(7230, 6105), app::Border::Fixed, app::ControlBox::Hidden),
      SSTRecord(new QTabWidget(this)), LblCount(new QLabel(this)),
      VSDateRecord(new app::DataGrid(QStringLiteral("员工档案列表"), this)),
      cmdExcel(new QPushButton(QStringLiteral("打印(&P)"), this)), buttons_(new app::RecordButtonRow(this)),
      CmdRefresh(new QPushButton(QStringLiteral("Refresh"), this)), Tmr(new QTimer(this)),
      gridReader_(new SnapshotReader(employeeTable(), this)),
      EmployeeRs(std::make_unique<data::Recordset>()) {
    setObjectName(QStringLiteral("FrmRecord"));
    SSTRecord->setObjectName(QStringLiteral("SSTRecord"));
    LblCount->setObjectName(QStringLiteral("LblCount"));
    LblCount->setAccessibleDescription(QStringLiteral("当前记录条数")); // the name is the count itself
    VSDateRecord->setObjectName(QStringLiteral("VSDateRecord"));
    cmdExcel->setObjectName(QStringLiteral("cmdExcel"));
    cmdExcel->setAutoDefault(false);
    CmdRefresh->setObjectName(QStringLiteral("CmdRefresh"));
    CmdRefresh->hide();
    Tmr->setObjectName(QStringLiteral("Tmr"));
    Tmr->setInterval(RefreshIntervalMs);

    auto* basicPage = new QWidget;
    auto* workPage = new QWidget;
    auto* listPage = new QWidget;
    SSTRecord->addTab(basicPage, QStringLiteral("基本信息"));
    SSTRecord->addTab(workPage, QStringLiteral("工作信息"));
    SSTRecord->addTab(listPage, QStringLiteral("信息列表"));

    auto* basicLayout = new QVBoxLayout(basicPage);
    QGridLayout* basicGrid = fieldGrid();
    basicLayout->addLayout(basicGrid);
    auto* countLine = new QHBoxLayout;
    countLine->setSpacing(0);
    countLine->addWidget(new QLabel(QStringLiteral("当前记录共"), basicPage));
    countLine->addWidget(LblCount);
    countLine->addWidget(new QLabel(QStringLiteral("条"), basicPage));
    countLine->addStretch();
    basicLayout->addLayout(countLine);
    basicLayout->addStretch();

    QGridLayout* workGrid = fieldGrid();
    workPage->setLayout(workGrid);
    fields_ = std::make_unique<EmployeeFields>(*basicGrid, *workGrid);

    auto* listLayout = new QVBoxLayout(listPage);
    auto* printLine = new QHBoxLayout;
    printLine->addWidget(cmdExcel);
    printLine->addStretch();
    auto* gridCount = new app::GridRowCount(*VSDateRecord, listPage);
    gridCount->setObjectName(QStringLiteral("LblListCount"));
    printLine->addWidget(gridCount);
    listLayout->addLayout(printLine);
    listLayout->addWidget(VSDateRecord);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(SSTRecord);
    layout->addWidget(buttons_);

    connect(buttons_->addButton(), &QPushButton::clicked, this, &FrmRecord::CmdAdd_Click);
    connect(buttons_->editButton(), &QPushButton::clicked, this, &FrmRecord::CmdEdit_Click);
    connect(buttons_->saveButton(), &QPushButton::clicked, this, &FrmRecord::CmdSave_Click);
    connect(buttons_->deleteButton(), &QPushButton::clicked, this, &FrmRecord::CmdDel_Click);
    connect(buttons_->moveButton(), &QPushButton::clicked, this, &FrmRecord::CmdMove_Click);
    connect(buttons_->returnButton(), &QPushButton::clicked, this, &FrmRecord::CmdRetrun_Click);
    connect(CmdRefresh, &QPushButton::clicked, this, &FrmRecord::CmdRefresh_Click);
    connect(cmdExcel, &QPushButton::clicked, this, &FrmRecord::cmdExcel_Click);
    connect(Tmr, &QTimer::timeout, this, &FrmRecord::Tmr_Timer);
    connect(VSDateRecord, &app::DataGrid::recordChosen, this, &FrmRecord::showChosenRecord);
    connect(gridReader_, &SnapshotReader::ready, this, [this](const std::shared_ptr<data::Recordset>& copy) {
        windowFollowsGrid_ = true;
        showGridCopy(copy, versionBeingRead_);
    });
    connect(VSDateRecord, &app::DataGrid::recordsetShown, this, &FrmRecord::followGridCopy);
    connect(gridReader_, &SnapshotReader::failed, this, &FrmRecord::reportGridFailure);
    // The fields were made after the buttons; Tab goes down the left column of a page, then the right
    // one, then to the buttons.
    app::setTabOrderFromLayout(*this);
}

FrmRecord::~FrmRecord() = default;

void FrmRecord::showChosenRecord(std::int64_t bookmark) {
    app::guardData([&] {
        if (app::RecordCommands::showChosenRecord(*EmployeeRs, bookmark, buttons_->isEditing(),
                                                  [this] { ShowRecord(); }))
            SSTRecord->setCurrentIndex(BasicPage);
    });
}

void FrmRecord::formLoad() {
    placeInMainWindow(QPointF(mainWindowSizeTwips().width() / 5.0, 0));
    // One reading of the table at opening: the grid shows a copy of the window's own snapshot.
    const std::optional<app::FileChangeWatch::Version> versionBeforeRead = fileVersion();
    app::guardData([this] { EmployeeRs = app::OpenRecordset(employeeTable()); },
                   [this](const data::DbError& error) {
                       // Closed: each command reports that it cannot work.
                       EmployeeRs = std::make_unique<data::Recordset>();
                       app::reportDataError(error);
                   });
    gridFailureReported_ = !EmployeeRs->isOpen(); // the grid would fail for the cause just shown
    if (EmployeeRs->isOpen()) {
        gridReader_->discard();
        windowFollowsGrid_ = false;
        showGridCopy(EmployeeRs->snapshotCopy(), versionBeforeRead);
    } else {
        CmdRefresh_Click();
    }
    app::guardData([this] {
        if (EmployeeRs->isOpen() && EmployeeRs->recordCount() > 0)
            ShowRecord();
        else
            ClearRecord();
    });
    SSTRecord->setCurrentIndex(BasicPage);
    DisableFields();
    SetBrowseButtons();
    Tmr->start();
}

void FrmRecord::formUnload() {
    Tmr->stop();
    gridReader_->discard(); // a copy read for this load comes too late
    // The next load binds a new copy; until then the copy and its connection only hold memory.
    VSDateRecord->bind(nullptr);
    gridVersion_.reset();
    watch_.close();
    // The same for the window's own snapshot: the next load reads the table again.
    EmployeeRs = std::make_unique<data::Recordset>();
}

void FrmRecord::ShowRecord() {
    fields_->show(*EmployeeRs);
    showCount();
}

void FrmRecord::ClearRecord() {
    fields_->clear();
    showCount();
}

void FrmRecord::WriteRecord() {
    fields_->write(*EmployeeRs);
}

void FrmRecord::EnableFields() {
    fields_->enableRecordControls();
}

void FrmRecord::DisableFields() {
    fields_->disableRecordControls();
}

void FrmRecord::SetEditButtons() {
    buttons_->setEditButtons();
}

void FrmRecord::SetBrowseButtons() {
    buttons_->setBrowseButtons();
}

void FrmRecord::showCount() {
    LblCount->setNum(int(EmployeeRs->isOpen() ? EmployeeRs->recordCount() : 0));
}

void FrmRecord::focusFirstField() {
    if (SSTRecord->currentIndex() == BasicPage)
        fields_->code().setFocus();
    else if (SSTRecord->currentIndex() == WorkPage)
        fields_->formerStatus().setFocus();
}

void FrmRecord::CmdAdd_Click() {
    app::guardData([this] {
        EmployeeRs->addNew();
        ClearRecord();
        EnableFields();
        SetEditButtons();
        focusFirstField();
        attachLists();
    });
}

void FrmRecord::attachLists() {
    if (DeptListRs.state() == data::ObjectState::Closed)
        app::openOnDbConn(DeptListRs, data::Source::table(QStringLiteral("部门管理")),
                          data::LockType::Pessimistic);
    app::attachList(fields_->departments(), DeptListRs, QStringLiteral("部门名称"));
    if (TitleListRs.state() == data::ObjectState::Closed)
        app::openOnDbConn(TitleListRs, data::Source::table(QStringLiteral("员工职务")),
                          data::LockType::Pessimistic);
    app::attachList(fields_->titles(), TitleListRs, QStringLiteral("员工职务"));
}

void FrmRecord::CmdEdit_Click() {
    SetEditButtons();
    EnableFields();
    focusFirstField();
}

void FrmRecord::CmdSave_Click() {
    if (fields_->formerStatus().text().trimmed().isEmpty()) {
        app::showMessage(QStringLiteral("原身份不能为空"), QStringLiteral("验证失败"),
                         app::MessageIcon::None);
        SSTRecord->setCurrentIndex(WorkPage);
        fields_->formerStatus().setFocus();
        return;
    }
    app::guardData(
        [this] {
            WriteRecord();
            EmployeeRs->update();
            app::RecordCommands::moveNextWrapping(*EmployeeRs, [this] { ShowRecord(); });
            app::RecordCommands::reportSaved();
            leaveEditing();
        },
        [this](const data::DbError& error) { reportRefusedSave(error); });
}

void FrmRecord::reportRefusedSave(const data::DbError& error) {
    if (error.number() == data::ErrorNumber::ConstraintViolation) {
        app::showMessage(QStringLiteral("员工编号已存在,\r\n或性别、婚姻状况、部门、职称有空选项！"),
                         QStringLiteral("输入错误"), app::MessageIcon::Information);
        keepTypedRowAfterRefusal();
    } else if (error.isChangedElsewhere()) {
        if (app::RecordCommands::offerFreshRow(
                *EmployeeRs, error, [this] { ShowRecord(); }, [this] { ClearRecord(); }) ==
            app::RecordCommands::AfterConflict::ShowFresh)
            leaveEditing();
    } else if (error.isRetryable() || error.isFileReplaced()) {
        // A locked, read-only, full or replaced file: closing the window would lose what was typed,
        // and the same save may succeed once that passes (or be copied out before the restart the
        // message asks for). The change stays pending.
        app::reportIllegalOperation(error);
    } else {
        app::reportIllegalOperation(error);
        unloadWindow();
    }
}

void FrmRecord::leaveEditing() {
    SSTRecord->setCurrentIndex(BasicPage);
    SetBrowseButtons();
    DisableFields();
    buttons_->addButton()->setFocus();
}

void FrmRecord::keepTypedRowAfterRefusal() {
    const bool adding = EmployeeRs->editMode() == data::EditMode::Adding;
    app::guardData(
        [&] {
            EmployeeRs->cancelUpdate();
            // Cancelling a new row stands on the row current before the add: begin a new row again,
            // so that a corrected save adds one and never writes over that row. The screen keeps what
            // was typed either way.
            if (adding)
                EmployeeRs->addNew();
        },
        [this](const data::DbError& error) {
            app::reportIllegalOperation(error); // as any other failure of the save
            unloadWindow();
        });
}

void FrmRecord::CmdDel_Click() {
    app::guardData([this] {
        app::RecordCommands::deleteWithQuestion(
            *EmployeeRs, [this] { ShowRecord(); }, [this] { ClearRecord(); });
    });
}

void FrmRecord::CmdMove_Click() {
    app::guardData([this] { app::RecordCommands::moveNextWrapping(*EmployeeRs, [this] { ShowRecord(); }); });
}

void FrmRecord::CmdRetrun_Click() {
    unloadWindow();
}

void FrmRecord::CmdRefresh_Click() {
    bindGrid(fileVersion());
}

void FrmRecord::Tmr_Timer() {
    if (gridReader_->isReading())
        return; // one read at a time; the next tick looks at the file again
    const std::optional<app::FileChangeWatch::Version> version = fileVersion();
    if (version && version == gridVersion_)
        return; // nothing has been committed since the grid's copy was read: a new one would be the same
    versionBeingRead_ = version;
    gridReader_->start();
}

std::optional<app::FileChangeWatch::Version> FrmRecord::fileVersion() {
    try {
        return watch_.version();
    } catch (const data::DbError&) {
        return std::nullopt; // unknown, so the grid is read again; a failing read reports itself
    }
}

void FrmRecord::bindGrid(std::optional<app::FileChangeWatch::Version> versionBeforeRead) {
    gridReader_->discard(); // a copy still being read would be older than this one
    app::guardData([&] { showGridCopy(app::OpenRecordset(employeeTable()), versionBeforeRead); },
                   [this](const data::DbError& error) { reportGridFailure(error); });
}

void FrmRecord::showGridCopy(std::shared_ptr<data::Recordset> copy,
                             std::optional<app::FileChangeWatch::Version> versionBeforeRead) {
    VSDateRecord->showNext(std::move(copy)); // the previous copy and its connection go once it is shown
    gridVersion_ = versionBeforeRead;
    gridFailureReported_ = false;
}

// After a new copy of the table is on the grid, the window's own snapshot becomes a copy of it that
// shares its cells, on the same record: the older snapshot goes, so that the window never holds the
// table twice, and the pages show the record as it now is. Not while a row is added or edited, whose
// typing would be lost; nor when the record shown is gone from the table, which the window keeps showing
// until the user moves on (a save then says that it was deleted elsewhere).
void FrmRecord::followGridCopy() {
    if (!std::exchange(windowFollowsGrid_, false))
        return; // the grid shows a copy of the window's own snapshot
    const std::shared_ptr<data::Recordset> grid = VSDateRecord->heldRecordset();
    if (!grid || !EmployeeRs->isOpen() || buttons_->isEditing() ||
        EmployeeRs->editMode() != data::EditMode::None || EmployeeRs->currentIndex() < 0)
        return;
    app::guardData(
        [&] {
            std::unique_ptr<data::Recordset> fresh = grid->snapshotCopy();
            fresh->setBookmark(EmployeeRs->bookmark());
            EmployeeRs = std::move(fresh);
            ShowRecord();
        },
        app::ignoreDbError); // the record is gone, or the copy failed: the window keeps its snapshot
}

void FrmRecord::reportGridFailure(const data::DbError& error) {
    gridVersion_.reset();
    if (!std::exchange(gridFailureReported_, true))
        app::reportDataError(error);
}

void FrmRecord::cmdExcel_Click() {
    // The export keeps the window painted while it runs, so ticks could come and a read could end:
    // none may replace the copy it is reading. A read that ends meanwhile is dropped; the grid keeps
    // its copy's version, so the next tick reads again.
    const QSignalBlocker holdRefresh(Tmr);
    const QSignalBlocker holdRead(gridReader_);
    const std::shared_ptr<data::Recordset> exported = VSDateRecord->heldRecordset(); // a swap keeps it alive
    app::ExportToExcel(VSDateRecord->recordset());
}

} // namespace quorrin::records
