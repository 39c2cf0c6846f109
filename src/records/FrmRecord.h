#pragma once

#include "data/Recordset.h"
#include "kit/database/FileChangeWatch.h"
#include "kit/services/ChildWindow.h"

#include <cstdint>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QTabWidget;
class QTimer;

namespace quorrin::data {
class DbError;
}

namespace quorrin::app {
class DataGrid;
class RecordButtonRow;
} // namespace quorrin::app

namespace quorrin::records {

class EmployeeFields;
class SnapshotReader;

// "员工档案": the staff records of table 员工档案, one row at a time on the pages 基本信息 and 工作信息,
// added, edited, deleted and stepped through; and the whole table in a grid on the page 信息列表, read
// again every six seconds and handed to the spreadsheet by "打印".
//
// The window works on its own snapshot EmployeeRs; the grid on another snapshot of its own, which the
// timer reads away from the window's thread, so that a large table never stalls typing. At opening the
// grid's snapshot is a copy of the window's that shares its stored cells until either side changes;
// after a read of the timer, the window's becomes a copy of the grid's, so that the table is held once.
// Both are released when the window is unloaded. A save
// checks 原身份 itself and leaves every other rule to the table. Add offers the departments and titles
// of the lists read on the first add of the run.
class FrmRecord final : public app::ChildWindow {
    Q_OBJECT

public:
    FrmRecord();
    ~FrmRecord() override;

    // Shows the record with this bookmark (of 员工档案) on 基本信息, as a double-click on a row of 信息列表
    // or of a query result asks; not while a row is being added or edited.
    void showChosenRecord(std::int64_t bookmark);

protected:
    void formLoad() override;
    void formUnload() override;

private:
    enum Page { BasicPage = 0, WorkPage = 1, ListPage = 2 };

    void ShowRecord();
    void ClearRecord();
    void WriteRecord();
    void EnableFields();
    void DisableFields();
    void SetEditButtons();
    void SetBrowseButtons();

    void CmdAdd_Click();
    void CmdEdit_Click();
    void CmdSave_Click();
    void CmdDel_Click();
    void CmdMove_Click();
    void CmdRetrun_Click();
    void CmdRefresh_Click(); // the grid binding
    void Tmr_Timer();
    void cmdExcel_Click();

    void showCount();
    void focusFirstField();
    void attachLists();
    void leaveEditing(); // page 基本信息, browse buttons, controls disabled
    void reportRefusedSave(const data::DbError& error);
    void keepTypedRowAfterRefusal();
    std::optional<app::FileChangeWatch::Version> fileVersion();
    void bindGrid(std::optional<app::FileChangeWatch::Version> versionBeforeRead);
    void showGridCopy(std::shared_ptr<data::Recordset> copy,
                      std::optional<app::FileChangeWatch::Version> versionBeforeRead);
    void reportGridFailure(const data::DbError& error);
    void followGridCopy();

    QTabWidget* SSTRecord;
    std::unique_ptr<EmployeeFields> fields_;
    QLabel* LblCount;
    app::DataGrid* VSDateRecord;
    QPushButton* cmdExcel;
    app::RecordButtonRow* buttons_;
    QPushButton* CmdRefresh;
    QTimer* Tmr;
    SnapshotReader* gridReader_;

    std::unique_ptr<data::Recordset> EmployeeRs;
    data::Recordset DeptListRs;
    data::Recordset TitleListRs;

    app::FileChangeWatch watch_;
    // The file's version just before the grid's copy was read; none when it could not be told.
    std::optional<app::FileChangeWatch::Version> gridVersion_;
    // The same for the copy that gridReader_ is reading.
    std::optional<app::FileChangeWatch::Version> versionBeingRead_;
    // A failing read of the grid is reported once, not at every tick, until a read succeeds again.
    bool gridFailureReported_ = false;
    // The copy on its way to the grid was read from the table: the window's snapshot follows it.
    bool windowFollowsGrid_ = false;
};

} // namespace quorrin::records
