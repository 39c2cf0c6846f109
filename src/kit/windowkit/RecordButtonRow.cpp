/*
 * Lays out six command buttons in five grid columns and switches them between browsing and
 * editing. The constructor makes each button through makeButton and ends in the browsing layout.
 * After that, visibility, the state of 返回 and editing_ change together in the two setters, so
 * isEditing matches what is on screen.
 */
#include "kit/windowkit/RecordButtonRow.h"

#include <QGridLayout>
#include <QList>
#include <QPushButton>

namespace quorrin::app {

namespace {
QPushButton* makeButton(QWidget* parent, const char* objectName, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(objectName));
    // In a QDialog a push button is auto-default from the start, so Enter could press it; this
    // turns that off.
    button->setAutoDefault(false);
    // A hidden button keeps its place, so that the row does not close up around 保存.
    QSizePolicy policy = button->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    button->setSizePolicy(policy);
    return button;
}
} // namespace

RecordButtonRow::RecordButtonRow(QWidget* parent)
    : QWidget(parent), add_(makeButton(this, "CmdAdd", QStringLiteral("添加(&A)"))),
      edit_(makeButton(this, "CmdEdit", QStringLiteral("编辑(&E)"))),
      delete_(makeButton(this, "CmdDel", QStringLiteral("删除(&D)"))),
      move_(makeButton(this, "CmdMove", QStringLiteral("移动(&M)"))),
      save_(makeButton(this, "CmdSave", QStringLiteral("保存(&S)"))),
      return_(makeButton(this, "CmdRetrun", QStringLiteral("返回(&R)"))) {
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const QList<QPushButton*> places{add_, edit_, delete_, move_, return_};
    for (int column = 0; column < places.size(); ++column)
        layout->addWidget(places.at(column), 0, column);
    // 移动 is at index 3, so 保存 goes into column 3 too; each setter shows one and hides the other.
    layout->addWidget(save_, 0, places.indexOf(move_)); // 保存 shares the cell of 移动
    // 保存 was created before 返回, so Tab would reach it first without this.
    setTabOrder(return_, save_);
    setBrowseButtons();
}

void RecordButtonRow::setEditButtons() {
    for (QPushButton* button : {add_, edit_, delete_, move_})
        button->hide();
    save_->show();
    return_->setEnabled(false);
    editing_ = true;
}

void RecordButtonRow::setBrowseButtons() {
    for (QPushButton* button : {add_, edit_, delete_, move_})
        button->show();
    save_->hide();
    return_->setEnabled(true);
    editing_ = false;
}

} // namespace quorrin::app
