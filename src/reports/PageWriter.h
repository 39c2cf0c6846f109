#pragma once

#include <QFont>
#include <QPainter>
#include <QRectF>
#include <QStringList>
#include <functional>
#include <vector>

class QPagedPaintDevice;

namespace quorrin::reports {

// Lays text, tables and figures down an A4 page from the top, starting a new page when the next
// piece does not fit. Lengths are in millimetres; the device's own units are used inside.
class PageWriter {
public:
    // Sets the device to A4, portrait, with 15 mm margins; painting starts on the first page.
    explicit PageWriter(QPagedPaintDevice& device);

    bool isActive() const { return painter_.isActive(); }
    QPainter& painter() { return painter_; }

    // The printable area of a page, in device units.
    QRectF pageArea() const { return area_; }
    double millimetres(double mm) const;
    // Where the next piece begins, in device units.
    double top() const { return y_; }

    void title(const QString& text);
    void heading(const QString& text);
    void paragraph(const QString& text, double pointSize = 10.5);
    // A row of texts in columns whose widths are shares of the line (summing to 1).
    void columns(const QStringList& texts, const std::vector<double>& shares, bool bold = false);
    // A header row and rows; the header is repeated after a page break.
    void table(const QStringList& header, const std::vector<QStringList>& rows,
               const std::vector<double>& shares);
    // A figure of the given height across the line, painted into its rectangle.
    void figure(double heightMm, const std::function<void(QPainter&, const QRectF&)>& paint);
    // Moves down by `mm` (for example a blank line).
    void skip(double mm);
    // A new page unless `heightMm` still fits on this one.
    void keepTogether(double heightMm);

    QFont font(double pointSize, bool bold = false) const;

private:
    double lineHeight(const QFont& font) const;

    QPagedPaintDevice& device_;
    QPainter painter_;
    QRectF area_;
    double y_ = 0;
};

} // namespace quorrin::reports
