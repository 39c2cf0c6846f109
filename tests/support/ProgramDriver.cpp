/*
 * Drives the running program from inside its own event loop. A timer calls tick, which answers an
 * open message box or else queues the next step. stage_ carries the steps forward: fill in the
 * login window and submit it, trigger the menu item, then call work each time a step finds the
 * wanted window visible. Events are reported on standard output, one line each.
 */
#include "ProgramDriver.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cstdio>

namespace quorrin::test {

namespace {

QWidget* shownWindow(const QString& name) {
    auto* window = ProgramDriver::findAnywhere<QWidget>(name);
    return window && window->isVisible() ? window : nullptr;
}

} // namespace

ProgramDriver::ProgramDriver(const QString& menuItem, const QString& window)
    : menuItem_(menuItem), window_(window) {
    connect(&ticks_, &QTimer::timeout, this, &ProgramDriver::tick);
    ticks_.start(1);
}

void ProgramDriver::say(const QByteArray& line) {
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    // Standard output is block-buffered when it is a pipe, so without the flush a reader would
    // wait for lines, and a crash would lose them.
    std::fflush(stdout);
}

void ProgramDriver::typeInto(QWidget& window, const QString& name, const QString& text) {
    QWidget* target = window.findChild<QWidget*>(name);
    // A combo box that is not editable has no line edit, so it is reported as missing too.
    if (auto* combo = qobject_cast<QComboBox*>(target))
        target = combo->lineEdit();
    if (!target)
        return say("missing " + name.toUtf8());
    QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
    bool latin = true;
    for (const QChar c : text)
        latin = latin && c.unicode() < 0x80;
    if (latin) {
        QTest::keyClicks(target, text);
        return;
    }
    // Text with a character from 0x80 up arrives whole, as an input method commits it, and
    // replaces the selection made by Ctrl+A.
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(target, &commit);
}

void ProgramDriver::click(QWidget& window, const QString& name) {
    QTest::mouseClick(window.findChild<QPushButton*>(name), Qt::LeftButton);
}

// Message boxes are answered even while a step waits inside one; the next step comes only when none is
// open and the last step has returned.
void ProgramDriver::tick() {
    if (answerMessageBox() || busy_ || QApplication::activeModalWidget())
        return;
    // Not in this slot: a timer does not fire again while its slot runs, and a step may wait in a
    // message box that the next tick has to answer.
    busy_ = true;
    QTimer::singleShot(0, this, [this] {
        step();
        busy_ = false;
    });
}

bool ProgramDriver::answerMessageBox() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box)
        return false;
    // The same box can still be open on later ticks; answered_ keeps it from being reported and
    // clicked again.
    if (box != answered_) {
        answered_ = box;
        // Hex keeps a text with line breaks on one output line: "Ok" gives "shown 4f6b".
        say("shown " + box->text().toUtf8().toHex());
        QPushButton* button = box->defaultButton();
        if (!button && !box->buttons().isEmpty())
            button = qobject_cast<QPushButton*>(box->buttons().front());
        if (button)
            button->click();
    }
    return true;
}

void ProgramDriver::step() {
    switch (stage_) {
    case Stage::LogIn:
        if (QWidget* login = shownWindow(QStringLiteral("FrmLogin"))) {
            typeInto(*login, QStringLiteral("TxtUserName"), qEnvironmentVariable("QUORRIN_DRIVER_USER"));
            typeInto(*login, QStringLiteral("TxtPassword"), qEnvironmentVariable("QUORRIN_DRIVER_PASSWORD"));
            stage_ = Stage::OpenWindow;
            click(*login, QStringLiteral("CmdLogin"));
        }
        return;
    case Stage::OpenWindow:
        // While the item is missing or disabled the stage stays, and a later tick tries again.
        if (auto* item = findAnywhere<QAction>(menuItem_); item && item->isEnabled()) {
            stage_ = Stage::Work;
            item->trigger();
        }
        return;
    case Stage::Work:
        if (QWidget* window = shownWindow(window_))
            work(*window);
        return;
    }
}

} // namespace quorrin::test
