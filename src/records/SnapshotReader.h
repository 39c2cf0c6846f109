#pragma once

#include "data/DbError.h"

#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <memory>
#include <variant>

namespace quorrin::data {
class Recordset;
}

namespace quorrin::records {

// Reads a new client-side snapshot of a source (OpenRecordset) on a worker thread, so that a long
// read never stalls the thread the reader lives in, and hands it over to that thread. One read at a
// time: the snapshot and its connection are made and used only by the worker until they are handed
// over, and from then on only by the reader's thread.
class SnapshotReader final : public QObject {
    Q_OBJECT

public:
    explicit SnapshotReader(const QString& source, QObject* parent = nullptr);
    // Waits for a read that runs: its snapshot must be released on this thread.
    ~SnapshotReader() override;

    // From start() until its result has been reported or dropped.
    bool isReading() const { return reading_; }
    // Starts a read; does nothing while one runs.
    void start();
    // The read that runs, if any, reports nothing; its snapshot is released when it ends.
    void discard();

Q_SIGNALS:
    void ready(const std::shared_ptr<quorrin::data::Recordset>& snapshot);
    void failed(const quorrin::data::DbError& error);

private:
    using Result = std::variant<std::shared_ptr<data::Recordset>, data::DbError>;

    void finish();
    Result takeResult();

    QString source_;
    QFutureWatcher<Result> watcher_;
    bool reading_ = false;
    bool discarded_ = false;
};

} // namespace quorrin::records
