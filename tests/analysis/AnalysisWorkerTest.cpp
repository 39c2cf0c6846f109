// The worker of 评价分析 on its own: a computation abandoned never holds up the window that lets go of it,
// reports nothing, and sends no statement after it was abandoned.

#include "analysis/AnalysisWorker.h"

#include "AppFixture.h"
#include "PostgresServer.h"
#include "TestDatabase.h"
#include "data/Connection.h"
#include "data/QueryRunner.h"

#include <QFile>
#include <QTest>
#include <QThreadPool>
#include <atomic>
#include <chrono>
#include <csignal>
#include <future>
#include <thread>

using namespace Qt::StringLiterals;
using quorrin::analysis::AnalysisWorker;
using quorrin::test::AppFixture;
namespace data = quorrin::data;

namespace {

// Long enough that a worker waiting for its job would be seen waiting; short enough not to hang.
constexpr std::chrono::seconds kLatchLimit(10);

// A latch the test opens; the job waits at it at most kLatchLimit.
class Latch {
public:
    void open() { opened_.set_value(); }
    void waitAt() const { waitFor_.wait_for(kLatchLimit); }

private:
    std::promise<void> opened_;
    std::shared_future<void> waitFor_ = opened_.get_future().share();
};

} // namespace

class AnalysisWorkerTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        app_ = std::make_unique<AppFixture>();
        worker_ = std::make_unique<AnalysisWorker>();
        connect(worker_.get(), &AnalysisWorker::finished, this, [this] { ++reports_; });
        reports_ = 0;
    }
    void cleanup() {
        QVERIFY(QThreadPool::globalInstance()->waitForDone(20'000));
        worker_.reset();
        app_.reset();
    }

    // The job still waits at its latch when abandon() returns; let go on, it reports nothing.
    void abandonReturnsWhileTheJobStillRuns() {
        Latch latch;
        std::atomic<bool> entered{false};
        std::atomic<bool> ended{false};
        QVERIFY(worker_->start([&](data::Connection& connection) -> AnalysisWorker::Outcome {
            entered = true;
            latch.waitAt();
            ended = true;
            return data::DbError(data::ErrorNumber::Unspecified,
                                 data::rowsOf(connection, u"SELECT 'x'"_s).front()[0].toText());
        }));
        QTRY_VERIFY(entered.load());
        worker_->abandon();
        QVERIFY(!ended.load());
        QVERIFY(!worker_->isRunning());
        latch.open();
        QVERIFY(QThreadPool::globalInstance()->waitForDone(20'000));
        QVERIFY(ended.load());
        QTest::qWait(50); // what the worker would have sent has come
        QCOMPARE(reports_, 0);
    }

    // Abandoned between two statements, where there is nothing to interrupt: the next one is not run.
    void aJobAbandonedBetweenStatementsRunsNoFurtherStatement() {
        Latch latch;
        std::atomic<bool> firstRan{false};
        std::atomic<bool> secondRan{false};
        QVERIFY(worker_->start([&](data::Connection& connection) -> AnalysisWorker::Outcome {
            data::rowsOf(connection, u"SELECT 1"_s);
            firstRan = true;
            latch.waitAt();
            data::rowsOf(connection, u"SELECT 2"_s);
            secondRan = true;
            return data::DbError(data::ErrorNumber::Unspecified, u"不应到达"_s);
        }));
        QTRY_VERIFY(firstRan.load());
        worker_->abandon();
        latch.open();
        QVERIFY(QThreadPool::globalInstance()->waitForDone(20'000));
        QVERIFY(!secondRan.load());
        QTest::qWait(50);
        QCOMPARE(reports_, 0);
    }

    // A server that stops answering once the job is connected: closing does not wait for the cancel,
    // which would wait for the server without limit. A watchdog lets the server go on after the
    // latch limit; abandon() must have returned before it had to.
    void abandonDoesNotWaitForAServerThatStopsAnswering() {
        if (app_->db.engine() != quorrin::test::Engine::Server)
            QSKIP("only a server is asked to cancel");
        QFile pidFile(quorrin::test::PostgresServer::shared().socketFolder() + u"/data/postmaster.pid"_s);
        QVERIFY(pidFile.open(QIODevice::ReadOnly));
        const pid_t postmaster = pid_t(pidFile.readLine().trimmed().toInt());
        QVERIFY(postmaster > 0);

        Latch latch;
        std::atomic<bool> entered{false};
        QVERIFY(worker_->start([&](data::Connection&) -> AnalysisWorker::Outcome {
            entered = true;
            latch.waitAt();
            return data::DbError(data::ErrorNumber::Unspecified, u"不应报告"_s);
        }));
        QTRY_VERIFY(entered.load());
        QCOMPARE(::kill(postmaster, SIGSTOP), 0);
        std::atomic<bool> watchdogResumed{false};
        std::promise<void> abandoned;
        std::thread watchdog([&, returned = abandoned.get_future()] {
            if (returned.wait_for(kLatchLimit) != std::future_status::ready)
                watchdogResumed = true;
            ::kill(postmaster, SIGCONT);
        });
        worker_->abandon();
        abandoned.set_value();
        watchdog.join();
        QVERIFY(!watchdogResumed.load());
        latch.open();
        QVERIFY(QThreadPool::globalInstance()->waitForDone(20'000)); // the job is done with the latch
    }

    // Not abandoned, the same job reports what it ends with.
    void aJobLeftAloneReportsItsOutcome() {
        std::optional<AnalysisWorker::Outcome> outcome;
        connect(worker_.get(), &AnalysisWorker::finished, this,
                [&](const AnalysisWorker::Outcome& reported) { outcome = reported; });
        QVERIFY(worker_->start([](data::Connection& connection) -> AnalysisWorker::Outcome {
            return data::DbError(data::ErrorNumber::Unspecified,
                                 data::rowsOf(connection, u"SELECT 'x'"_s).front()[0].toText());
        }));
        QTRY_VERIFY(outcome.has_value());
        QCOMPARE(reports_, 1);
        QCOMPARE(std::get<data::DbError>(*outcome).description(), u"x"_s);
    }

private:
    std::unique_ptr<AppFixture> app_;
    std::unique_ptr<AnalysisWorker> worker_;
    int reports_ = 0;
};

QTEST_MAIN(AnalysisWorkerTest)
#include "AnalysisWorkerTest.moc"
