/*
 * Drives the Qt event loop for measures that show windows, and gauges how long the UI thread stays
 * away from it. Waiting and gauging both rest on a precise 1 ms timer: in waitUntil it wakes the
 * loop, in StallGauge the longest gap between its shots is the stall.
 */
#include "BenchUi.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QWidget>
#include <algorithm>
#include <memory>

namespace quorrin::bench {

void waitUntil(const std::function<bool()>& done, const char* what, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    // Wakes the wait at least every millisecond, whatever else comes.
    QTimer wake;
    wake.setTimerType(Qt::PreciseTimer);
    wake.start(1);
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            throw std::runtime_error(std::string("timed out waiting for ") + what);
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

void paintNow(QWidget& widget) {
    widget.repaint();
}

void showAndPaintPlainWindow(QSize size) {
    QWidget window;
    window.resize(size);
    window.show();
    QCoreApplication::processEvents();
    paintNow(window);
}

StallGauge::StallGauge() {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(1);
    connect(&timer_, &QTimer::timeout, this, &StallGauge::shot);
    clock_.start();
}

void StallGauge::shot() {
    const qint64 now = clock_.nsecsElapsed();
    // Shots at 5 ms and then at 42 ms make a gap of 37 ms.
    longestGapNs_ = std::max(longestGapNs_, now - lastShotNs_);
    lastShotNs_ = now;
}

double StallGauge::stallDuring(const std::function<void()>& work) {
    QEventLoop loop;
    bool finished = false;
    std::exception_ptr failure;
    // The 20 ms let the timer shoot regularly before the work begins.
    QTimer::singleShot(20, &loop, [&] {
        try {
            work();
        } catch (...) {
            // Carried out of the slot and rethrown after the loop, since exceptions must not pass
            // through Qt's event dispatch.
            failure = std::current_exception();
        }
        finished = true;
        // The loop runs on so that the first shot after the work is delivered; that shot records
        // the gap.
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
    });
    lastShotNs_ = clock_.nsecsElapsed();
    longestGapNs_ = 0;
    timer_.start();
    loop.exec();
    timer_.stop();
    if (failure)
        std::rethrow_exception(failure);
    if (!finished)
        throw std::runtime_error("the measured work did not run");
    return double(longestGapNs_) / 1e6;
}

} // namespace quorrin::bench
