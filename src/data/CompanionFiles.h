#pragma once

#include <QString>

namespace quorrin::data {

// SQLite gives the -wal and -shm files it creates the mode of their database file, but leaves alone
// the ones that are there already (left by a run that ended while the file was still readable by
// others, say). This gives those the database file's mode too, so that they are no easier to read than
// the file whose rows they hold. What cannot be changed (another account's file) is left as it is.
void keepCompanionModesInStep(const QString& databasePath);

// Creates an empty file at `path` that only its owner may read and write; false when it exists
// already or cannot be created. SQLite makes a database of an empty file, and its companions follow.
bool createPrivateFile(const QString& path);

} // namespace quorrin::data
