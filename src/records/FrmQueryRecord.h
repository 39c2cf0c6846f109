#pragma once

#include "data/Source.h"
#include "kit/services/ChildWindow.h"
#include "kit/windowkit/QueryWindowParts.h"

class QCheckBox;
class QDateEdit;
class QLineEdit;

namespace quorrin::app {
class DataGrid;
}

namespace quorrin::records {

// "查询员工信息": the employee records that meet every ticked condition (code, name, a range of dates
// of joining the company), or all of them when none is ticked. The window only reads; each query is a
// private snapshot.
class FrmQueryRecord : public app::ChildWindow {
    Q_OBJECT
public:
    FrmQueryRecord();

protected:
    void formLoad() override;

private:
    void CmdQuery_Click();
    data::Source matchingEmployees() const;

    QCheckBox* byCode_;
    QLineEdit* code_;
    QCheckBox* byName_;
    QLineEdit* name_;
    QCheckBox* byDate_;
    QDateEdit* fromDate_;
    QDateEdit* toDate_;
    app::DataGrid* grid_;
    app::QueryResult result_;
};

} // namespace quorrin::records
