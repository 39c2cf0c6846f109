/*
 * Swaps a recording service in for the program's message box service and puts the previous one
 * back at the end. A message shown meanwhile goes through the nested service to answer(), which
 * records it and, for a question, takes the next answer from a queue the test filled beforehand.
 * Mistakes in the script are reported through QTest, so the object belongs inside a running test
 * function. The rest turns messages and their parts into text for failed comparisons.
 */
#include "ScriptedMessageBox.h"

#include <QTest>

namespace quorrin::test {

using app::Message;
using app::MessageAnswer;
using app::MessageButtons;

class ScriptedMessageBox::Service final : public app::MessageBoxService {
public:
    explicit Service(ScriptedMessageBox& script) : script_(script) {}
    MessageAnswer show(const Message& message) override { return script_.answer(message); }

private:
    ScriptedMessageBox& script_;
};

// previous_ is declared last, so the queue and the record already exist when the new service is
// installed.
ScriptedMessageBox::ScriptedMessageBox()
    : previous_(app::setMessageBoxService(std::make_unique<Service>(*this))) {}

ScriptedMessageBox::~ScriptedMessageBox() {
    app::setMessageBoxService(std::move(previous_));
    // A test that has already failed may have stopped before its questions came, so leftover
    // answers are not reported on top.
    if (!answers_.empty() && !QTest::currentTestFailed())
        QTest::qFail("scripted message-box answers were left unused", __FILE__, __LINE__);
}

void ScriptedMessageBox::queueAnswer(MessageAnswer answer) {
    if (answer == MessageAnswer::Ok)
        QTest::qFail("Ok boxes are answered without a script; queue Yes or No", __FILE__, __LINE__);
    else
        answers_.push_back(answer);
}

MessageAnswer ScriptedMessageBox::answer(const Message& message) {
    shown_.push_back(message);
    if (message.buttons == MessageButtons::Ok)
        return MessageAnswer::Ok;
    if (answers_.empty()) {
        const QByteArray failure = "a question was asked without a scripted answer: " + message.text.toUtf8();
        QTest::qFail(failure.constData(), __FILE__, __LINE__);
        // qFail() records the failure and returns, so the caller still needs an answer.
        return MessageAnswer::No;
    }
    const MessageAnswer next = answers_.front();
    answers_.pop_front();
    return next;
}

Message ScriptedMessageBox::last() const {
    if (shown_.empty()) {
        QTest::qFail("no message was shown", __FILE__, __LINE__);
        return {};
    }
    return shown_.back();
}

// Queued answers go too, so the destructor no longer counts them as unused.
void ScriptedMessageBox::clear() {
    shown_.clear();
    answers_.clear();
}

} // namespace quorrin::test

namespace quorrin::app {

namespace {

const char* nameOf(MessageIcon icon) {
    // Indexed by the enumerator's value, so the order must follow MessageIcon.
    static constexpr const char* names[] = {"None", "Information", "Warning", "Error"};
    return names[static_cast<int>(icon)];
}

const char* nameOf(MessageButtons buttons) {
    return buttons == MessageButtons::Ok ? "Ok" : "YesNo";
}

const char* nameOf(MessageAnswer answer) {
    static constexpr const char* names[] = {"Ok", "Yes", "No"};
    return names[static_cast<int>(answer)];
}

} // namespace

char* toString(MessageIcon icon) {
    // QTest releases the text with delete[], which matches qstrdup's allocation.
    return qstrdup(nameOf(icon));
}
char* toString(MessageButtons buttons) {
    return qstrdup(nameOf(buttons));
}
char* toString(MessageAnswer answer) {
    return qstrdup(nameOf(answer));
}

char* toString(const Message& message) {
    const QByteArray text = "\"" + message.text.toUtf8() + "\" / \"" + message.title.toUtf8() + "\" / " +
                            nameOf(message.icon) + " / " + nameOf(message.buttons);
    return qstrdup(text.constData());
}

} // namespace quorrin::app
