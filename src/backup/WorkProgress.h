#pragma once

#include <QtGlobal>
#include <functional>

namespace quorrin::app {

// How far long work has come: `done` of `total` units; a total of 0 while the amount is not known.
// Called often enough that a window showing it stays painted.
using WorkProgress = std::function<void(qint64 done, qint64 total)>;

} // namespace quorrin::app
