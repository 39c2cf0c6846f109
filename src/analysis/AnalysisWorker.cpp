#include "analysis/AnalysisWorker.h"

#include "data/Connection.h"
#include "kit/database/Database.h"

#include <QtConcurrent/QtConcurrentRun>

namespace quorrin::analysis {

AnalysisWorker::AnalysisWorker(QObject* parent) : QObject(parent) {
    connect(&watcher_, &QFutureWatcher<Outcome>::finished, this, &AnalysisWorker::report);
}

AnalysisWorker::~AnalysisWorker() {
    watcher_.waitForFinished();
}

bool AnalysisWorker::start(Job job) {
    if (running_)
        return false;
    running_ = true;
    watcher_.setFuture(
        QtConcurrent::run([job = std::move(job), connectionString = app::connectionString()]() -> Outcome {
            try {
                data::Connection connection(connectionString);
                connection.open();
                return job(connection);
            } catch (const data::DbError& error) {
                return error;
            }
        }));
    return true;
}

void AnalysisWorker::report() {
    running_ = false;
    const Outcome outcome = watcher_.future().result();
    Q_EMIT finished(outcome);
}

} // namespace quorrin::analysis
