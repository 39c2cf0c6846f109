#pragma once

#include <QDateTime>

class QWidget;

namespace quorrin::app {

// At the normal end of the program: when the settings ask for it and no automatic backup was made
// today, a backup through the same checked path as "数据库备份", then the old ones beyond the number
// to keep are removed. Says nothing when it succeeds; a failure is reported and the program ends
// all the same. `now` is the local date and time.
void backUpAtNormalEnd(const QDateTime& now, QWidget* window);

} // namespace quorrin::app
