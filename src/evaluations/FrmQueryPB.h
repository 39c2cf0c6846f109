#pragma once

#include "kit/services/ChildWindow.h"
#include "kit/windowkit/QueryWindowParts.h"

class QComboBox;

namespace quorrin::app {
class DataGrid;
}

namespace quorrin::evaluations {

// "员工星级查询": the evaluations that carry one star level, chosen from the four levels or typed.
// Every opening shows the "一级" evaluations first. Each query is a private snapshot, so evaluations
// saved afterwards show at the next query.
class FrmQueryPB : public app::ChildWindow {
    Q_OBJECT
public:
    FrmQueryPB();

protected:
    void formLoad() override;

private:
    void CmdQuery_Click();

    QComboBox* level_;
    app::DataGrid* grid_;
    app::QueryResult result_;
};

} // namespace quorrin::evaluations
