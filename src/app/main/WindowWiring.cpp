#include "WindowWiring.h"

#include "Frmmdimain.h"
#include "ListWindows.h"

namespace quorrin::app {

void wireWindows(Frmmdimain& mainWindow) {
    mainWindow.setChildWindow(QStringLiteral("mnuDeptManage"), [] { return lists::makeFrm部门管理(); });
    mainWindow.setChildWindow(QStringLiteral("职务管理"), [] { return lists::makeFrm员工职务(); });
}

} // namespace quorrin::app
