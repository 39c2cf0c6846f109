#pragma once

#include <QString>
#include <memory>

namespace quorrin::app {

// Shows a written workbook to the user as a new, unsaved document. open() returns once the
// application has been started, and throws ExportError, naming the workbook so that the user can
// open it by hand, when none can be started or it ends at once with a failure.
class SpreadsheetLauncher {
public:
    virtual ~SpreadsheetLauncher() = default;
    virtual void open(const QString& workbookPath) = 0;
};

// LibreOffice Calc when soffice is on the PATH, with the file as a template (-n) so that it comes
// up untitled; otherwise the desktop's default handler through xdg-open.
class DesktopSpreadsheetLauncher final : public SpreadsheetLauncher {
public:
    void open(const QString& workbookPath) override;
};

// The desktop's default handler (xdg-open) for a written document of any kind, such as a printed
// report: the same replaceable kind of launcher, with its own slot below.
class DesktopDocumentLauncher final : public SpreadsheetLauncher {
public:
    void open(const QString& documentPath) override;
};

// "已导出到 " and the workbook's full path: what the user is told after an export, and with a launch
// that failed.
QString exportedTo(const QString& workbookPath);

// The launcher the export uses: the desktop one unless replaced.
SpreadsheetLauncher& spreadsheetLauncher();

// Installs launcher for the whole process (the desktop one again when null) and returns the one
// it replaces, which is null when none had been made yet.
std::unique_ptr<SpreadsheetLauncher> setSpreadsheetLauncher(std::unique_ptr<SpreadsheetLauncher> launcher);

// The launcher of other documents, such as reports: DesktopDocumentLauncher unless replaced.
SpreadsheetLauncher& documentLauncher();
std::unique_ptr<SpreadsheetLauncher> setDocumentLauncher(std::unique_ptr<SpreadsheetLauncher> launcher);

} // namespace quorrin::app
