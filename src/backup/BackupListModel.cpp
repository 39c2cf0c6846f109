/*
 * Presents the backups of a folder as a flat table and remembers the result of each one's last
 * check. reload lists the files and counts their rows; the full check is run elsewhere and handed
 * in through setCheck. Table names and counts are matched by position, so the columns depend on
 * the order of Schema::tables().
 */
#include "backup/BackupListModel.h"

#include "data/DbError.h"
#include "data/Schema.h"

#include <QFileInfo>
#include <QLocale>

namespace quorrin::app {

using namespace Qt::StringLiterals;

namespace {
constexpr int kTableColumns = 5;
// Columns 0 and 1 hold time and size, 2 to 6 the five tables, and 7, kStateColumn, the state.
// Changing the number of tables means changing all three constants together.
constexpr int kFirstTableColumn = 2;

QString sizeText(qint64 bytes) {
    return QLocale(QLocale::Chinese, QLocale::China)
        .formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}
} // namespace

BackupListModel::BackupListModel(QObject* parent) : QAbstractTableModel(parent) {}

void BackupListModel::reload(const QString& applicationFolder) {
    std::vector<Row> fresh;
    for (const BackupEntry& backup : listBackups(applicationFolder)) {
        Row row{backup, QFileInfo(backup.path).lastModified(), std::nullopt, {}};
        // A check carries over if path, size and modification time all agree; otherwise the row
        // starts as Unchecked.
        for (const Row& earlier : rows_) {
            if (earlier.backup.path == backup.path && earlier.backup.size == backup.size &&
                earlier.modified == row.modified)
                row.check = earlier.check;
        }
        try {
            row.rows = countRows(backup.path);
        } catch (const data::DbError& error) {
            // Replaces a check carried over above: a file whose rows cannot be counted is Damaged,
            // and its counts stay empty.
            row.check = {BackupState::Damaged, error.description()};
        }
        fresh.push_back(std::move(row));
    }
    // The new rows are complete before the reset begins, as the loop above still needs the old
    // ones for their checks.
    beginResetModel();
    rows_ = std::move(fresh);
    endResetModel();
}

void BackupListModel::setCheck(int row, const BackupCheck& check) {
    rows_.at(std::size_t(row)).check = check;
    // The whole row is announced, from column 0 to the state column, so views repaint all its
    // cells.
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

int BackupListModel::rowCount(const QModelIndex& parent) const {
    // A table has no child rows, so a valid parent gives 0.
    return parent.isValid() ? 0 : int(rows_.size());
}

int BackupListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kStateColumn + 1;
}

QVariant BackupListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const Row& row = rows_.at(std::size_t(index.row()));
    const int column = index.column();
    if (role == Qt::ToolTipRole && column == kStateColumn)
        return row.check.reason.isEmpty() ? QVariant() : QVariant(row.check.reason);
    if (role == Qt::TextAlignmentRole && column > 0 && column < kStateColumn)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    if (column == 0)
        return row.backup.time.toString(u"yyyy-MM-dd hh:mm:ss"_s);
    if (column == 1)
        return sizeText(row.backup.size);
    if (column == kStateColumn)
        return stateText(row.check.state);
    if (!row.rows)
        return u"—"_s;
    // Column 4, for example, shows element 2, the count of the third table.
    return QString::number(row.rows->at(std::size_t(column - kFirstTableColumn)));
}

QVariant BackupListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section > kStateColumn)
        return {};
    if (section == 0)
        return u"备份时间"_s;
    if (section == 1)
        return u"大小"_s;
    if (section == kStateColumn)
        return u"状态"_s;
    // Sections 0, 1 and 7 are handled above, so 2 to 6 remain and map to tables 0 to 4.
    return data::Schema::tables().at(std::size_t(section - kFirstTableColumn)).name;
}

QString rowSummary(const BackupListModel::Row& row) {
    if (!row.rows)
        return u"（无法读出各表的行数）"_s;
    QStringList parts;
    for (int i = 0; i < kTableColumns; ++i)
        parts << u"%1 %2 行"_s.arg(data::Schema::tables().at(std::size_t(i)).name)
                     .arg(row.rows->at(std::size_t(i)));
    return parts.join(u"、"_s);
}

} // namespace quorrin::app
