#pragma once

#include "data/DbError.h"
#include "data/Source.h"

#include <QFutureWatcher>
#include <QObject>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace quorrin::app {

// Reads the row ids of a keyset cursor on a worker thread, on a connection of its own, so that a
// query over a million rows leaves the window's thread free to repaint and take input. The cursor is
// then opened with them on the window's thread (Recordset::openKeyset), which reads a row only when
// a grid shows it. A new read replaces the one that runs: only the last one reports.
class KeysetReader final : public QObject {
    Q_OBJECT

public:
    // A read needs nothing of its reader: one that runs when the reader goes ends on its own.
    explicit KeysetReader(QObject* parent = nullptr);

    // From start() until its result has been reported or dropped.
    bool isReading() const { return reading_; }
    void start(const data::Source& source);
    // The read that runs, if any, reports nothing.
    void discard();

Q_SIGNALS:
    void ready(const quorrin::data::Source& source, std::vector<std::int64_t>& keys);
    void failed(const quorrin::data::DbError& error);

private:
    using Result = std::variant<std::vector<std::int64_t>, data::DbError>;
    void finish();

    QFutureWatcher<Result> watcher_;
    std::optional<data::Source> source_; // of the read that runs
    bool reading_ = false;
};

} // namespace quorrin::app
