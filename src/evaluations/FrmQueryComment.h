#pragma once

#include "data/Recordset.h"
#include "kit/database/FileChangeWatch.h"
#include "kit/services/ChildWindow.h"
#include "kit/windowkit/KeysetReader.h"
#include "kit/windowkit/QueryWindowParts.h"

#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace quorrin::app {
class DataGrid;
}

namespace quorrin::evaluations {

// "查询工作评价": the stored evaluations, all of them or those of one employee code. The code box
// lists the code of every evaluation and shows the name of the employee whose code it holds. The
// window only reads.
//
// Its recordsets are cursors on DbConn that live as long as the window object, for the run. A backup
// closes them behind the window's back, so each is opened again where it is used. The row ids of
// every evaluation are read on a worker thread: the window stays usable, and the grid shows the
// rows once they are read.
class FrmQueryComment : public app::ChildWindow {
    Q_OBJECT
public:
    FrmQueryComment();

protected:
    void formLoad() override;
    void formUnload() override;

private:
    void fillCodeList();
    void CmbCode_Change(const QString& code);
    void CmdQuery_Click();
    void showAllRows(const data::Source& source, std::vector<std::int64_t>& keys);
    void showResult(data::Recordset& result);

    QCheckBox* byCode_;
    QComboBox* code_;
    QLineEdit* name_;
    app::DataGrid* grid_;

    // The code list is read again only when the file has changed since it was read.
    app::FileChangeWatch codeListWatch_;
    std::optional<app::FileChangeWatch::Version> codeListVersion_;
    data::Recordset nameLookupRs_;
    data::Recordset byCodeRs_;
    data::Recordset allRowsRs_;
    app::KeysetReader allRowsReader_;
    app::QueryResult result_;
};

} // namespace quorrin::evaluations
