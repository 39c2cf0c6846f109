#pragma once

// Every report to the user goes through one modal message-box service, so that tests can replace it
// with a scripted one that records what was shown and answers in turn.

#include <QString>
#include <memory>

class QMessageBox;

namespace quorrin::app {

// The caption of messages that have no title of their own, and of the main window.
inline QString applicationTitle() {
    return QStringLiteral("Quorrin");
}

enum class MessageIcon { None, Information, Warning, Error };
enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };

struct Message {
    QString text;
    QString title;
    MessageIcon icon = MessageIcon::None;
    MessageButtons buttons = MessageButtons::Ok;

    bool operator==(const Message&) const = default;
};

class MessageBoxService {
public:
    virtual ~MessageBoxService() = default;
    // Shows the message modally and returns the button the user chose: Ok for an Ok box, Yes or No for
    // a question.
    virtual MessageAnswer show(const Message& message) = 0;
};

// The real message box: QMessageBox with the given icon, buttons "确定" or "是(Y)"/"否(N)", modal over
// the active window. Screen readers announce it as an alert. Escape answers "否" to a question.
// The width a window needs for `title` to show whole in its title bar.
int titleWidth(const QString& title);
// Makes `box` at least that wide for `title`.
void widenForTitle(QMessageBox& box, const QString& title);

class QtMessageBoxService final : public MessageBoxService {
public:
    MessageAnswer show(const Message& message) override;
};

// The process-wide service; a QtMessageBoxService until one is set.
MessageBoxService& messageBox();
// Makes `service` the current one (null: the real message box again) and returns the previous one,
// so that a test can put it back.
std::unique_ptr<MessageBoxService> setMessageBoxService(std::unique_ptr<MessageBoxService> service);

// Shows a message through the current service. Pass applicationTitle() where a message has no title.
MessageAnswer showMessage(const QString& text, const QString& title, MessageIcon icon,
                          MessageButtons buttons = MessageButtons::Ok);

} // namespace quorrin::app
