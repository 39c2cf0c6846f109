#include "kit/services/BackgroundWait.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <atomic>
#include <chrono>
#include <thread>

using namespace quorrin::app;

class BackgroundWaitTest : public QObject {
    Q_OBJECT

private slots:
    // Events that never stop coming, as a repainting progress dialog makes them, do not make the poll
    // run on each of them: it keeps to its 50 ms, and the wait ends with the work.
    void pollKeepsItsPaceWhileEventsKeepComing() {
        std::atomic<bool> release{false};
        QFuture<void> work = QtConcurrent::run([&release] {
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        });
        QTimer busy; // an event on every turn of the loop
        busy.start(0);
        QTimer::singleShot(500, [&release] { release = true; });
        int polls = 0;
        QElapsedTimer clock;
        clock.start();
        waitKeepingWindowsPainted(work, nullptr, [&polls] { ++polls; });
        QVERIFY(work.isFinished());
        QVERIFY2(polls >= 2, qPrintable(QString::number(polls)));
        QVERIFY2(polls <= int(clock.elapsed() / 50) + 2, qPrintable(QString::number(polls)));
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    BackgroundWaitTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "BackgroundWaitTest.moc"
