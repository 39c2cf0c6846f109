/*
 * Keeps a cursor, y_, that runs down the printable area in device units; each drawing call places
 * its piece there and moves the cursor past it. Pieces other than the title first ask keepTogether
 * for room, which may start a page and put the cursor back at the top, so a position must be taken
 * after that call. Callers check isActive() before drawing, as a painter that cannot begin leaves
 * the area empty.
 */
#include "reports/PageWriter.h"

#include "kit/services/ChineseFonts.h"

#include <QFontMetricsF>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>

namespace quorrin::reports {

PageWriter::PageWriter(QPagedPaintDevice& device) : device_(device) {
    // The layout is set before begin() and the size is read after it, so that area_ measures the
    // A4 page inside its margins.
    device_.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                      QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
    if (!painter_.begin(&device_))
        return;
    // The painter's origin is the top-left corner of the printable area.
    area_ = QRectF(QPointF(0, 0), QSizeF(device_.width(), device_.height()));
    y_ = area_.top();
}

// An inch is 25.4 mm: at 300 dpi, 10 mm give 10 * 300 / 25.4, about 118 units. Methods that hold a
// height in units apply the inverse before they call keepTogether.
double PageWriter::millimetres(double mm) const {
    return mm * device_.logicalDpiY() / 25.4;
}

QFont PageWriter::font(double pointSize, bool bold) const {
    QFont font;
    // Latin letters and digits from a Latin font: Qt's PDF writer leaves the digits that the CJK font
    // shapes next to Latin letters out of the text layer, so that they could not be searched or copied.
    font.setFamilies({QStringLiteral("DejaVu Serif"), app::serifFontFamily()});
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

double PageWriter::lineHeight(const QFont& font) const {
    return QFontMetricsF(font, &device_).lineSpacing() * 1.25;
}

void PageWriter::keepTogether(double heightMm) {
    const double height = millimetres(heightMm);
    // At the top of a page no break is made, so a piece taller than the page does not leave a
    // blank page before it.
    if (y_ > area_.top() && y_ + height > area_.bottom()) {
        device_.newPage();
        y_ = area_.top();
    }
}

void PageWriter::skip(double mm) {
    y_ += millimetres(mm);
}

void PageWriter::title(const QString& text) {
    const QFont titleFont = font(18, true);
    const double height = lineHeight(titleFont);
    painter_.setFont(titleFont);
    painter_.drawText(QRectF(area_.left(), y_, area_.width(), height), Qt::AlignHCenter | Qt::AlignVCenter,
                      text);
    y_ += height + millimetres(2);
}

void PageWriter::heading(const QString& text) {
    const QFont headingFont = font(13, true);
    const double height = lineHeight(headingFont);
    // Room for three lines is asked for though only one is drawn, so that a heading is not left
    // alone at the foot of a page.
    keepTogether(3 * height * 25.4 / device_.logicalDpiY());
    skip(2);
    painter_.setFont(headingFont);
    painter_.drawText(QRectF(area_.left(), y_, area_.width(), height), Qt::AlignLeft | Qt::AlignVCenter,
                      text);
    y_ += height;
}

void PageWriter::paragraph(const QString& text, double pointSize) {
    const QFont textFont = font(pointSize);
    painter_.setFont(textFont);
    // Measured at the full line width first, because the wrapped height decides on the page break;
    // the break may move y_, so the final rectangle is built after it.
    const QRectF bounds = painter_.boundingRect(QRectF(area_.left(), y_, area_.width(), area_.height()),
                                                Qt::TextWordWrap, text);
    keepTogether(bounds.height() * 25.4 / device_.logicalDpiY());
    const QRectF place(area_.left(), y_, area_.width(), bounds.height());
    painter_.drawText(place, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
    y_ += bounds.height() + millimetres(1);
}

void PageWriter::columns(const QStringList& texts, const std::vector<double>& shares, bool bold) {
    const QFont cellFont = font(10, bold);
    const double height = lineHeight(cellFont);
    keepTogether(height * 25.4 / device_.logicalDpiY());
    painter_.setFont(cellFont);
    double x = area_.left();
    // The shorter list ends the row: three texts with two shares draw two cells.
    for (qsizetype i = 0; i < texts.size() && std::size_t(i) < shares.size(); ++i) {
        const double width = area_.width() * shares[std::size_t(i)];
        painter_.drawText(QRectF(x, y_, width - millimetres(1), height), Qt::AlignLeft | Qt::AlignVCenter,
                          texts[i]);
        x += width;
    }
    y_ += height;
}

void PageWriter::table(const QStringList& header, const std::vector<QStringList>& rows,
                       const std::vector<double>& shares) {
    const double rowMm = lineHeight(font(10)) * 25.4 / device_.logicalDpiY();
    keepTogether(2 * rowMm);
    columns(header, shares, true);
    painter_.drawLine(QPointF(area_.left(), y_), QPointF(area_.right(), y_));
    for (const QStringList& row : rows) {
        // The break is made here, before columns() would make it for the row, because only here is
        // the header repeated on the new page.
        if (y_ + millimetres(rowMm) > area_.bottom()) {
            keepTogether(2 * rowMm);
            columns(header, shares, true);
        }
        columns(row, shares);
    }
    skip(1);
}

void PageWriter::figure(double heightMm, const std::function<void(QPainter&, const QRectF&)>& paint) {
    keepTogether(heightMm);
    const QRectF place(area_.left(), y_, area_.width(), millimetres(heightMm));
    // A pen, font or transform that the callback sets must not carry over to the pieces drawn
    // after the figure.
    painter_.save();
    paint(painter_, place);
    painter_.restore();
    y_ += place.height() + millimetres(2);
}

} // namespace quorrin::reports
