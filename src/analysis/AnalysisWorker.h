#pragma once

#include "analysis/queries/AnalysisViews.h"
#include "data/DbError.h"

#include <QFutureWatcher>
#include <QObject>
#include <functional>
#include <variant>

namespace quorrin::data {
class Connection;
}

namespace quorrin::analysis {

// Computes one view at a time on a worker thread, on a connection of its own to the program's database
// file, so that the window stays responsive on a large table. The result comes back on the thread the
// worker lives in.
class AnalysisWorker final : public QObject {
    Q_OBJECT

public:
    using Outcome = std::variant<EmployeeHistory, DepartmentView, data::DbError>;
    using Job = std::function<Outcome(data::Connection&)>;

    explicit AnalysisWorker(QObject* parent = nullptr);
    // Waits for a computation that runs: it reads through a connection that it owns.
    ~AnalysisWorker() override;

    bool isRunning() const { return running_; }
    // Starts `job`; false (and nothing started) while another runs.
    bool start(Job job);

Q_SIGNALS:
    void finished(const quorrin::analysis::AnalysisWorker::Outcome& outcome);

private:
    void report();

    QFutureWatcher<Outcome> watcher_;
    bool running_ = false;
};

} // namespace quorrin::analysis
