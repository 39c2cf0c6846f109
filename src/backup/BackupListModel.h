#pragma once

// The backups of the application folder as rows of a grid: time, size, the rows of each of the five
// tables, and the state of the last check.

#include "backup/BackupCatalog.h"
#include "backup/BackupCheck.h"

#include <QAbstractTableModel>
#include <optional>
#include <vector>

namespace quorrin::app {

class BackupListModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    struct Row {
        BackupEntry backup;
        QDateTime modified;                      // tells a file changed since its check
        std::optional<std::vector<qint64>> rows; // none when the file cannot be read as a database
        BackupCheck check;
    };

    explicit BackupListModel(QObject* parent = nullptr);

    // Reads the folder again; the checks of files unchanged since are kept.
    void reload(const QString& applicationFolder);
    void setCheck(int row, const BackupCheck& check);

    const Row& at(int row) const { return rows_.at(std::size_t(row)); }
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    static constexpr int kStateColumn = 7;

private:
    std::vector<Row> rows_;
};

// "管理用户 3 行、员工档案 120 行、…", or a note that the rows could not be read.
QString rowSummary(const BackupListModel::Row& row);

} // namespace quorrin::app
