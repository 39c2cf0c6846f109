#include "kit/services/BackgroundWait.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QTimer>
#include <QWidget>

namespace quorrin::app {

namespace {
constexpr int PollIntervalMs = 50;
}

void waitKeepingWindowsPainted(const QFuture<void>& work, const QWidget* dialog,
                               const std::function<void()>& poll) {
    QFutureWatcher<void> watcher; // its end wakes the wait at once
    watcher.setFuture(work);
    // poll runs on the timer, not on every turn of the loop: a poll that moves a progress dialog makes
    // events of its own, and polling on each of them kept the thread busy for the whole wait.
    QTimer wake;
    if (poll)
        QObject::connect(&wake, &QTimer::timeout, poll);
    wake.start(PollIntervalMs);
    if (poll)
        poll();
    while (!work.isFinished()) {
        const bool dialogShown = dialog && dialog->isVisible();
        QCoreApplication::processEvents(
            QEventLoop::WaitForMoreEvents |
            (dialogShown ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents));
    }
}

} // namespace quorrin::app
