/*
 * Gives the query-window tests two views of the same rows to compare: the workbook an export
 * wrote, read by a separate Python process, and the grid's model as displayed. A WorkbookRecorder
 * swaps in its own launcher, which collects the exported paths for lastSheet to read. Both sides
 * come out as a Sheet, and exportedFormOf evens out how they write dates.
 */
#include "QueryTestSupport.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QtDebug>
#include <cmath>

namespace quorrin::test {

// Refers to the recorder's own list, so it must not be called after the recorder is gone.
class WorkbookRecorder::Launcher final : public app::SpreadsheetLauncher {
public:
    explicit Launcher(QStringList& opened) : opened_(opened) {}
    void open(const QString& workbookPath) override { opened_.append(workbookPath); }

private:
    QStringList& opened_;
};

// opened_ is declared before previous_, so the list exists by the time the launcher binds to it.
WorkbookRecorder::WorkbookRecorder()
    : previous_(app::setSpreadsheetLauncher(std::make_unique<Launcher>(opened_))) {}

WorkbookRecorder::~WorkbookRecorder() {
    // The earlier launcher goes back first, while opened_ is still alive.
    app::setSpreadsheetLauncher(std::move(previous_));
    for (const QString& path : opened_)
        QFile::remove(path);
}

namespace {

QString cellText(const QJsonValue& cell) {
    if (cell.isNull())
        return {};
    const QJsonValue value = cell.toObject().value(QLatin1String("value"));
    if (value.isDouble()) {
        const double number = value.toDouble();
        // A whole number goes through qint64 because QString::number keeps six significant digits
        // of a double: 12345678 would become "1.23457e+07". A value such as 1.5 stays "1.5".
        return number == std::floor(number) ? QString::number(qint64(number)) : QString::number(number);
    }
    return value.toVariant().toString();
}

} // namespace

Sheet WorkbookRecorder::lastSheet() const {
    if (opened_.isEmpty())
        return {};
    QProcess reader;
    reader.start(QStringLiteral(QUORRIN_OPENPYXL_PYTHON),
                 {QStringLiteral(QUORRIN_DUMP_XLSX_SCRIPT), opened_.last()});
    // -1 waits without a time limit. A process that never started also makes waitForFinished
    // return false, so it ends here too.
    if (!reader.waitForFinished(-1) || reader.exitStatus() != QProcess::NormalExit ||
        reader.exitCode() != 0) {
        qWarning().noquote() << "cannot read" << opened_.last() << reader.readAllStandardError();
        return {};
    }
    Sheet sheet;
    const QJsonArray rows = QJsonDocument::fromJson(reader.readAllStandardOutput())
                                .object()
                                .value(QLatin1String("rows"))
                                .toArray();
    for (const QJsonValue& row : rows) {
        QStringList cells;
        for (const QJsonValue& cell : row.toArray())
            cells << cellText(cell);
        sheet.push_back(cells);
    }
    return sheet;
}

Sheet shownSheet(const QAbstractItemView& grid) {
    const QAbstractItemModel& model = *grid.model();
    Sheet sheet;
    QStringList header;
    for (int column = 0; column < model.columnCount(); ++column)
        header << model.headerData(column, Qt::Horizontal).toString();
    sheet.push_back(header);
    for (int row = 0; row < model.rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model.columnCount(); ++column)
            cells << model.index(row, column).data().toString();
        sheet.push_back(cells);
    }
    return sheet;
}

Sheet exportedFormOf(const QAbstractItemView& grid) {
    static const QRegularExpression dateOnly(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    Sheet sheet = shownSheet(grid);
    // Starts at 1 to leave the header alone. "2024-03-01" becomes "2024-03-01 00:00:00", while
    // "2024-03-01 09:30:00" does not match the anchored pattern and stays.
    for (std::size_t row = 1; row < sheet.size(); ++row)
        for (QString& cell : sheet[row])
            if (dateOnly.match(cell).hasMatch())
                cell += QStringLiteral(" 00:00:00");
    return sheet;
}

QStringList shownColumn(const QAbstractItemView& grid, const QString& header) {
    const QAbstractItemModel& model = *grid.model();
    QStringList cells;
    for (int column = 0; column < model.columnCount(); ++column) {
        // Columns with the same header are all read, one after another; an unknown header gives an
        // empty list, just as a grid without rows does.
        if (model.headerData(column, Qt::Horizontal).toString() != header)
            continue;
        for (int row = 0; row < model.rowCount(); ++row)
            cells << model.index(row, column).data().toString();
    }
    return cells;
}

} // namespace quorrin::test
