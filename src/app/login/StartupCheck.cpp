/*
 * Runs the database's quick check on a worker thread and reports the end by signals. After start,
 * the watcher calls finish, which stores the result and emits failed on an error, then settled in
 * either case. A caller of await stays in a local event loop until then.
 */
#include "StartupCheck.h"

#include "Connection.h"
#include "Schema.h"

#include <QEventLoop>
#include <QtConcurrent/QtConcurrentRun>
#include <utility>

namespace quorrin::app {

namespace {

// Opens a connection of its own, so that the worker shares none with its starter. The error
// travels back as a value; nullopt means passed.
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
    // Set before the signals, so that a slot calling await gets the answer at once.
    finished_ = true;
    passed_ = !outcome;
    if (outcome)
        Q_EMIT failed(*outcome);
    Q_EMIT settled();
}

bool StartupCheck::await() {
    if (!finished_) {
        // Needs an earlier start, since only finish ends this loop.
        QEventLoop loop;
        connect(this, &StartupCheck::settled, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return passed_;
}

} // namespace quorrin::app
