#pragma once

#include <QString>
#include <functional>

class QPagedPaintDevice;
class QWidget;

namespace quorrin::reports {

using PaintPages = std::function<void(QPagedPaintDevice&)>;

// Writes the pages as a PDF (A4, fonts embedded) into the user's private export folder, readable by
// the owner only, and shows it with the desktop's handler (the replaceable document launcher). Where a
// printer exists, the print dialog is offered too. Every failure is told in a message box: a file that
// was written but could not be shown is named with its folder. Returns the path written, or empty.
QString deliverReport(const QString& title, const PaintPages& paint, QWidget* parent);

// Only the writing: the PDF at `path`; false when it could not be written.
bool writePdf(const QString& path, const QString& title, const PaintPages& paint);

} // namespace quorrin::reports
