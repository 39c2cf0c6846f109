#include "kit/services/MessageBox.h"

#include "kit/services/MessageIcons.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyle>
#include <algorithm>
#include <utility>

namespace quorrin::app {

namespace {

QMessageBox::Icon qtIcon(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Error:
        return QMessageBox::Critical;
    case MessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

void sharpenIcon(QMessageBox& box) {
    // The style's icon is a bitmap of one pixel per point, which a scaled screen blurs; the icon is
    // drawn again here at the ratio of the screen the box opens on.
    const int extent = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
    const QPixmap sharp = messageIconPixmap(box.icon(), extent, box.devicePixelRatio());
    if (sharp.isNull())
        return;
    for (auto* label : box.findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        if (!label->pixmap().isNull())
            label->setPixmap(sharp);
}

std::unique_ptr<MessageBoxService>& current() {
    static std::unique_ptr<MessageBoxService> service = std::make_unique<QtMessageBoxService>();
    return service;
}

} // namespace

int titleWidth(const QString& title) {
    // The title bar holds the icon and the window buttons beside the title, each about a bar high.
    const QFont font = QApplication::font("QMdiSubWindowTitleBar");
    const int bar = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
    return QFontMetrics(font).horizontalAdvance(title) + 5 * bar;
}

namespace {

// A message box sizes itself to its text alone; a spacer across the box's grid is the one width it
// keeps to.
void widenTo(QMessageBox& box, int width) {
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), grid->rowCount(),
                      0, 1, grid->columnCount());
}

// The width of the widest line that names a file ("已导出到 /tmp/…/x.xlsx"), or 0: such a line is kept
// whole, since a path broken at a hyphen or a slash can be neither read nor copied.
int widestPathLine(const QString& text, const QFontMetrics& metrics) {
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1Char('/')) || line.contains(QLatin1String(" /")))
            widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

} // namespace

void widenForTitle(QMessageBox& box, const QString& title) {
    widenTo(box, titleWidth(title)); // a short text would cut the title
}

MessageAnswer QtMessageBoxService::show(const Message& message) {
    // Messages break their lines with CRLF; a label breaks at LF alone.
    QString text = message.text;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QMessageBox box(qtIcon(message.icon), message.title, text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    widenForTitle(box, message.title);
    if (const int pathLine = widestPathLine(text, box.fontMetrics()); pathLine > 0) {
        // Beside the line: the icon, the spacing and the box's margins.
        const int icon = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
        widenTo(box, pathLine + icon + 4 * box.style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing) + 48);
    }
    sharpenIcon(box);
    if (message.buttons == MessageButtons::Ok) {
        QPushButton* ok = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
        box.setDefaultButton(ok);
        box.setEscapeButton(ok);
        box.exec();
        return MessageAnswer::Ok;
    }
    QPushButton* yes = box.addButton(QStringLiteral("是(&Y)"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("否(&N)"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes ? MessageAnswer::Yes : MessageAnswer::No;
}

MessageBoxService& messageBox() {
    return *current();
}

std::unique_ptr<MessageBoxService> setMessageBoxService(std::unique_ptr<MessageBoxService> service) {
    if (!service)
        service = std::make_unique<QtMessageBoxService>();
    return std::exchange(current(), std::move(service));
}

MessageAnswer showMessage(const QString& text, const QString& title, MessageIcon icon,
                          MessageButtons buttons) {
    return messageBox().show(Message{text, title, icon, buttons});
}

} // namespace quorrin::app
