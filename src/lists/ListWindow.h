#pragma once

// The maintenance window of a one-column reference list: a labelled text box bound to the list's name
// column, a grid of the whole table, a bar of commands (添加, 编辑, 删除, 刷新, 关闭; 更新 and 取消 while a
// change is pending) and a navigation bar around the record position. The departments and the job
// titles are two instances of this one window that differ only in their ListDefinition (ListWindows.h).
//
// The window object lives for the run: closing and reopening it opens the table again but keeps
// isEditing, isAdding and savedBookmark. Keys reach the window before the control that has the focus.

#include "kit/services/ChildWindow.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;

namespace quorrin::data {
class DbError;
class Recordset;
} // namespace quorrin::data

namespace quorrin::lists {

class BoundTextBox;
class CurrentRowGrid;
enum class NavigationPicture;

// What one instance of the list window shows.
struct ListDefinition {
    QString objectName;   // the window's object name
    QString caption;      // the window's caption
    QString table;        // the table handed to OpenRecordset
    QString column;       // the column that txtFields(0) shows and fills
    QString labelCaption; // the caption of lblLabels(0)
};

class ListWindow : public app::ChildWindow {
    Q_OBJECT
public:
    explicit ListWindow(const ListDefinition& definition);
    ~ListWindow() override;

    bool editing() const { return isEditing; }
    bool adding() const { return isAdding; }

protected:
    void formLoad() override;
    void formUnload() override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using Command = void (ListWindow::*)();
    enum class ButtonSet { Browse, Change }; // Change: only 更新 and 取消, navigation greyed

    static Command commandForKey(int key, Qt::KeyboardModifiers modifiers);

    void buildControls(const ListDefinition& definition);
    QPushButton* commandButton(const char* name, const QString& caption, int leftTwips, Command command);
    QPushButton* navigationButton(const char* name, const QString& accessibleName, NavigationPicture picture,
                                  int leftTwips, Command command);
    void run(Command command);
    // A change or delete refused because the row changed elsewhere: the shared question; taking the
    // row as it now is ends the change.
    void offerFreshRow(const data::DbError& refusal);
    void SetBrowseButtons(ButtonSet buttons);
    void showPosition();
    void showLoadedState();
    void followWindowSize();
    int outerWidthTwips() const;

    void addRecord();
    void editRecord();
    void updateRecord();
    void cancelChange();
    void deleteRecord();
    void refreshList();
    void closeList();
    void moveToFirst();
    void moveToLast();
    void moveToNext();
    void moveToPrevious();

    const QString table_;
    std::unique_ptr<data::Recordset> adoPrimaryRS;
    bool isEditing = false;
    bool isAdding = false;
    std::optional<std::int64_t> savedBookmark;

    QLabel* lblLabels0 = nullptr;
    BoundTextBox* txtFields0 = nullptr;
    CurrentRowGrid* grdDataGrid = nullptr;
    QWidget* picButtons = nullptr;
    QPushButton* cmdAdd = nullptr;
    QPushButton* cmdEdit = nullptr;
    QPushButton* cmdDelete = nullptr;
    QPushButton* cmdRefresh = nullptr;
    QPushButton* cmdClose = nullptr;
    QPushButton* cmdUpdate = nullptr;
    QPushButton* cmdCancel = nullptr;
    QWidget* picStatBox = nullptr;
    QPushButton* cmdFirst = nullptr;
    QPushButton* cmdPrevious = nullptr;
    QLabel* lblStatus = nullptr;
    QPushButton* cmdNext = nullptr;
    QPushButton* cmdLast = nullptr;
};

} // namespace quorrin::lists
