#pragma once

#include "data/DbError.h"

#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <optional>

namespace quorrin::app {

// SQLite's quick check of the whole database file, on a worker thread with a connection of its own,
// so that start-up can show the login window while it reads the file.
class StartupCheck final : public QObject {
    Q_OBJECT
public:
    explicit StartupCheck(QString connectionString, QObject* parent = nullptr);
    // Waits for a check that runs: the worker's connection ends with it.
    ~StartupCheck() override;

    void start();
    bool isFinished() const { return finished_; }
    // Runs the event loop until the check has ended and its failure, if any, has been handled;
    // true when the file passed.
    bool await();

Q_SIGNALS:
    void failed(const quorrin::data::DbError& error);
    void settled(); // after failed(), if the check failed

private:
    using Outcome = std::optional<data::DbError>;
    void finish();

    QString connectionString_;
    QFutureWatcher<Outcome> watcher_;
    bool finished_ = false;
    bool passed_ = false;
};

// The check that start-up began while showing the login window; null when none runs or it has gone.
void setRunningStartupCheck(StartupCheck* check);

// Until the check that start-up began has passed, the main window may not open: waits for it, the
// windows kept painted, and tells whether it passed (a failure has been reported then).
bool awaitStartupCheck();

// Whether the check that start-up began while showing the login window has ended.
bool startupCheckFinished();

} // namespace quorrin::app
