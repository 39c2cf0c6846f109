/*
 * Opens workbooks and documents in the desktop's programs, started detached so that they can
 * outlive this one. Callers reach a launcher through spreadsheetLauncher or documentLauncher,
 * which create the desktop one on first use unless another was set. Each kind has its own slot, so
 * replacing one leaves the other alone. A program that is not found or does not start is reported
 * as ExportError.
 */
#include "SpreadsheetLauncher.h"

#include "ExportError.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <utility>

namespace quorrin::app {

namespace {

// Returns the pointer by reference, so that the getter and the setter work on the same slot. Null
// means that no launcher is in place yet.
std::unique_ptr<SpreadsheetLauncher>& installedLauncher() {
    static std::unique_ptr<SpreadsheetLauncher> launcher;
    return launcher;
}

std::unique_ptr<SpreadsheetLauncher>& installedDocumentLauncher() {
    static std::unique_ptr<SpreadsheetLauncher> launcher;
    return launcher;
}

} // namespace

void DesktopSpreadsheetLauncher::open(const QString& workbookPath) {
    // Absolute, so that the name can never be read as an option.
    const QString file = QFileInfo(workbookPath).absoluteFilePath();
    QString program = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    // With -n the file serves as a template: Calc shows a new document, and a plain save there
    // does not write over the workbook.
    QStringList arguments{QStringLiteral("--calc"), QStringLiteral("-n"), file};
    // xdg-open chooses the program by file type and does not know the options of soffice, so the
    // whole argument list is replaced.
    if (program.isEmpty()) {
        program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
        arguments = QStringList{file};
    }
    if (program.isEmpty())
        throw ExportError(QStringLiteral("找不到可以打开工作簿的电子表格程序，请安装 LibreOffice Calc。"));
    if (!QProcess::startDetached(program, arguments))
        throw ExportError(
            QStringLiteral("无法启动电子表格程序“%1”。").arg(QDir::toNativeSeparators(program)));
}

void DesktopDocumentLauncher::open(const QString& documentPath) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (program.isEmpty())
        throw ExportError(QStringLiteral("找不到桌面的文件打开程序（xdg-open）。"));
    // Absolute, so that the name can never be read as an option.
    if (!QProcess::startDetached(program, QStringList{QFileInfo(documentPath).absoluteFilePath()}))
        throw ExportError(QStringLiteral("无法启动程序“%1”。").arg(QDir::toNativeSeparators(program)));
}

// The reference holds only as long as the launcher does: after setSpreadsheetLauncher, the old one
// belongs to whoever took the returned pointer.
SpreadsheetLauncher& spreadsheetLauncher() {
    auto& launcher = installedLauncher();
    if (!launcher)
        launcher = std::make_unique<DesktopSpreadsheetLauncher>();
    return *launcher;
}

// Hands back the previous launcher, or null if there was none, so that the caller can restore it.
// Setting null makes the next spreadsheetLauncher call create the desktop one again.
std::unique_ptr<SpreadsheetLauncher> setSpreadsheetLauncher(std::unique_ptr<SpreadsheetLauncher> launcher) {
    return std::exchange(installedLauncher(), std::move(launcher));
}

SpreadsheetLauncher& documentLauncher() {
    auto& launcher = installedDocumentLauncher();
    if (!launcher)
        launcher = std::make_unique<DesktopDocumentLauncher>();
    return *launcher;
}

std::unique_ptr<SpreadsheetLauncher> setDocumentLauncher(std::unique_ptr<SpreadsheetLauncher> launcher) {
    return std::exchange(installedDocumentLauncher(), std::move(launcher));
}

} // namespace quorrin::app
