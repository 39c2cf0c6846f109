#include "kit/windowkit/KeysetReader.h"

#include "data/Recordset.h"
#include "kit/database/Database.h"

#include <QtConcurrent/QtConcurrentRun>
#include <utility>

namespace quorrin::app {

KeysetReader::KeysetReader(QObject* parent) : QObject(parent) {
    connect(&watcher_, &QFutureWatcher<Result>::finished, this, &KeysetReader::finish);
}

void KeysetReader::start(const data::Source& source) {
    source_ = source;
    reading_ = true;
    // A read that runs goes on alone and its result is dropped: the watcher follows the new one only.
    watcher_.setFuture(QtConcurrent::run([source, connection = connectionString()]() -> Result {
        try {
            return data::readKeysetKeys(connection, source);
        } catch (const data::DbError& error) {
            return error;
        }
    }));
}

void KeysetReader::discard() {
    reading_ = false;
}

void KeysetReader::finish() {
    Result result = watcher_.future().takeResult(); // also when dropped: nothing stays held
    if (!std::exchange(reading_, false))
        return;
    if (auto* keys = std::get_if<std::vector<std::int64_t>>(&result))
        Q_EMIT ready(*source_, *keys);
    else
        Q_EMIT failed(std::get<data::DbError>(result));
}

} // namespace quorrin::app
