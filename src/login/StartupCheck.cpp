/*
 * Runs the database check on a worker thread and brings the result back through a future watcher.
 * start() launches quickCheckOf, the watcher's signal leads to finish(), and finish() records the
 * outcome and emits the signal that ends await(). The free functions reach the registered check
 * through one guarded pointer.
 */
#include "login/StartupCheck.h"

#include "data/Connection.h"
#include "data/Schema.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <utility>

namespace quorrin::app {

namespace {

// A DbError travels back as a value, so an empty result means that the file passed.
std::optional<data::DbError> quickCheckOf(const QString& connectionString) {
    try {
        data::Connection connection(connectionString);
        connection.open();
        data::Schema::quickCheck(connection);
        return std::nullopt;
    } catch (const data::DbError& error) {
        return error;
    }
}

} // namespace

StartupCheck::StartupCheck(QString connectionString, QObject* parent)
    : QObject(parent), connectionString_(std::move(connectionString)) {
    // Connected before start() sets the future, so that a quick finish is not missed.
    connect(&watcher_, &QFutureWatcher<Outcome>::finished, this, &StartupCheck::finish);
}

StartupCheck::~StartupCheck() {
    watcher_.waitForFinished();
}

void StartupCheck::start() {
    watcher_.setFuture(QtConcurrent::run(quickCheckOf, connectionString_));
}

void StartupCheck::finish() {
    const Outcome outcome = watcher_.result();
    // Set before failed() goes out: an await() called from a handler of that signal returns false
    // at once instead of waiting for settled().
    finished_ = true;
    passed_ = !outcome;
    if (outcome)
        Q_EMIT failed(*outcome);
    Q_EMIT settled();
}

bool StartupCheck::await() {
    // Needs start() first, because only finish() emits settled(), which ends the loop.
    if (!finished_) {
        QEventLoop loop;
        connect(this, &StartupCheck::settled, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return passed_;
}

namespace {
QPointer<StartupCheck>& runningCheck() {
    static QPointer<StartupCheck> check;
    return check;
}
} // namespace

void setRunningStartupCheck(StartupCheck* check) {
    runningCheck() = check;
}

bool startupCheckFinished() {
    const StartupCheck* check = runningCheck();
    return !check || check->isFinished();
}

bool awaitStartupCheck() {
    // With no check registered, or once it has been destroyed, the answer is true; a finished one
    // answers without the wait cursor.
    StartupCheck* check = runningCheck();
    if (!check || check->isFinished())
        return !check || check->await();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool passed = check->await();
    QApplication::restoreOverrideCursor();
    return passed;
}

} // namespace quorrin::app
