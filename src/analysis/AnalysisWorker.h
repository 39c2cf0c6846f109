#pragma once

#include "analysis/queries/AnalysisViews.h"
#include "data/DbError.h"

#include <QFutureWatcher>
#include <QObject>
#include <functional>
#include <memory>
#include <variant>

namespace quorrin::data {
class Connection;
}

namespace quorrin::analysis {

// Computes one view at a time on a worker thread, on a connection of its own to the program's database
// file, so that the window stays responsive on a large table. The result comes back on the thread the
// worker lives in.
//
// A computation can be abandoned at once (the window closes): its statement is interrupted and
// whatever it ends with is dropped on the worker thread. A job therefore holds nothing of the window:
// it works on its own values and the connection it is given.
class AnalysisWorker final : public QObject {
    Q_OBJECT

public:
    using Outcome = std::variant<EmployeeHistory, DepartmentView, data::DbError>;
    using Job = std::function<Outcome(data::Connection&)>;

    explicit AnalysisWorker(QObject* parent = nullptr);
    // Abandons a computation that runs; never waits for it.
    ~AnalysisWorker() override;

    bool isRunning() const { return running_; }
    // Starts `job`; false (and nothing started) while another runs.
    bool start(Job job);
    // The computation that runs, if any, reports nothing and is stopped.
    void abandon();

Q_SIGNALS:
    void finished(const quorrin::analysis::AnalysisWorker::Outcome& outcome);

private:
    struct Run;

    void report();

    std::unique_ptr<QFutureWatcher<Outcome>> watcher_;
    std::shared_ptr<Run> run_;
    bool running_ = false;
};

} // namespace quorrin::analysis
