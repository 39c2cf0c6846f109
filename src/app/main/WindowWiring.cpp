/*
 * Ties entries of the main window, by name, to what they open or run. Most get a factory that
 * builds a fresh window at each call, so no window is constructed during the wiring itself. The
 * backup gets a command instead.
 */
#include "WindowWiring.h"

#include "DatabaseBackup.h"
#include "FrmAddUsers.h"
#include "FrmModifyPassWord.h"
#include "FrmQueryComment.h"
#include "FrmQueryPB.h"
#include "FrmQueryRecord.h"
#include "FrmRecord.h"
#include "FrmWorkComment.h"
#include "Frmmdimain.h"
#include "ListWindows.h"
#include "analysis/FrmEvaluationAnalysis.h"

#include <memory>

namespace quorrin::app {

void wireWindows(Frmmdimain& mainWindow) {
    // The unique_ptr passes ownership of the new window to whoever calls the factory. These
    // lambdas capture nothing, so they can be kept for any length of time.
    mainWindow.setChildWindow(QStringLiteral("mnuAdduser"), [] { return std::make_unique<accounts::FrmAddUsers>(); });
    mainWindow.setChildWindow(QStringLiteral("mnuModifyPWD"),
                              [] { return std::make_unique<accounts::FrmModifyPassWord>(); });
    mainWindow.setChildWindow(QStringLiteral("mnuAddRecord"), [] { return std::make_unique<records::FrmRecord>(); });
    mainWindow.setChildWindow(QStringLiteral("mnuQueryRecord"),
                              [] { return std::make_unique<records::FrmQueryRecord>(); });
    mainWindow.setChildWindow(QStringLiteral("职务管理"), [] { return lists::makeFrm员工职务(); });
    mainWindow.setChildWindow(QStringLiteral("mnuDeptManage"), [] { return lists::makeFrm部门管理(); });
    mainWindow.setChildWindow(QStringLiteral("mnuAddComment"),
                              [] { return std::make_unique<evaluations::FrmWorkComment>(); });
    mainWindow.setChildWindow(QStringLiteral("mnuQueryComment"),
                              [] { return std::make_unique<evaluations::FrmQueryComment>(); });
    mainWindow.setChildWindow(QStringLiteral("员工星级查询"), [] { return std::make_unique<evaluations::FrmQueryPB>(); });
    mainWindow.setChildWindow(QStringLiteral("mnuAnalysis"),
                              [] { return std::make_unique<analysis::FrmEvaluationAnalysis>(); });
    // Captures the main window by reference, so the command must not run after that window is
    // gone. The DatabaseBackup is a temporary that is destroyed as soon as run returns.
    mainWindow.setCommand(QStringLiteral("数据库备份"), [&mainWindow] { DatabaseBackup(&mainWindow).run(); });
}

} // namespace quorrin::app
