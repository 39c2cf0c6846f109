#pragma once

#include "data/Recordset.h"
#include "kit/services/ChildWindow.h"
#include "kit/services/MultiLineTextBox.h"

#include <QList>
#include <cstdint>
#include <memory>
#include <optional>

class QComboBox;
class QDateEdit;
class QLineEdit;

namespace quorrin::data {
class DbError;
}
class QPlainTextEdit;
class QPushButton;

namespace quorrin::app {
class RecordButtonRow;
}

namespace quorrin::evaluations {

class RatingFrames;

// 员工评价: the evaluations of table 员工评价, one row at a time, added, edited and deleted. The employee
// is chosen by code from 员工档案, which gives the name and the department; the four ratings, the score
// and the star level come from the scoring model through RatingFrames.
//
// Browsing shows a stored row (or a blank form on an empty table); 添加 and 编辑 lead to Adding and
// Editing, which only a successful 保存 leaves (or, after a save refused because the row changed
// elsewhere, taking the row as it now is): the window has no close box and 返回 is disabled there.
//
// Its recordsets live on DbConn for the whole run. A backup closes them; the window opens them again
// when it next needs them, on the row it shows.
class FrmWorkComment final : public app::ChildWindow {
    Q_OBJECT

public:
    FrmWorkComment();
    ~FrmWorkComment() override;

    // Shows the evaluation with this bookmark (of 员工评价), as a double-click on a row of a query
    // result asks; not while a row is being added or edited.
    void showChosenRecord(std::int64_t bookmark);

protected:
    void formLoad() override;

private:
    enum class EntryState { Browsing, Adding, Editing };
    enum class Stored { Yes, NoRowToEdit };

    void buildControls();
    void setTabOrderOfControls();

    void ShowRecord();
    void ClearRecord();
    void WriteRecord();
    void EnableFields();
    void DisableFields();
    void SetEditButtons();
    void SetBrowseButtons();

    void addRecord();
    void editRecord();
    void deleteRecord();
    void moveRecord();
    void saveRecord();
    void printForm();

    void lookUpEmployee(const QString& code);
    void attachEmployeeList();
    void setCodeText(const QString& code);
    QList<QWidget*> editableFields() const;
    void enterBrowsing();

    void openCommentRs();
    void ensureCommentRsOpen();
    void showFirstOrBlank();
    bool standOnShownRow();
    bool browseOnShownRow();
    Stored storeRow();
    void reportRefusedSave(const data::DbError& error);
    void moveAfterSave();

    data::Recordset CommentRs;
    data::Recordset EmpListRs;
    data::Recordset EmpLookupRs;

    std::unique_ptr<RatingFrames> ratings_;
    QWidget* PicFrame = nullptr;
    QComboBox* CmbCode = nullptr;
    QLineEdit* TxtName = nullptr;
    QLineEdit* TxtBranch = nullptr;
    QDateEdit* DTPDate = nullptr;
    app::MultiLineTextBox* TxtBeiZhu = nullptr;
    app::RecordButtonRow* buttons_ = nullptr;
    QPushButton* CmdPrintForm = nullptr;

    EntryState state_ = EntryState::Browsing;
    // The bookmark of the stored row the form shows (and, while Editing, the row being changed); none
    // while the form is blank or a new row is being added.
    std::optional<std::int64_t> shownRow_;
};

} // namespace quorrin::evaluations
