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

void widenForTitle(QMessageBox& box, const QString& title) {
    // A message box sizes itself to its text alone, and a short text would cut its title; a spacer
    // across the box's grid is the one width it keeps to.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(titleWidth(title), 0, QSizePolicy::Fixed, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
}

MessageAnswer QtMessageBoxService::show(const Message& message) {
    // Messages break their lines with CRLF; a label breaks at LF alone.
    QString text = message.text;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QMessageBox box(qtIcon(message.icon), message.title, text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    widenForTitle(box, message.title);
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
