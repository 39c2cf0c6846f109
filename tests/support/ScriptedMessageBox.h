#pragma once

// Replaces the message box for as long as it lives. It records every message shown and answers
// without showing anything: an Ok box with Ok, a Yes/No question with the next scripted answer.
// A question without a scripted answer fails the test (and is answered No, the answer that changes
// nothing); answers still queued when the fixture goes fail it too.
//
//     ScriptedMessageBox box;
//     box.queueAnswer(MessageAnswer::Yes);
//     ... click ...
//     QCOMPARE(box.shown(), (std::vector<Message>{{u"确定要退出系统吗？"_s, u"退出系统"_s,
//                                                   MessageIcon::Information, MessageButtons::YesNo}}));

#include "kit/services/MessageBox.h"

#include <deque>
#include <memory>
#include <vector>

namespace quorrin::test {

class ScriptedMessageBox {
public:
    ScriptedMessageBox();
    ~ScriptedMessageBox();
    ScriptedMessageBox(const ScriptedMessageBox&) = delete;
    ScriptedMessageBox& operator=(const ScriptedMessageBox&) = delete;

    // The answer to the next question: Yes or No.
    void queueAnswer(app::MessageAnswer answer);

    const std::vector<app::Message>& shown() const { return shown_; }
    // The last message shown; fails the test when none was.
    app::Message last() const;
    void clear();

private:
    class Service;

    app::MessageAnswer answer(const app::Message& message);

    std::deque<app::MessageAnswer> answers_;
    std::vector<app::Message> shown_;
    std::unique_ptr<app::MessageBoxService> previous_;
};

} // namespace quorrin::test

namespace quorrin::app {
// So that QCOMPARE prints the messages that differ.
char* toString(const Message& message);
char* toString(MessageIcon icon);
char* toString(MessageButtons buttons);
char* toString(MessageAnswer answer);
} // namespace quorrin::app
