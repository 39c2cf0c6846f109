/*
 * Registers under the name of each menu item a factory that makes its child window, or, for 数据库备份,
 * a command to run. Factories are handed over rather than windows, so wiring itself builds none
 * here. A record chosen in one of the three query windows travels from the grid's signal through
 * the main window to the record window of another item, which is why that item's name is passed
 * along. The lambdas that need the main window hold it by reference, so it must outlive them.
 */
#include "shell/WindowWiring.h"

#include "accounts/FrmAddUsers.h"
#include "accounts/FrmModifyPassWord.h"
#include "analysis/FrmEvaluationAnalysis.h"
#include "backup/AutomaticBackup.h"
#include "backup/DatabaseBackup.h"
#include "backup/FrmBackupManager.h"
#include "evaluations/FrmQueryComment.h"
#include "evaluations/FrmQueryPB.h"
#include "evaluations/FrmWorkComment.h"
#include "importwindow/FrmImport.h"
#include "kit/windowkit/DataGrid.h"
#include "lists/ListWindows.h"
#include "records/FrmQueryRecord.h"
#include "records/FrmRecord.h"
#include "shell/Frmmdimain.h"

#include <QObject>
#include <memory>

namespace quorrin::app {

namespace {

// A record chosen in a grid of `query` is shown in the record window of `recordItem`, which opens
// for it as its menu item opens it. A user who may not use that item (a guest) is told so.
template <typename RecordWindow, typename QueryWindow>
std::unique_ptr<ChildWindow> showingChosenRecords(std::unique_ptr<QueryWindow> query, Frmmdimain& mainWindow,
                                                  const QString& recordItem,
                                                  const QString& recordWindowCaption) {
    // For the caption 员工档案 the text reads 只有管理员可以打开“员工档案”窗口查看记录。
    const QString refusal = QStringLiteral("只有管理员可以打开“%1”窗口查看记录。").arg(recordWindowCaption);
    // The item name and the refusal text are copied because the lambda runs long after this
    // function has returned; only the main window is held by reference.
    const auto showRecord = [&mainWindow, recordItem, refusal](std::int64_t row) {
        // The cast gives null both when no window came back and when it is of another type, and
        // the choice then has no further effect here. RecordWindow must therefore match what
        // wireWindows registers under recordItem.
        if (auto* window = dynamic_cast<RecordWindow*>(mainWindow.showWindowOfItem(recordItem, refusal)))
            window->showChosenRecord(row);
    };
    // The search covers nested children but finds only the grids that exist now, so a query window
    // must create its grids in its constructor. With the query window as context, the connections
    // end when it is destroyed.
    for (DataGrid* grid : query->template findChildren<DataGrid*>())
        QObject::connect(grid, &DataGrid::recordChosen, query.get(), showRecord);
    return query;
}

} // namespace

// Item names are plain strings that the compiler cannot check. A name passed on as recordItem,
// such as mnuAddRecord, must be spelled as in its own registration.
void wireWindows(Frmmdimain& mainWindow) {
    mainWindow.setChildWindow(QStringLiteral("mnuAdduser"),
                              [] { return std::make_unique<accounts::FrmAddUsers>(); });
    mainWindow.setChildWindow(QStringLiteral("mnuModifyPWD"),
                              [] { return std::make_unique<accounts::FrmModifyPassWord>(); });
    mainWindow.setChildWindow(QStringLiteral("mnuAddRecord"),
                              [] { return std::make_unique<records::FrmRecord>(); });
    mainWindow.setChildWindow(QStringLiteral("mnuQueryRecord"), [&mainWindow] {
        return showingChosenRecords<records::FrmRecord>(std::make_unique<records::FrmQueryRecord>(),
                                                        mainWindow, QStringLiteral("mnuAddRecord"),
                                                        QStringLiteral("员工档案"));
    });
    mainWindow.setChildWindow(QStringLiteral("职务管理"), [] { return lists::makeFrm员工职务(); });
    mainWindow.setChildWindow(QStringLiteral("mnuDeptManage"), [] { return lists::makeFrm部门管理(); });
    mainWindow.setChildWindow(QStringLiteral("mnuAddComment"),
                              [] { return std::make_unique<evaluations::FrmWorkComment>(); });
    mainWindow.setChildWindow(QStringLiteral("mnuQueryComment"), [&mainWindow] {
        return showingChosenRecords<evaluations::FrmWorkComment>(
            std::make_unique<evaluations::FrmQueryComment>(), mainWindow, QStringLiteral("mnuAddComment"),
            QStringLiteral("员工评价"));
    });
    // Shares its target with mnuQueryComment: records chosen in either query open in the window of
    // mnuAddComment.
    mainWindow.setChildWindow(QStringLiteral("员工星级查询"), [&mainWindow] {
        return showingChosenRecords<evaluations::FrmWorkComment>(std::make_unique<evaluations::FrmQueryPB>(),
                                                                 mainWindow, QStringLiteral("mnuAddComment"),
                                                                 QStringLiteral("员工评价"));
    });
    mainWindow.setChildWindow(QStringLiteral("mnuAnalysis"),
                              [] { return std::make_unique<analysis::FrmEvaluationAnalysis>(); });
    mainWindow.setChildWindow(QStringLiteral("导入数据"),
                              [] { return std::make_unique<importwindow::FrmImport>(); });
    mainWindow.setCommand(QStringLiteral("数据库备份"), [&mainWindow] { DatabaseBackup(&mainWindow).run(); });
    mainWindow.setChildWindow(QStringLiteral("备份管理"), [&mainWindow] {
        // The first function clears the program's windows away and the second brings the main
        // window back; child windows discarded by the first are not reopened by the second.
        return std::make_unique<FrmBackupManager>(ProgramWindows{[&mainWindow] {
                                                                     mainWindow.discardChildWindows();
                                                                     mainWindow.hide();
                                                                 },
                                                                 [&mainWindow] {
                                                                     // Activation works only on a visible window, so show
                                                                     // comes first.
                                                                     mainWindow.show();
                                                                     mainWindow.activateWindow();
                                                                 }});
    });
    // The time is read inside the lambda, so it is the moment of the program's end and not that of
    // the wiring.
    mainWindow.setNormalEnd([&mainWindow] { backUpAtNormalEnd(QDateTime::currentDateTime(), &mainWindow); });
}

} // namespace quorrin::app
