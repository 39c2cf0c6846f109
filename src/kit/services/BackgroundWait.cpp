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
    QTimer wake;
    wake.start(PollIntervalMs);
    while (!work.isFinished()) {
        if (poll)
            poll();
        const bool dialogShown = dialog && dialog->isVisible();
        QCoreApplication::processEvents(
            QEventLoop::WaitForMoreEvents |
            (dialogShown ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents));
    }
}

} // namespace quorrin::app
