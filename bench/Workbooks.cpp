/*
 * Lets exports run in a benchmark without opening a spreadsheet: the launcher installed here only
 * notes the workbook's path in one static string, from which removeLast takes it to delete the
 * file and return its size.
 */
#include "Workbooks.h"

#include <QFile>
#include <QFileInfo>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

namespace quorrin::bench {

namespace {

class WorkbookCatcher final : public app::SpreadsheetLauncher {
public:
    explicit WorkbookCatcher(QString& opened) : opened_(opened) {}
    void open(const QString& workbookPath) override { opened_ = workbookPath; }

private:
    QString& opened_;
};

} // namespace

Checksum removeWorkbook(const QString& path) {
    const qint64 size = QFileInfo(path).size();
    if (size <= 0 || !QFile::remove(path))
        throw std::runtime_error("no workbook was written at " + path.toStdString());
    return Checksum(size);
}

namespace {

QString& lastOpened() {
    static QString path;
    return path;
}

} // namespace

CaughtWorkbooks::CaughtWorkbooks() {
    // Installed once per process; the catcher's reference stays valid because the string it refers
    // to is static.
    static const bool installed = [] {
        app::setSpreadsheetLauncher(std::make_unique<WorkbookCatcher>(lastOpened()));
        return true;
    }();
    (void)installed;
}

Checksum CaughtWorkbooks::removeLast() {
    // The noted path is emptied as it is taken, so a second call without a new export throws.
    return removeWorkbook(std::exchange(lastOpened(), QString()));
}

} // namespace quorrin::bench
