#include "analysis/AnalysisWorker.h"

#include "data/Connection.h"
#include "kit/database/Database.h"

#include <QtConcurrent/QtConcurrentRun>
#include <atomic>
#include <mutex>

namespace quorrin::analysis {

// What the worker's thread and the window's share for one computation: the connection while it is
// open, so that a running statement can be interrupted, and whether the result is still wanted, which
// the connection reads before each statement and while one runs on the file.
struct AnalysisWorker::Run {
    std::mutex mutex;
    data::Connection* connection = nullptr;
    std::shared_ptr<std::atomic<bool>> abandoned = std::make_shared<std::atomic<bool>>(false);
};

namespace {

// The connection made known for interrupting while it is open, and unknown again before it closes.
class InterruptibleWhileOpen {
public:
    InterruptibleWhileOpen(std::mutex& mutex, data::Connection*& slot, data::Connection& connection)
        : mutex_(mutex), slot_(slot) {
        const std::lock_guard lock(mutex_);
        slot_ = &connection;
    }
    ~InterruptibleWhileOpen() {
        const std::lock_guard lock(mutex_);
        slot_ = nullptr;
    }
    InterruptibleWhileOpen(const InterruptibleWhileOpen&) = delete;
    InterruptibleWhileOpen& operator=(const InterruptibleWhileOpen&) = delete;

private:
    std::mutex& mutex_;
    data::Connection*& slot_;
};

data::DbError abandonedError() {
    return data::DbError(data::ErrorNumber::Unspecified, QStringLiteral("计算已取消。"));
}

} // namespace

AnalysisWorker::AnalysisWorker(QObject* parent) : QObject(parent) {}

AnalysisWorker::~AnalysisWorker() {
    abandon();
}

bool AnalysisWorker::start(Job job) {
    if (running_)
        return false;
    running_ = true;
    run_ = std::make_shared<Run>();
    watcher_ = std::make_unique<QFutureWatcher<Outcome>>();
    connect(watcher_.get(), &QFutureWatcher<Outcome>::finished, this, &AnalysisWorker::report);
    watcher_->setFuture(QtConcurrent::run(
        [job = std::move(job), connectionString = app::connectionString(), run = run_]() -> Outcome {
            try {
                data::Connection connection(connectionString);
                connection.open();
                connection.stopWhen(run->abandoned);
                const InterruptibleWhileOpen interruptible(run->mutex, run->connection, connection);
                if (run->abandoned->load())
                    return abandonedError();
                return job(connection);
            } catch (const data::DbError& error) {
                return error;
            }
        }));
    return true;
}

void AnalysisWorker::abandon() {
    if (!running_)
        return;
    running_ = false;
    run_->abandoned->store(true);
    {
        const std::lock_guard lock(run_->mutex);
        if (run_->connection)
            run_->connection->interrupt(data::Connection::Wait::No);
    }
    run_.reset();
    watcher_.reset(); // the outcome goes with the future, on whichever thread lets go of it last
}

void AnalysisWorker::report() {
    running_ = false;
    run_.reset();
    const Outcome outcome = watcher_->future().result(); // the watcher goes with the next start
    Q_EMIT finished(outcome);
}

} // namespace quorrin::analysis
