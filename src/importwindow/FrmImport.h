#pragma once

// The window 导入数据: a workbook or CSV file is first shown row by row with what importing it would
// do (the dry run); 导入 then makes a backup and writes the accepted rows in one transaction.

#include "import/ImportPlan.h"
#include "kit/services/ChildWindow.h"

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace quorrin::importwindow {

class ImportPlanModel;

// Where the window asks for file names; tests answer in place of the file dialogs. An empty answer
// means the clerk cancelled.
struct FileDialogs {
    std::function<QString(QWidget* parent)> fileToImport;
    std::function<QString(QWidget* parent)> refusedRowsTarget;
};

class FrmImport final : public app::ChildWindow {
    Q_OBJECT
public:
    FrmImport();
    ~FrmImport() override;

    void setFileDialogs(FileDialogs dialogs) { dialogs_ = std::move(dialogs); }
    // The dry run shown, or null.
    const import::ImportPlan* plan() const { return plan_.get(); }

protected:
    void formLoad() override;

private:
    void browse();
    void fileChanged();
    void optionsChanged();
    void preview();
    void runImport();
    void saveRefused();
    void showPlan(std::unique_ptr<import::ImportPlan> plan, const QString& detail);
    void clearPlan(const QString& summary);
    void updateButtons();
    import::PlanOptions planOptions() const;

    QComboBox* table_;
    QLineEdit* file_;
    QComboBox* sheet_;
    QComboBox* encoding_;
    QComboBox* existing_;
    QCheckBox* createDepartments_;
    QPushButton* preview_;
    QLabel* columns_;
    QTableView* grid_;
    ImportPlanModel* model_;
    QLabel* summary_;
    QPushButton* import_;
    QPushButton* saveRefused_;
    FileDialogs dialogs_;
    std::unique_ptr<import::ImportPlan> plan_;
    bool imported_ = false; // the plan shown has been written; only its refused rows can still be saved
};

} // namespace quorrin::importwindow
