#include "records/SnapshotReader.h"

#include "data/Connection.h"
#include "data/Recordset.h"
#include "kit/database/Database.h"

#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <utility>

namespace quorrin::records {

SnapshotReader::SnapshotReader(const QString& source, QObject* parent) : QObject(parent), source_(source) {
    connect(&watcher_, &QFutureWatcher<Result>::finished, this, &SnapshotReader::finish);
}

SnapshotReader::~SnapshotReader() {
    if (!reading_)
        return;
    try {
        takeResult();
    } catch (...) {
        // A read that failed in a way nobody expected made nothing to release; a destructor throws nothing.
    }
}

void SnapshotReader::start() {
    if (reading_)
        return;
    reading_ = true;
    watcher_.setFuture(QtConcurrent::run([source = source_, owner = thread()]() -> Result {
        try {
            std::shared_ptr<data::Recordset> snapshot = app::OpenRecordset(source);
            snapshot->moveToThread(owner); // from here on the reader's thread uses and deletes it
            return snapshot;
        } catch (const data::DbError& error) {
            return error;
        }
    }));
}

void SnapshotReader::discard() {
    if (reading_)
        discarded_ = true;
}

void SnapshotReader::finish() {
    reading_ = false;
    const bool wanted = !std::exchange(discarded_, false);
    const Result result = takeResult();
    if (!wanted)
        return;
    if (const auto* snapshot = std::get_if<std::shared_ptr<data::Recordset>>(&result)) {
        (*snapshot)->activeConnection()->handOverToThisThread(); // the window may write through it
        Q_EMIT ready(*snapshot);
    } else
        Q_EMIT failed(std::get<data::DbError>(result));
}

SnapshotReader::Result SnapshotReader::takeResult() {
    // Moved out, never copied: whichever thread lets go of the future last frees what is left in it,
    // and that may be the worker.
    return watcher_.future().takeResult();
}

} // namespace quorrin::records
