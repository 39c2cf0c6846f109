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
#include "lists/ListWindows.h"
#include "records/FrmQueryRecord.h"
#include "records/FrmRecord.h"
#include "shell/Frmmdimain.h"

#include <memory>

namespace quorrin::app {

void wireWindows(Frmmdimain& mainWindow) {
    mainWindow.setChildWindow(QStringLiteral("mnuAdduser"),
                              [] { return std::make_unique<accounts::FrmAddUsers>(); });
    mainWindow.setChildWindow(QStringLiteral("mnuModifyPWD"),
                              [] { return std::make_unique<accounts::FrmModifyPassWord>(); });
    mainWindow.setChildWindow(QStringLiteral("mnuAddRecord"),
                              [] { return std::make_unique<records::FrmRecord>(); });
    mainWindow.setChildWindow(QStringLiteral("mnuQueryRecord"),
                              [] { return std::make_unique<records::FrmQueryRecord>(); });
    mainWindow.setChildWindow(QStringLiteral("职务管理"), [] { return lists::makeFrm员工职务(); });
    mainWindow.setChildWindow(QStringLiteral("mnuDeptManage"), [] { return lists::makeFrm部门管理(); });
    mainWindow.setChildWindow(QStringLiteral("mnuAddComment"),
                              [] { return std::make_unique<evaluations::FrmWorkComment>(); });
    mainWindow.setChildWindow(QStringLiteral("mnuQueryComment"),
                              [] { return std::make_unique<evaluations::FrmQueryComment>(); });
    mainWindow.setChildWindow(QStringLiteral("员工星级查询"),
                              [] { return std::make_unique<evaluations::FrmQueryPB>(); });
    mainWindow.setChildWindow(QStringLiteral("mnuAnalysis"),
                              [] { return std::make_unique<analysis::FrmEvaluationAnalysis>(); });
    mainWindow.setChildWindow(QStringLiteral("导入数据"),
                              [] { return std::make_unique<importwindow::FrmImport>(); });
    mainWindow.setCommand(QStringLiteral("数据库备份"), [&mainWindow] { DatabaseBackup(&mainWindow).run(); });
    mainWindow.setChildWindow(QStringLiteral("备份管理"), [&mainWindow] {
        return std::make_unique<FrmBackupManager>(ProgramWindows{[&mainWindow] {
                                                                     mainWindow.unloadChildWindows();
                                                                     mainWindow.hide();
                                                                 },
                                                                 [&mainWindow] {
                                                                     mainWindow.show();
                                                                     mainWindow.activateWindow();
                                                                 }});
    });
    mainWindow.setNormalEnd([&mainWindow] { backUpAtNormalEnd(QDateTime::currentDateTime(), &mainWindow); });
}

} // namespace quorrin::app
