/*
 * Runs one paint callback against up to two devices: a PDF file in the private folder, then a
 * printer if the user accepts the dialog. The callback must therefore be repeatable, and what it
 * captures must live until deliverReport returns. Without a path or a written PDF the delivery
 * ends with an empty string; a failure to open the PDF does not end it.
 */
#include "reports/ReportOutput.h"

#include "kit/export/ExportError.h"
#include "kit/export/PrivateTempFolder.h"
#include "kit/export/SpreadsheetLauncher.h"
#include "kit/services/MessageBox.h"

#include <QDir>
#include <QFile>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

using namespace Qt::StringLiterals;

namespace quorrin::reports {

namespace {

void offerPrinter(const PaintPages& paint, QWidget* parent) {
    if (QPrinterInfo::availablePrinters().isEmpty())
        return;
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, parent);
    if (dialog.exec() == QDialog::Accepted)
        paint(printer);
}

} // namespace

bool writePdf(const QString& path, const QString& title, const PaintPages& paint) {
    {
        QPdfWriter writer(path);
        writer.setTitle(title);
        writer.setCreator(app::applicationTitle());
        // Set before painting, because a PageWriter reads the page size when it is built.
        writer.setResolution(300);
        paint(writer);
    }
    // The block above has destroyed the writer by now, so the size read is that of the finished
    // file.
    QFile file(path);
    if (!file.exists() || file.size() == 0) {
        QFile::remove(path);
        return false;
    }
    // The pages carry personal data.
    return file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QString deliverReport(const QString& title, const PaintPages& paint, QWidget* parent) {
    QString path;
    try {
        path = app::PrivateTempFolder().newFilePath(u"pdf"_s);
    } catch (const app::ExportError& error) {
        app::showMessage(error.description(), app::applicationTitle(), app::MessageIcon::Error);
        return {};
    }
    if (!writePdf(path, title, paint)) {
        app::showMessage(u"无法写入报告文件“%1”。"_s.arg(QDir::toNativeSeparators(path)),
                         app::applicationTitle(), app::MessageIcon::Error);
        return {};
    }
    // The PDF is already written, so a launcher error only warns: printing is still offered and
    // the path still returned.
    try {
        app::documentLauncher().open(path);
    } catch (const app::ExportError& error) {
        app::showMessage(
            u"报告已保存为“%1”，但无法打开：%2"_s.arg(QDir::toNativeSeparators(path), error.description()),
            app::applicationTitle(), app::MessageIcon::Warning);
    }
    offerPrinter(paint, parent);
    return path;
}

} // namespace quorrin::reports
