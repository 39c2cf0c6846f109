#pragma once

#include <QWidget>

class QPushButton;

namespace quorrin::app {

// The command row of the record windows, left to right: 添加, 编辑, 删除, 移动 (保存 in its place while
// a row is being added or edited), 返回. Object names CmdAdd, CmdEdit, CmdDel, CmdMove, CmdSave,
// CmdRetrun. The window connects the buttons to its commands.
class RecordButtonRow : public QWidget {
    Q_OBJECT
public:
    explicit RecordButtonRow(QWidget* parent);

    QPushButton* addButton() const { return add_; }
    QPushButton* editButton() const { return edit_; }
    QPushButton* deleteButton() const { return delete_; }
    QPushButton* moveButton() const { return move_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* returnButton() const { return return_; }

    // Editing and adding: only 保存 is shown, and 返回 is disabled so the window cannot be left.
    void setEditButtons();
    void setBrowseButtons();
    // Whether the editing layout is set: a row is being added or edited.
    bool isEditing() const { return editing_; }

private:
    QPushButton* add_;
    QPushButton* edit_;
    QPushButton* delete_;
    QPushButton* move_;
    QPushButton* save_;
    QPushButton* return_;
    bool editing_ = false;
};

} // namespace quorrin::app
