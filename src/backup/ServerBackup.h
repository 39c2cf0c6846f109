#pragma once

// The backup of a database on a PostgreSQL server: pg_dump writes it in its custom format, and
// pg_restore reads its table of contents back before it takes its name.

#include "backup/WorkProgress.h"

#include <QString>
#include <chrono>

namespace quorrin::app {

// Writes the dump of the server's database `conninfo` to `targetPath` (replacing a file of that name):
// pg_dump writes a private staged file beside it, pg_restore --list checks that the five tables are in
// it, and only then is it synced and renamed into place. Both programs run from an argument list,
// never through a shell; the password the program was given reaches them in their own environment
// only. `progress`, when given, is told at least every 50 ms that work goes on (of an unknown amount);
// an exception it throws stops the program at work and the backup, and goes on to the caller.
// A server that stops answering must not hold the backup forever: when either program goes
// `answerLimit` without a sign of work (the dump growing, output arriving), it is stopped and the
// backup fails. A failure leaves no new file behind. Throws data::DbError saying what failed.
void makeServerBackup(const QString& conninfo, const QString& targetPath,
                      std::chrono::milliseconds answerLimit, const WorkProgress& progress = {});

} // namespace quorrin::app
