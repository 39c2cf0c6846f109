#pragma once

// The window "备份管理": every backup of the application folder, newest first, with its time, size, the
// rows of the five tables and its state; and the commands to check, restore and delete a backup, to
// open the folder, and the backup settings (how many to keep, a backup at the normal end).
//
// Restoring is the one command that asks for an administrator's name and password. It closes every
// window and connection before the file is replaced and shows the main window again afterwards; the
// shell, which knows the windows, provides that through ProgramWindows.

#include "backup/BackupListModel.h"
#include "kit/services/ChildWindow.h"

#include <QDateTime>
#include <functional>

class QCheckBox;
class QSpinBox;
class QTableView;

namespace quorrin::app {

struct ProgramWindows {
    std::function<void()> closeAll; // unloads and lets go every child window, hides the main window
    std::function<void()> showMain;
};

// Opens a folder in the desktop's file manager; false when that failed.
using FolderOpener = std::function<bool(const QString& folder)>;

class FrmBackupManager final : public ChildWindow {
    Q_OBJECT

public:
    explicit FrmBackupManager(ProgramWindows windows);

    // The local date and time that names the backup made before a restore; tests fix it.
    void setClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }
    void setFolderOpener(FolderOpener opener) { openFolder_ = std::move(opener); }

    BackupListModel& backups() const { return *model_; }

protected:
    void formLoad() override;

private:
    void reload();
    int selectedRow() const;
    void verifySelected();
    void restoreSelected();
    void deleteSelected();
    void openFolder();
    void loadSettings();
    void saveSettings();
    bool administratorConfirms();
    bool confirmRestore(const BackupListModel::Row& row);
    void reopenDatabase();

    ProgramWindows windows_;
    std::function<QDateTime()> clock_;
    FolderOpener openFolder_;
    BackupListModel* model_;
    QTableView* grid_;
    QSpinBox* keep_;
    QCheckBox* backupAtEnd_;
    bool loadingSettings_ = false;
};

} // namespace quorrin::app
